// korven-convert as a black box: exit codes, what it prints, and the bytes
// of the files it writes, with the settings search and the locale
// neutralised (see CliRunner.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "CliRunner.h"
#include "fixtures/InstrumentFixtures.h"
#include "fixtures/MidiWriter.h"
#include "fixtures/WaveWriter.h"
#include "settings/PatchSetFile.h"
#include "support/E2eSupport.h"
#include "support/ModuleCheck.h"
#include "support/XmImage.h"

using namespace korven;
using namespace korven::test;
namespace fs = std::filesystem;

namespace {

// Builds small MIDI, instrument and settings files in a working directory, runs the program on
// them and compares exit status, stdout, stderr and written files with expected text. Where bytes
// matter, the reference is a module made in-process by the library with the same settings.
// Parameterised suites built on the same class run one body over a table of cases. Paths are given
// relative to the working directory, so expected messages contain them exactly as passed. Status
// 4, nothing to convert, has no constant here and appears as a literal.
constexpr int kOk = 0, kSomeFailed = 1, kUsage = 2, kAllFailed = 3;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Shared base of the plain and the parameterised suites. It adds a way to place a song below the
// working directory and a way to get the reference module for it, so a test can compare the
// program's output file with the library's result byte for byte.
class Cli : public CliFixture {
protected:
    // A song file below the working directory.
    std::string writeSong(const std::string& relative, int bars, uint32_t tempo = 500000) {
        // The relative name is returned unchanged because it serves twice: as the argument handed
        // to the program and as the text expected back in its report.
        const fs::path path = work / relative;
        // Makes nested names such as batch/sub0/song0.mid usable without preparation. A directory
        // that already exists is no error, so several songs may share one.
        fs::create_directories(path.parent_path());
        // The tempo is in microseconds per quarter note and stands at tick 0: the default 500000
        // gives 60000000 / 500000 = 120 quarter notes a minute.
        makeSong({{0, tempo}}, bars).midi.save(path.string());
        return relative;
    }
    // What the library makes of the same file with the built-in defaults and the fixture patch set.
    std::vector<uint8_t> libraryModule(const std::string& relative, ConversionStats* stats = nullptr) {
        // These steps have to mirror a run with --no-settings and --patches: the built-in defaults
        // first, then the patch set read over them. If the two sides started from different
        // settings, the byte comparisons would fail without any error in the conversion.
        Settings s = defaultSettings();
        ReadPatchSet(s, patches);
        E2eConversion c = convertMidiFile(s, (work / relative).string());
        // An EXPECT, because ASSERT macros return without a value and can't be used in a function
        // that returns one. The condition on the next line therefore has to test the pointer again
        // before it reads the statistics.
        EXPECT_NE(c.conversion, nullptr);
        if (c.conversion && stats) *stats = c.conversion->stats();
        return c.module;
    }
};

} // namespace

TEST_F(Cli, HelpAndVersionExitZero) {
    const CliResult help = run({"--help"});
    EXPECT_EQ(help.exitCode, kOk);
    EXPECT_TRUE(contains(help.out, "Usage:")) << help.out;
    EXPECT_TRUE(contains(
        help.out,
        "Exit status: 0 all files converted, 1 some failed, 3 all failed, 2 bad usage,\n4 nothing to convert"));
    EXPECT_EQ(help.err, "");
    const CliResult version = run({"--version"});
    EXPECT_EQ(version.exitCode, kOk);
    // rfind with start position 0 can match at index 0 and nowhere else, so comparing with 0 means
    // "starts with". The same idiom is used for prefixes throughout these tests.
    EXPECT_EQ(version.out.rfind("korven-convert ", 0), 0u) << version.out;
    EXPECT_EQ(linesOf(version.out).size(), 1u);
}

namespace {

// One bad command line and a part of the message it must produce. The message is searched for as a
// substring, so an entry may stop early, as "import-gus takes" does.
struct UsageCase {
    std::vector<std::string> args;
    std::string message;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// the type. Without it a failing case would be shown as raw bytes instead of its command line.
void PrintTo(const UsageCase& c, std::ostream* os) {
    for (const auto& a : c.args) *os << a << " ";
    *os << "(" << c.message << ")";
}

class CliUsage : public Cli, public ::testing::WithParamInterface<UsageCase> {};

} // namespace

// The song is created so that a.mid can't fail merely by being absent, and so that the final check
// means something: a run that went on despite the bad arguments would leave a.XM behind. Usage
// errors belong on stderr, hence the empty stdout.
TEST_P(CliUsage, BadUsageExitsTwoWithAMessageAndWritesNothing) {
    writeSong("a.mid", 1);
    const UsageCase& c = GetParam();
    const CliResult r = run(c.args);
    EXPECT_EQ(r.exitCode, kUsage);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("korven-convert: ", 0), 0u) << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_FALSE(fs::exists(work / "a.XM"));
}

// The cases fall into missing or unknown arguments, values outside their range, and options that
// belong to another subcommand. Without a subcommand the run counts as convert, which is why
// --maximize alone is reported as "not an option of convert". The body writes a.mid and none of
// the other inputs, so the arguments have to be judged before inputs are opened.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CliUsage,
    ::testing::Values(
        UsageCase{{}, "no input files given"}, UsageCase{{"--frobnicate", "a.mid"}, "unknown option '--frobnicate'"},
        UsageCase{{"--channels", "3", "a.mid"}, "--channels takes auto or an even number"},
        UsageCase{{"--quantize", "8", "a.mid"}, "--quantize takes 64, 32, 16 (rows per whole note) or auto"},
        UsageCase{{"--jobs", "0", "a.mid"}, "--jobs takes a number from 1 to 256, not '0'"},
        UsageCase{{"--resample", "20", "a.mid"}, "--resample takes a number from 25 to 100"},
        UsageCase{{"-o", "x.xm", "a.mid", "b.mid"}, "-o/--output takes exactly one input file"},
        UsageCase{{"a.mid", "--patches"}, "--patches needs a value"},
        UsageCase{{"import-gus", "ULTRAMID.INI"}, "import-gus takes"},
        // Options of one subcommand given to another.
        UsageCase{{"wave2xi", "--json", "a.wav"}, "'--json' is not an option of wave2xi"},
        UsageCase{{"convert", "--key", "60", "a.mid"}, "'--key' is not an option of convert"},
        UsageCase{{"--maximize", "a.mid"}, "'--maximize' is not an option of convert"},
        UsageCase{{"info", "--patches", "x.kvp", "a.xi"}, "'--patches' is not an option of info"},
        UsageCase{{"info", "-o", "x", "a.xi"}, "'-o' is not an option of info"},
        UsageCase{{"import-gus", "--quantize", "32", "a.ini", "b.kvp"}, "'--quantize' is not an option of import-gus"},
        UsageCase{{"wave2xi", "--no-pan", "a.wav"}, "'--no-pan' is not an option of wave2xi"},
        UsageCase{{"import-gus", "--dry-run", "a.ini", "b.kvp"}, "'--dry-run' is not an option of import-gus"},
        UsageCase{{"import-sf2", "--quantize", "32", "a.sf2", "out"}, "'--quantize' is not an option of import-sf2"},
        UsageCase{{"import-timidity", "--bank", "3", "a.cfg", "b.kvp"}, "'--bank' is not an option of import-timidity"},
        UsageCase{{"--programs", "1", "a.mid"}, "'--programs' is not an option of convert"},
        UsageCase{{"import-sf2", "--soundfont", "a.sf2", "a.sf2", "out"},
                  "'--soundfont' is not an option of import-sf2"},
        UsageCase{{"--velocity-curve", "loud", "a.mid"}, "--velocity-curve takes gm or linear, not 'loud'"},
        UsageCase{{"wave2xi", "--velocity-curve", "gm", "a.wav"}, "'--velocity-curve' is not an option of wave2xi"},
        UsageCase{{"import-sf2", "--no-prune-samples", "a.sf2", "out"},
                  "'--no-prune-samples' is not an option of import-sf2"},
        UsageCase{{"--settings", "absent.ini", "a.mid"}, "settings file absent.ini does not exist"}));

TEST_F(Cli, ConvertsBesideTheMidiFileWithTheSummary) {
    // The song lies in a subdirectory so that "beside the MIDI file" can be told from "in the
    // working directory".
    const std::string song = writeSong("songs/song.mid", 3);
    ConversionStats stats;
    const std::vector<uint8_t> expected = libraryModule(song, &stats);
    const CliResult r = run({"--no-settings", "--patches", patches, song});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    // The extension becomes .XM in capitals, which matters on file systems that distinguish case.
    const fs::path module = work / "songs" / "song.XM";
    ASSERT_TRUE(fs::exists(module));
    const std::vector<uint8_t> bytes = readFile(module.string());
    EXPECT_EQ(bytes, expected); // the same module as the library makes with the same settings
    const XmModuleData m = parseXm(bytes);
    ASSERT_TRUE(m.ok) << m.error;
    // Three bars give a song length of 3 and 3 patterns, the same figures the summary line below
    // must state.
    expectPlayersAccept(bytes, {m.channels, 3, 3, 5, 8});

    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], song);
    // Compares whole lines, unlike contains(), so a shifted column or trailing text makes the test
    // fail.
    auto hasLine = [&lines](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(hasLine("  MIDI file    format 1, 6 tracks, 5 channels, 3 bars")) << r.out;
    // The channel count comes from the parsed module and the sample and note counts from the
    // library's statistics. The summary is thus checked against the actual conversion instead of
    // against copied numbers.
    EXPECT_TRUE(hasLine("  XM module    " + std::to_string(m.channels) + " channels, length 3, 3 patterns, 5 instruments (" +
                        std::to_string(stats.samples) + " samples), " + std::to_string(stats.notes) + " notes"))
        << r.out;
    EXPECT_TRUE(hasLine("  Lost notes   channels 0, instruments 0, drums 0, 0 volume 0, range 0, total 0")) << r.out;
    EXPECT_TRUE(hasLine("  Written      songs/song.XM (" + std::to_string(bytes.size()) + " bytes)")) << r.out;
}

TEST_F(Cli, JsonSummaryCarriesTheFigures) {
    const std::string song = writeSong("song.mid", 2);
    ConversionStats stats;
    const std::vector<uint8_t> expected = libraryModule(song, &stats);
    // The missing second input makes the status 1 and shows that one failure neither suppresses
    // the JSON nor the entry and module of the file that converted.
    const CliResult r = run({"--no-settings", "--patches", patches, "--json", song, "missing.mid"});
    EXPECT_EQ(r.exitCode, kSomeFailed);
    const XmModuleData m = parseXm(expected);
    ASSERT_TRUE(m.ok);
    // Stdout must be the JSON array from its first character; the complaint about the missing file
    // goes to stderr as well, where it can't break a parser.
    EXPECT_EQ(r.out.front(), '[');
    EXPECT_TRUE(contains(r.out, "{\"input\":\"song.mid\",\"converted\":true,\"module\":\"song.XM\",\"moduleBytes\":" +
                                    std::to_string(expected.size())))
        << r.out;
    EXPECT_TRUE(contains(r.out, "\"midi\":{\"format\":1,\"tracks\":6,\"channels\":5,\"bars\":2,")) << r.out;
    EXPECT_TRUE(contains(r.out, "\"xm\":{\"channels\":" + std::to_string(m.channels) +
                                    ",\"length\":2,\"patterns\":2,\"instruments\":5,\"samples\":" +
                                    std::to_string(stats.samples) + ",\"notes\":" + std::to_string(stats.notes) + "}"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "},\"bendsLimited\":0,\"lost\":{")) << r.out;
    EXPECT_TRUE(contains(r.out, "\"lost\":{\"channels\":0,\"instruments\":0,\"drums\":0,\"zeroVolume\":0,\"range\":0,"
                                "\"total\":0}"))
        << r.out;
    EXPECT_TRUE(contains(r.err, "missing.mid: no such file or directory")) << r.err;
    // The JSON switch changes the report and not the conversion: the module is still written and
    // equals the library's.
    EXPECT_EQ(readFile((work / "song.XM").string()), expected);
}

// A song without program changes plays program 0; with a patch set that has
// no instrument for it, the summary says why its notes are lost.
TEST_F(Cli, TheSummaryNamesProgramZeroWhenChannelsWithoutAProgramChangeLackIt) {
    // Channels 1 and 2 each play one note, and neither is sent a program change.
    MidiWriter midi(96);
    midi.track().noteOn(1, 60, 100).wait(96).noteOff(1, 60).noteOn(2, 62, 100).wait(96).noteOff(2, 62);
    midi.save((work / "noprog.mid").string());
    Settings s = e2eSettings(files);
    // An empty path means that the program has no instrument. The name is stored separately, so
    // the summary can still say which program was wanted.
    s.ProgramInst[kPianoProgram][0] = '\0';
    setText(s.ProgramName[kPianoProgram], "Acoustic Grand Piano");
    const std::string withoutPiano = (root.path() / "nopiano.kvp").string();
    ASSERT_EQ(WritePatchSet(s, withoutPiano), ReplaceStatus::Ok);

    // Control run with the complete patch set: both channels share program 0, so two notes need
    // one instrument and nothing is undefined. It shows that the losses below come from the patch
    // set and not from the song.
    const CliResult played = run({"--no-settings", "--patches", patches, "--dry-run", "noprog.mid"});
    ASSERT_EQ(played.exitCode, kOk) << played.err;
    EXPECT_TRUE(contains(played.out, ", 1 instruments (")) << played.out;
    EXPECT_TRUE(contains(played.out, "), 2 notes\n")) << played.out;
    EXPECT_TRUE(contains(played.out, "  Undefined instruments:\n    none\n")) << played.out;

    const CliResult lost = run({"--no-settings", "--patches", withoutPiano, "--dry-run", "noprog.mid"});
    // Lost notes don't count as a failed file. Both notes are lost here and the status is still 0,
    // so the summary is where a user learns of it.
    ASSERT_EQ(lost.exitCode, kOk) << lost.err;
    EXPECT_TRUE(contains(lost.out, "  Lost notes   channels 0, instruments 2, drums 0, 0 volume 0, range 0, total 2\n"))
        << lost.out;
    EXPECT_TRUE(contains(lost.out, "  Undefined instruments:\n    0 : Acoustic Grand Piano (2)\n")) << lost.out;
    const CliResult json = run({"--no-settings", "--patches", withoutPiano, "--dry-run", "--json", "noprog.mid"});
    EXPECT_TRUE(
        contains(json.out, "\"undefinedPrograms\":[{\"program\":0,\"name\":\"Acoustic Grand Piano\",\"lostNotes\":2}]"))
        << json.out;
}

// Two strikes of one pitch on one channel in one row play as one note: the
// summary counts the other as merged, so that its figures add up to the
// notes read.
TEST_F(Cli, TheSummaryCountsNotesMergedInTheirRow) {
    MidiWriter midi(96);
    // Three notes start together: 60 twice, with velocities 100 and 90, and 64 once. The pair at
    // 60 becomes one note while 64 differs in pitch and stays, so 3 read = 2 played + 0 lost + 1
    // merged.
    midi.track()
        .program(1, kPianoProgram)
        .noteOn(1, 60, 100)
        .noteOn(1, 60, 90)
        .noteOn(1, 64, 100)
        .wait(96)
        .noteOff(1, 60)
        .noteOff(1, 64);
    midi.save((work / "twice.mid").string());
    const CliResult text = run({"--no-settings", "--patches", patches, "--dry-run", "twice.mid"});
    ASSERT_EQ(text.exitCode, kOk) << text.err;
    EXPECT_TRUE(contains(text.out, "  Events       notes 3,")) << text.out;
    EXPECT_TRUE(contains(text.out, "), 2 notes\n")) << text.out;
    // The expected text runs across a line break, so the merged line must follow the lost notes
    // line directly. Merged notes are kept out of the lost total, which stays 0.
    EXPECT_TRUE(contains(text.out, "total 0\n  Merged notes 1 (struck again at their pitch and channel in one row)\n"))
        << text.out;
    const CliResult json = run({"--no-settings", "--patches", patches, "--dry-run", "--json", "twice.mid"});
    EXPECT_TRUE(contains(json.out, ",\"notes\":2},")) << json.out;
    EXPECT_TRUE(contains(json.out, "\"total\":0},\"mergedNotes\":1,")) << json.out;
}

// A patch set that names only the programs it has (as an imported
// configuration does): the summary names the others by General MIDI.
TEST_F(Cli, TheSummaryGivesUndefinedProgramsTheirGeneralMidiNames) {
    MidiWriter midi(96);
    midi.track().program(1, 11).noteOn(1, 60, 100).wait(96).noteOff(1, 60);
    midi.save((work / "vibes.mid").string());
    const CliResult text = run({"--no-settings", "--patches", patches, "--dry-run", "vibes.mid"});
    ASSERT_EQ(text.exitCode, kOk) << text.err;
    EXPECT_TRUE(contains(text.out, "  Undefined instruments:\n    11 : Vibraphone (1)\n")) << text.out;
    const CliResult json = run({"--no-settings", "--patches", patches, "--dry-run", "--json", "vibes.mid"});
    EXPECT_TRUE(contains(json.out, "\"undefinedPrograms\":[{\"program\":11,\"name\":\"Vibraphone\",\"lostNotes\":1}]"))
        << json.out;
}

// An instrument with more samples than a module instrument holds: the
// summary says how many notes play the nearest written sample instead.
TEST_F(Cli, SummaryNamesInstrumentsWhoseNotesPlayAnotherSample) {
    XiSpec spec;
    // Twenty samples of 40 points, each filled with its own number.
    for (int s = 0; s < 20; ++s) spec.samples.push_back(xiSample8(std::vector<int>(40, s)));
    // Four notes go to each sample until the last takes the rest: notes 0..3 use sample 0, notes
    // 64..67 sample 16, notes 76..95 sample 19. With 16 samples written, notes 64..95 point past
    // them, which gives the 32 notes expected below.
    for (int n = 0; n < 96; ++n) spec.noteMap[size_t(n)] = uint8_t(std::min(n / 4, 19));
    // Replaces the instrument file that the fixture's patch set already refers to, so the usual
    // patches argument picks up the large instrument and no second patch set is needed.
    writeFile(files.xi, makeXi(spec));
    const std::string song = writeSong("song.mid", 1);
    const CliResult text = run({"--no-settings", "--patches", patches, song});
    EXPECT_EQ(text.exitCode, kOk) << text.err;
    EXPECT_TRUE(contains(text.out, "\n  Instruments:\n    0 : ")) << text.out;
    EXPECT_TRUE(contains(text.out, ": 32 notes play the nearest written sample\n")) << text.out;
    const CliResult json = run({"--no-settings", "--patches", patches, "--json", song});
    EXPECT_TRUE(contains(json.out, "\"instrumentRemarks\":[{\"instrument\":\"0 : ")) << json.out;
    EXPECT_TRUE(contains(json.out, "\"remappedNotes\":32,\"unreadableSamples\":0}]")) << json.out;
}

namespace {

// One list of inputs and the status it must give. The label is used for printing the case and
// takes no part in the checks.
struct OutcomeCase {
    const char* what;
    std::vector<std::string> inputs; // "good" and "bad" are made by the test; others do not exist
    int exitCode;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.what;
}

class CliOutcome : public Cli, public ::testing::WithParamInterface<OutcomeCase> {};

} // namespace

TEST_P(CliOutcome, ExitCodeTellsHowManyFailed) {
    writeSong("good.mid", 1);
    // Forty bytes of 'x' lack the MThd header a MIDI file begins with. The file can be opened but
    // not parsed, which is a different failure from a name that doesn't exist.
    writeFile((work / "bad.mid").string(), std::vector<uint8_t>(40, 'x'));
    const OutcomeCase& c = GetParam();
    std::vector<std::string> args = {"--no-settings", "--patches", patches};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    const CliResult r = run(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    const bool good = std::find(c.inputs.begin(), c.inputs.end(), "good.mid") != c.inputs.end();
    // Compared for equality, so it checks both directions: good.mid is on disk in every case, but
    // its module may appear only when the file was named on the command line.
    EXPECT_EQ(fs::exists(work / "good.XM"), good);
    if (good) expectPlayersAcceptAsStored(readFile((work / "good.XM").string()));
    EXPECT_FALSE(fs::exists(work / "bad.XM"));
    if (std::find(c.inputs.begin(), c.inputs.end(), "bad.mid") != c.inputs.end()) {
        EXPECT_TRUE(contains(r.out, "bad.mid: not converted\n  MIDI File Error: The file is not a MIDI file\n")) << r.out;
    }
}

// No success gives 3 and a mixture gives 1. The mixtures have the good file once first and once
// last, so a status taken from the last file alone would not pass.
INSTANTIATE_TEST_SUITE_P(Inputs, CliOutcome,
                         ::testing::Values(OutcomeCase{"one good", {"good.mid"}, kOk},
                                           OutcomeCase{"missing", {"missing.mid"}, kAllFailed},
                                           OutcomeCase{"bad", {"bad.mid"}, kAllFailed},
                                           OutcomeCase{"missing and bad", {"missing.mid", "bad.mid"}, kAllFailed},
                                           OutcomeCase{"good and missing", {"good.mid", "missing.mid"}, kSomeFailed},
                                           OutcomeCase{"bad and good", {"bad.mid", "good.mid"}, kSomeFailed}));

// Several files at once give the same modules, byte for byte, and the same
// report in input order, as one at a time.
TEST_F(Cli, FourJobsOverADirectoryMakeTheSameModulesAsOne) {
    const int count = 12;
    // Spreads the songs over three subdirectories with unique names, because all modules land in
    // one flat output directory. Lengths and tempos vary, so files can finish out of input order:
    // song7 goes to sub1 with 1 + 7 % 4 = 4 bars and tempo 400000 + 25000 * 2 = 450000.
    for (int i = 0; i < count; ++i) writeSong("batch/sub" + std::to_string(i % 3) + "/song" + std::to_string(i) + ".mid",
                                             1 + i % 4, 400000 + 25000 * uint32_t(i % 5));
    fs::create_directories(work / "out1");
    fs::create_directories(work / "out4");
    const CliResult one = run({"--no-settings", "--patches", patches, "--output-dir", "out1", "--jobs", "1", "batch"});
    const CliResult four = run({"--no-settings", "--patches", patches, "--output-dir", "out4", "--jobs", "4", "batch"});
    ASSERT_EQ(one.exitCode, kOk) << one.err;
    ASSERT_EQ(four.exitCode, kOk) << four.err;
    size_t modules = 0;
    for (const auto& entry : fs::directory_iterator(work / "out1")) {
        ++modules;
        const fs::path other = work / "out4" / entry.path().filename();
        ASSERT_TRUE(fs::exists(other)) << other;
        const std::vector<uint8_t> bytes = readFile(entry.path().string());
        EXPECT_EQ(readFile(other.string()), bytes) << entry.path().filename();
        expectPlayersAcceptAsStored(bytes);
    }
    // Without this count an empty out1 would pass, since the loop above would then compare
    // nothing.
    EXPECT_EQ(modules, size_t(count));
    std::string oneText = one.out, fourText = four.out;
    // The reports name the output directory, which is the one intended difference between them.
    // Each pass replaces the five characters of "out4/" with text that doesn't contain them, so
    // the loop ends. What remains must be equal, including the order of the files.
    for (size_t at; (at = fourText.find("out4/")) != std::string::npos;) fourText.replace(at, 5, "out1/");
    EXPECT_EQ(fourText, oneText);
    const XmModuleData m = parseXm(readFile((work / "out1" / "song0.XM").string()));
    ASSERT_TRUE(m.ok) << m.error;
    // Spot check that equal modules are also the right ones: song0 has 1 + 0 % 4 = 1 bar, hence
    // song length 1.
    EXPECT_EQ(m.instrumentCount, 5);
    EXPECT_EQ(m.songLength, 1);
}

TEST_F(Cli, TheSettingsFileIsReadOverriddenAndNeverWritten) {
    const std::string ini = "[Config]\nChannels=6\nQuantize=0\n";
    writeTextFile((work / "KORVEN.INI").string(), ini);
    writeSong("song.mid", 1);
    // The three runs go up the order of precedence. The file in the working directory gives 6
    // channels, an option on the command line overrides it with 8, and --no-settings leaves the
    // file out altogether. All of them write song.XM, so a later run must replace the module of
    // the one before.
    CliResult r = run({"--patches", patches, "song.mid"});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_EQ(parseXm(readFile((work / "song.XM").string())).channels, 6);
    expectPlayersAcceptAsStored(readFile((work / "song.XM").string()));
    r = run({"--patches", patches, "--channels", "8", "song.mid"});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_EQ(parseXm(readFile((work / "song.XM").string())).channels, 8);
    r = run({"--no-settings", "--patches", patches, "--channels", "auto", "song.mid"});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    // The bound 10 lies above both earlier counts, so neither the 6 of the settings file nor the
    // module left by the previous run can pass.
    EXPECT_GE(parseXm(readFile((work / "song.XM").string())).channels, 10);
    // The whole text is compared, so even a rewrite with the same settings but other line ends or
    // order would be noticed.
    EXPECT_EQ(readTextFile((work / "KORVEN.INI").string()), ini);
}

TEST_F(Cli, Wave2xiWritesAnXi) {
    std::vector<int16_t> samples(4000);
    // A sawtooth with a period of 100 points. The values run from -50 * 400 = -20000 to 49 * 400 =
    // 19600 and so fit 16 bits without overflow.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t((int(i % 100) - 50) * 400);
    WaveWriter().format(1, 22050, 16).data16(samples).writeTo((work / "tone.wav").string());
    const CliResult r = run({"wave2xi", "--key", "48", "tone.wav"});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    // The key is printed with octave key / 12: 48 / 12 = 4 with remainder 0 gives C4.
    EXPECT_EQ(r.out, "tone.wav -> tone.xi (key C4)\n");
    const std::vector<uint8_t> xi = readFile((work / "tone.xi").string());
    // An XI has 298 bytes before its sample headers, and one sample header takes 40. The assertion
    // also makes the read of the first 21 bytes below valid.
    ASSERT_GE(xi.size(), 298u + 40u);
    EXPECT_EQ(std::string(xi.begin(), xi.begin() + 21), "Extended Instrument: ");
    const CliResult info = run({"info", "tone.xi"});
    EXPECT_EQ(info.exitCode, kOk);
    EXPECT_TRUE(contains(info.out, "FastTracker 2 XI")) << info.out;
    EXPECT_TRUE(contains(info.out, "16-bit, 4000 samples")) << info.out;
    // A stereo WAVE is refused.
    WaveWriter().format(2, 22050, 16).data16(samples).writeTo((work / "stereo.wav").string());
    // The same data with two channels in the header. The command line is correct and the file is
    // what gets refused, so the status is 3 and not the 2 of bad usage.
    const CliResult stereo = run({"wave2xi", "stereo.wav"});
    EXPECT_EQ(stereo.exitCode, kAllFailed);
    EXPECT_FALSE(fs::exists(work / "stereo.xi"));
}

TEST_F(Cli, InfoNamesEveryFormat) {
    // Five files are passed and four format names are looked for. The kit is covered by the exit
    // status, which would be 1 if info failed on it.
    const CliResult r = run({"info", files.xi, files.pat, files.smp, files.ist, files.kit});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    for (const char* format : {"FastTracker 2 XI", "Gravis UltraSound PAT", "SampleVision SMP", "DigiTrakker IST"})
        EXPECT_TRUE(contains(r.out, format)) << format << "\n" << r.out;
    writeFile((work / "noise.bin").string(), std::vector<uint8_t>(500, 7));
    const CliResult mixed = run({"info", files.xi, "noise.bin"});
    EXPECT_EQ(mixed.exitCode, kSomeFailed);
    EXPECT_TRUE(contains(mixed.err, "noise.bin: not an instrument file")) << mixed.err;
}

TEST_F(Cli, ImportGusWritesAPatchSetThatConverts) {
    writeFile((work / "acpiano.pat").string(), makePat({patWave16({0, 8000, 16000, 8000, 0, -8000, -16000, -8000})}));
    // The entry names the patch without directory or extension. The importer has to find
    // acpiano.pat beside this file, as the Inst0 line expected below shows.
    writeTextFile((work / "ULTRAMID.INI").string(), "0, 0, 0, 0, 0, acpiano\n");
    const CliResult r = run({"import-gus", "--no-settings", "ULTRAMID.INI", "imported.kvp"});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_TRUE(contains(r.out, "imported.kvp: 1 of 128 programs mapped")) << r.out;
    const std::string kvp = readTextFile((work / "imported.kvp").string());
    EXPECT_TRUE(contains(kvp, "[Patches]"));
    // Beside the UltraSound file, named as that file was, by its absolute
    // path: the patch set works from any directory.
    std::vector<std::string> lines = linesOf(kvp);
    // Lines of the patch set may end in CR LF. The CR is dropped so that the search below can
    // compare whole lines.
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    // "Inst1=" is part of the check because a program without an instrument must still be written,
    // with an empty value, and not be left out.
    for (const std::string& line :
         {std::string("Name0=acpiano"), "Inst0=" + (work / "acpiano.pat").string(), std::string("Inst1=")})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << kvp.substr(0, 200);
    MidiWriter midi(96);
    midi.track().program(1, 0).noteOn(1, 60, 100).wait(96).noteOff(1, 60);
    midi.save((work / "piano.mid").string());
    // Uses the imported file as a real patch set. That its lines look right says little unless a
    // conversion can also load the instrument through them.
    const CliResult convert = run({"--no-settings", "--patches", "imported.kvp", "--json", "piano.mid"});
    ASSERT_EQ(convert.exitCode, kOk) << convert.err;
    EXPECT_TRUE(contains(convert.out, "\"instruments\":1,\"samples\":1,\"notes\":1")) << convert.out;
    expectPlayersAccept(readFile((work / "piano.XM").string()), {2, 1, 1, 1, 1});
}

// Two inputs whose modules would land on the same path: today both are
// reported as written there and the first module is silently replaced. No
// two conversions may report the same module path (either the second one
// fails or it gets a path of its own).
namespace {

// Collects the module paths from a text report. For "  Written      out/song.XM (900 bytes)" the
// tag takes 15 characters and the last " (" is at 26, so 11 characters are cut out: "out/song.XM".
// Searching for the last " (" keeps a path whole that contains one itself.
std::vector<std::string> writtenPaths(const std::string& out) {
    std::vector<std::string> paths;
    const std::string tag = "  Written      ";
    for (const std::string& line : linesOf(out))
        if (line.rfind(tag, 0) == 0) paths.push_back(line.substr(tag.size(), line.rfind(" (") - tag.size()));
    return paths;
}

// Takes a copy because it sorts: adjacent_find sees equal neighbours only. An empty list or a
// single path has no duplicates.
bool hasDuplicates(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return std::adjacent_find(v.begin(), v.end()) != v.end();
}

} // namespace

TEST_F(Cli, TwoInputsOfOneNameInAnOutputDirectoryDoNotReplaceEachOther) {
    // Both songs would become out/song.XM. They differ in length and tempo, so their modules
    // differ too.
    writeSong("a/song.mid", 1, 500000);
    writeSong("b/song.mid", 2, 400000);
    fs::create_directories(work / "out");
    const CliResult r = run({"--no-settings", "--patches", patches, "--output-dir", "out", "a", "b"});
    EXPECT_FALSE(hasDuplicates(writtenPaths(r.out))) << r.out;
    // The clash is settled by refusal: one input counts as failed and the other as converted,
    // which is status 1, and the report gives the reason.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("Another input is written to the same module path"), std::string::npos) << r.out;
}

TEST_F(Cli, OneOutputFileTakesOneMidiFileOnly) {
    writeSong("dir/one.mid", 1);
    writeSong("dir/two.mid", 2);
    // One argument passes the check that -o has exactly one input file, but the directory holds
    // two MIDI files. The rule has to be applied again once the directory has been searched. The
    // message then speaks of a MIDI file instead of an input file, and the status is still that of
    // bad usage.
    const CliResult r = run({"--no-settings", "--patches", patches, "-o", "single.xm", "dir"});
    EXPECT_FALSE(hasDuplicates(writtenPaths(r.out))) << r.out;
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("-o/--output takes exactly one MIDI file"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work / "single.xm"));
}

// 200 quarter notes a minute is too fast for 1/64 with Pitch on (3200 rows
// a minute): the file converts at 1/32 and the summary names the grid.
TEST_F(Cli, ATooFastSongConvertsOnTheNextGridAndTheSummaryNamesIt) {
    // 60000000 / 300000 = 200 quarter notes a minute, and 1/64 has 16 rows to the quarter note. An
    // XM plays 24 * BPM / speed rows a minute, so speed 2 would need BPM 3200 * 2 / 24 = 267,
    // above the limit of 255.
    writeSong("fast.mid", 2, 300000);
    const CliResult r = run({"--no-settings", "--patches", patches, "--quantize", "64", "fast.mid"});
    ASSERT_EQ(r.exitCode, kOk) << r.out << r.err;
    EXPECT_TRUE(
        contains(r.out, "  Conversion Note: At 1/64 a too FAST tempo is used.\nThe file was converted at 1/32.\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "  Quantization 1/32\n")) << r.out;
    const XmModuleData m = parseXm(readFile((work / "fast.XM").string()));
    ASSERT_TRUE(m.ok) << m.error;
    // Speed 3 at BPM 200 gives 24 * 200 / 3 = 1600 rows a minute, which is 200 quarter notes of 8
    // rows.
    EXPECT_EQ(m.defaultSpeed, 3); // 1600 rows a minute at 1/32
    EXPECT_EQ(m.defaultBpm, 200);
    expectPlayersAcceptAsStored(readFile((work / "fast.XM").string()));

    const CliResult json = run({"--no-settings", "--patches", patches, "--quantize", "auto", "--json", "fast.mid"});
    ASSERT_EQ(json.exitCode, kOk) << json.err;
    EXPECT_TRUE(contains(json.out, "\"grid\":\"1/32\",\"xm\":{")) << json.out;
    // The doubled backslash is deliberate: the line break of the message must appear in the JSON
    // as the two characters of its escape, since a raw line break isn't allowed inside a JSON
    // string.
    EXPECT_TRUE(contains(json.out, "{\"title\":\"Conversion Note\",\"text\":\"At 1/64 a too FAST tempo is used.\\nThe "
                                   "file was converted at 1/32.\"}"))
        << json.out;

    // With the automatic change of grid switched off, the same tempo is an error and the file
    // isn't converted.
    const CliResult refused = run({"--no-settings", "--patches", patches, "--no-auto-quantize", "fast.mid"});
    EXPECT_EQ(refused.exitCode, kAllFailed);
    EXPECT_TRUE(contains(refused.out, "Conversion Error: A too FAST tempo is used, use a HIGHER quantization value."))
        << refused.out;

    const CliResult fits = run({"--no-settings", "--patches", patches, "--json", "--quantize", "32", "fast.mid"});
    ASSERT_EQ(fits.exitCode, kOk);
    EXPECT_TRUE(contains(fits.out, "\"grid\":\"1/32\",")) << fits.out;
    // Asked for 1/32 from the start, the song fits, so no note about a changed grid may appear.
    EXPECT_TRUE(contains(fits.out, "\"messages\":[]")) << fits.out;
}

// The exact tempo options reach the conversion: without it a steady 140 has
// one BPM command, with it (the default) several.
TEST_F(Cli, ExactTempoIsOnByDefaultAndCanBeSwitchedOff) {
    const fs::path path = work / "steady.mid";
    // 60000000 / 428571 is 140 quarter notes a minute, or 2240 rows at 1/64. Speed 2 would need
    // BPM 2240 * 2 / 24 = 186.67, which is no whole number, so one BPM command can't hold this
    // tempo exactly.
    makeSteadySong(428571, 40).midi.save(path.string());
    // Converts the song with the given options and returns how many BPM commands the module plays.
    auto bpmCommands = [this](const std::vector<std::string>& options) {
        std::vector<std::string> args = {"--no-settings", "--patches", patches};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("steady.mid");
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, kOk) << r.err;
        const XmModuleData m = parseXm(readFile((work / "steady.XM").string()));
        int count = 0;
        // Walks the order list and not the pattern list, so a pattern played twice counts twice.
        // Effect 15 sets the speed for parameters below 32 and the BPM from 32 up, and speed
        // commands must not be counted.
        for (int order = 0; order < m.songLength; ++order)
            for (const XmCell& cell : m.patterns[size_t(m.order[size_t(order)])].cells)
                count += cell.effect == 15 && cell.parameter >= 32;
        return count;
    };
    EXPECT_EQ(bpmCommands({"--no-exact-tempo"}), 1);
    EXPECT_GT(bpmCommands({}), 5);
    EXPECT_GT(bpmCommands({"--exact-tempo"}), 5);
}

// The velocity curve reaches the conversion: gm (the default) and linear
// make the modules the library makes with VelocityCurve 1 and 0.
TEST_F(Cli, VelocityCurveChoosesTheVolumeFormula) {
    writeSong("song.mid", 2);
    // Returns the bytes of the written module. The runs share one output name, so each result has
    // to be read before the next run replaces it.
    auto moduleWith = [this](const std::vector<std::string>& options) {
        std::vector<std::string> args = {"--no-settings", "--patches", patches};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("song.mid");
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, kOk) << r.err;
        return readFile((work / "song.XM").string());
    };
    // The reference for the linear curve is built the way libraryModule() builds its own, with
    // this one setting changed.
    Settings linear = defaultSettings();
    ReadPatchSet(linear, patches);
    linear.VelocityCurve = 0;
    const std::vector<uint8_t> linearModule = convertMidiFile(linear, (work / "song.mid").string()).module;
    EXPECT_EQ(moduleWith({}), libraryModule("song.mid"));
    EXPECT_EQ(moduleWith({"--velocity-curve", "gm"}), libraryModule("song.mid"));
    EXPECT_EQ(moduleWith({"--velocity-curve", "linear"}), linearModule);
    // Guards the comparisons above: if the song sounded the same under both curves, an option that
    // was ignored would pass them too.
    EXPECT_NE(linearModule, libraryModule("song.mid"));
}

// Pruning is on by default: of a two-sample piano whose upper sample no
// note of the song reaches, only the lower one is written, unless
// --no-prune-samples (or PruneSamples=0 in the settings file) keeps both.
// A note above B-7 plays its instrument an octave low in the cells, with the
// note map moved up to match: pruning keeps the sample of the note it stands
// for. Of a piano whose upper sample takes notes 90..95 only, MIDI note 101
// (cell note 89) plays the upper one.
TEST_F(Cli, PruneSamplesKeepsTheSampleOfAnInstrumentMovedByOctaves) {
    XiSpec spec;
    spec.name = "Split At 90";
    // The lengths 400 and 300 differ so that a sample can be recognised in the module by its
    // length alone.
    spec.samples = {xiSample8(std::vector<int>(400, 20), "low"), xiSample8(std::vector<int>(300, -20), "high")};
    for (size_t n = 90; n < 96; ++n) spec.noteMap[n] = 1;
    const std::string xi = (root.path() / "split.xi").string();
    writeFile(xi, makeXi(spec));
    Settings s = e2eSettings(files);
    setText(s.ProgramInst[kPianoProgram], xi);
    const std::string split = (root.path() / "split.kvp").string();
    ASSERT_EQ(WritePatchSet(s, split), ReplaceStatus::Ok);
    MidiWriter high(96);
    // The note is written as 101 - 12 = 89. Looked up in the unmoved map, 89 lies below the split
    // at 90 and would keep the low sample, giving lengths 400 and 0.
    high.track().program(1, kPianoProgram).noteOn(1, 101, 100).wait(96).noteOff(1, 101);
    high.save((work / "high.mid").string());
    const CliResult r = run({"--no-settings", "--patches", split, "high.mid"});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    const std::vector<uint8_t> module = readFile((work / "high.XM").string());
    expectPlayersAcceptAsStored(module);
    const XmModuleData m = parseXm(module);
    // Gathers lengths over all instruments with this name, so an unexpected second copy would
    // lengthen the list and fail the comparison.
    std::vector<uint32_t> lengths;
    for (const XmInstrumentData& ins : m.instruments)
        if (ins.name.rfind("Split At 90", 0) == 0)
            for (const XmSampleData& smp : ins.samples) lengths.push_back(smp.length);
    // A pruned sample keeps its place with length 0. The high sample therefore remains number 1
    // and the note map needs no renumbering.
    EXPECT_EQ(lengths, (std::vector<uint32_t>{0, 300}));
}

TEST_F(Cli, PruneSamplesLeavesOutWhatNoNotePlays) {
    XiSpec spec;
    spec.name = "Two Halves";
    spec.samples = {xiSample8(std::vector<int>(400, 20), "low"), xiSample8(std::vector<int>(300, -20), "high")};
    // Notes 84..95 use the second sample.
    for (size_t n = 84; n < 96; ++n) spec.noteMap[n] = 1;
    const std::string xi = (root.path() / "halves.xi").string();
    writeFile(xi, makeXi(spec));
    Settings s = e2eSettings(files);
    setText(s.ProgramInst[kPianoProgram], xi);
    const std::string halves = (root.path() / "halves.kvp").string();
    ASSERT_EQ(WritePatchSet(s, halves), ReplaceStatus::Ok);
    writeSong("song.mid", 2); // the piano plays below note 84
    writeTextFile((work / "keep.ini").string(), "[Config]\r\nPruneSamples=0\r\n");
    // Returns the sample lengths of the piano in the written module. Unlike the other helpers here
    // it doesn't add --no-settings, because some of the cases below need a settings file.
    auto pianoSamples = [&](const std::vector<std::string>& options) {
        std::vector<std::string> args = {"--patches", halves};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("song.mid");
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, kOk) << r.err;
        const std::vector<uint8_t> module = readFile((work / "song.XM").string());
        expectPlayersAcceptAsStored(module);
        const XmModuleData m = parseXm(module);
        for (const XmInstrumentData& ins : m.instruments)
            if (ins.name.rfind("Two Halves", 0) == 0) {
                std::vector<uint32_t> lengths;
                for (const XmSampleData& smp : ins.samples) lengths.push_back(smp.length);
                return lengths;
            }
        // Reached when the module has no such instrument. The empty list equals none of the
        // expected ones, so the test fails there instead of passing unnoticed.
        return std::vector<uint32_t>{};
    };
    EXPECT_EQ(pianoSamples({"--no-settings"}), (std::vector<uint32_t>{400, 0}));
    EXPECT_EQ(pianoSamples({"--no-settings", "--prune-samples"}), (std::vector<uint32_t>{400, 0}));
    EXPECT_EQ(pianoSamples({"--no-settings", "--no-prune-samples"}), (std::vector<uint32_t>{400, 300}));
    // The settings file alone switches pruning off; the next line shows that the option on the
    // command line wins over it.
    EXPECT_EQ(pianoSamples({"--settings", "keep.ini"}), (std::vector<uint32_t>{400, 300}));
    EXPECT_EQ(pianoSamples({"--settings", "keep.ini", "--prune-samples"}), (std::vector<uint32_t>{400, 0}));
}

// The notes range, long pattern and bend options reach the conversion: each
// new default converts what the Part's rule loses or refuses.
TEST_F(Cli, TheRangeLongPatternAndBendOptionsReachTheConversion) {
    MidiWriter high(96);
    // The highest note an XM cell holds is 95, counted from 0. Note 100 lies above it and fits as
    // 88 when moved down an octave.
    high.track().program(1, 0).noteOn(1, 100, 100).wait(96).noteOff(1, 100);
    high.save((work / "high.mid").string());
    MidiWriter bend(96);
    // Wheel value 0 is the bottom of the MIDI range 0..16383, so with a bend range of 29 the note
    // is pulled 29 semitones down.
    bend.track().program(1, 0).bendRange(1, 29).noteOn(1, 60, 100).wait(12).pitchWheel(1, 0).wait(96).noteOff(1, 60);
    bend.save((work / "bend.mid").string());
    // At 1/64 a bar takes 64 rows, and 300 bars of one pattern each exceed the 256 entries of an
    // XM order list. Patterns that hold two bars need 150 entries and keep the grid. Without them
    // the grid falls to 1/32, where two bars fit into 64 rows.
    makeSteadySong(500000, 300).midi.save((work / "long.mid").string());
    // Returns the whole result, because the cases below look at the report or at the exit status.
    auto convert = [this](const std::string& file, std::vector<std::string> options) {
        std::vector<std::string> args = {"--no-settings", "--patches", patches, "--json"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(file);
        return run(args);
    };
    EXPECT_TRUE(contains(convert("high.mid", {}).out, "\"range\":0,")) << "moved an octave down";
    EXPECT_TRUE(contains(convert("high.mid", {"--no-fit-range"}).out, "\"range\":1,"));
    EXPECT_TRUE(contains(convert("bend.mid", {"--limit-bends"}).out, "\"bendsLimited\":1,"));
    EXPECT_EQ(convert("bend.mid", {"--no-limit-bends"}).exitCode, kAllFailed);
    EXPECT_TRUE(contains(convert("long.mid", {}).out, "\"grid\":\"1/64\","));
    EXPECT_TRUE(contains(convert("long.mid", {"--no-long-patterns"}).out, "\"grid\":\"1/32\","));
    // Run without a bend option, which shows that limiting is the default and that the text report
    // mentions it too.
    const CliResult text = run({"--no-settings", "--patches", patches, "bend.mid"});
    EXPECT_TRUE(contains(text.out, "  Pitch wheel  1 bends limited\n")) << text.out;
}

// ---- hostile inputs -------------------------------------------------------------

namespace {

std::vector<uint8_t> bytesOf(const fs::path& path) { return readFile(path.string()); }

} // namespace

// A module never takes the place of a MIDI file of the run: the file itself
// is compared (a link or another spelling is caught), both paths are named,
// and the other inputs are converted all the same.
TEST_F(Cli, AModuleNeverReplacesAnInputMidiFile) {
    writeSong("good.mid", 1);
    writeSong("tune.XM", 1); // a MIDI file under the module's name
    writeSong("dir/song.mid", 1);
    writeSong("dir/song.XM", 2); // song.mid's module would replace it
    // Taken before the run, since afterwards there would be nothing left to compare a replaced
    // file with.
    const std::vector<uint8_t> tune = bytesOf(work / "tune.XM"), songXm = bytesOf(work / "dir/song.XM");
    const CliResult r = run({"--no-settings", "--patches", patches, "tune.XM", "dir", "good.mid"});
    EXPECT_EQ(r.exitCode, kSomeFailed) << r.out << r.err;
    EXPECT_EQ(bytesOf(work / "tune.XM"), tune);
    EXPECT_EQ(bytesOf(work / "dir/song.XM"), songXm);
    EXPECT_TRUE(
        contains(r.out, "tune.XM: not converted\n  File Error: The module tune.XM would replace the MIDI file tune.XM"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "dir/song.mid: not converted\n  File Error: The module dir/song.XM would replace the "
                                "MIDI file dir/song.XM"))
        << r.out;
    expectPlayersAcceptAsStored(bytesOf(work / "good.XM"));

    // -o naming the input, through a hard link and a symbolic link.
    fs::create_hard_link(work / "good.mid", work / "hard.xm");
    // The target is relative to the directory of the link, so it leads to good.mid beside it.
    fs::create_symlink("good.mid", work / "soft.xm");
    const std::vector<uint8_t> good = bytesOf(work / "good.mid");
    // The first two differ at most in spelling. The hard link is another name of the same file
    // with no path in common, so comparing path text can't catch it. The message must repeat the
    // output name as it was given.
    for (const char* output : {"good.mid", "./good.mid", "hard.xm", "soft.xm"}) {
        const CliResult o = run({"--no-settings", "--patches", patches, "-o", output, "good.mid"});
        EXPECT_EQ(o.exitCode, kAllFailed) << output;
        EXPECT_TRUE(contains(o.out, std::string("The module ") + output + " would replace the MIDI file good.mid"))
            << o.out;
        EXPECT_EQ(bytesOf(work / "good.mid"), good) << output;
    }
    // Writing a new file and renaming it over the link would leave good.mid untouched and still
    // destroy the link. The byte comparison in the loop wouldn't notice that.
    EXPECT_TRUE(fs::is_symlink(work / "soft.xm"));
}

namespace {

// One way for a patch set to be unusable, named either by an option or by a settings file. The
// message is the plain text; the test derives the JSON form from it.
struct PatchSetCase {
    const char* what;
    std::vector<std::string> args; // before the input
    std::string settingsFile;      // KORVEN.INI in the working directory, "" for none
    std::string message;           // in the JSON and on stderr
};

void PrintTo(const PatchSetCase& c, std::ostream* os) { *os << c.what; }

class CliPatchSet : public Cli, public ::testing::WithParamInterface<PatchSetCase> {};

} // namespace

// A patch set that can't be loaded is an error of the run: nothing is
// converted, the exit status says so and the JSON names it for every input.
TEST_P(CliPatchSet, APatchSetThatCantBeLoadedFailsTheRun) {
    const PatchSetCase& c = GetParam();
    writeSong("a.mid", 1);
    writeSong("b.mid", 1);
    // Made for every case although one uses it, which keeps the body the same for the whole table.
    fs::create_directories(work / "dir.kvp");
    if (!c.settingsFile.empty()) writeTextFile((work / "KORVEN.INI").string(), c.settingsFile);
    std::vector<std::string> args = c.args;
    for (const char* a : {"--json", "a.mid", "b.mid"}) args.push_back(a);
    const CliResult r = run(args);
    // The command line is well formed, so the status is 3 and not 2. A settings file that is named
    // but absent is treated differently, as bad usage.
    EXPECT_EQ(r.exitCode, kAllFailed) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    std::string escaped = c.message;
    // Turns the line break into the JSON escape. One replacement is enough because no message in
    // the table has more than one.
    if (size_t nl = escaped.find('\n'); nl != std::string::npos) escaped.replace(nl, 1, "\\n");
    for (const char* input : {"a.mid", "b.mid"})
        EXPECT_TRUE(contains(r.out, std::string("{\"input\":\"") + input +
                                        "\",\"converted\":false,\"messages\":[{\"title\":\"Patch File Load Error\","
                                        "\"text\":\"" +
                                        escaped + "\"}]}"))
            << r.out;
    EXPECT_FALSE(fs::exists(work / "a.XM"));
}

// A path that doesn't exist gives one line, while one that exists but can't be used adds a second
// line with the reason. /dev/zero has no end, so the check for a regular file must come before the
// content is read in full.
INSTANTIATE_TEST_SUITE_P(
    Files, CliPatchSet,
    ::testing::Values(PatchSetCase{"absent",
                                   {"--no-settings", "--patches", "absent.kvp"},
                                   "",
                                   "Patch file - absent.kvp does not exist"},
                      PatchSetCase{"a directory",
                                   {"--no-settings", "--patches", "dir.kvp"},
                                   "",
                                   "Patch file - dir.kvp does not exist\ndir.kvp: Is a directory"},
                      PatchSetCase{"a device",
                                   {"--no-settings", "--patches", "/dev/zero"},
                                   "",
                                   "Patch file - /dev/zero does not exist\n/dev/zero: not a regular file"},
                      PatchSetCase{"the settings file's, absent",
                                   {},
                                   "[Config]\nPatchConfigFile=gone.kvp\n",
                                   "Patch file - gone.kvp does not exist"}));

TEST_F(Cli, NoPatchSetAskedForConvertsWithoutInstruments) {
    writeSong("a.mid", 1);
    // Asking for no patch set is a valid choice: the run succeeds, stderr stays empty and the
    // module has no instruments.
    CliResult r = run({"--no-settings", "--no-patches", "a.mid"});
    EXPECT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(parseXm(bytesOf(work / "a.XM")).instrumentCount, 0);
    // An empty value in the settings file means the same as --no-patches. It must not be taken for
    // a file name that can't be found.
    writeTextFile((work / "KORVEN.INI").string(), "[Config]\nPatchConfigFile=\n");
    r = run({"a.mid"});
    EXPECT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_EQ(r.err, "");
}

// An empty directory is not bad usage: there is nothing to convert, and the
// directory is named.
TEST_F(Cli, AnEmptyDirectoryIsNothingToConvert) {
    fs::create_directories(work / "empty");
    // A file of another kind shows that "empty" means without MIDI files, and that the search
    // doesn't pick up whatever it meets.
    writeTextFile((work / "empty" / "notes.txt").string(), "no MIDI here");
    CliResult r = run({"--no-settings", "--patches", patches, "empty"});
    EXPECT_EQ(r.exitCode, 4);
    // Compared in full: one line names the directory and one states the outcome.
    EXPECT_EQ(r.err, "korven-convert: empty: no MIDI files found\nkorven-convert: nothing to convert\n");
    r = run({"--no-settings", "--patches", patches, "--json", "empty"});
    EXPECT_EQ(r.exitCode, 4);
    // Even with nothing to convert the output is a complete, empty JSON array, so a reader needs
    // no special case.
    EXPECT_EQ(r.out, "[\n]\n");
    // Beside a file that converts, it is only named.
    writeSong("a.mid", 1);
    // The directory contributes no file and so no failure: the one file found was converted, hence
    // status 0.
    r = run({"--no-settings", "--patches", patches, "empty", "a.mid"});
    EXPECT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_TRUE(contains(r.err, "empty: no MIDI files found")) << r.err;
}

// Names and paths of any bytes give valid UTF-8; a path that is not UTF-8
// keeps its bytes in a second field. With every input missing the document
// still lists each one with its error.
TEST_F(Cli, JsonIsValidUtf8AndListsMissingInputs) {
    // The byte e9 alone isn't valid UTF-8. It is read as Latin-1 and written as c3 a9, while
    // inputRaw gives the original bytes in hex, 63 61 66 e9 for the first four. "gone.mid" is
    // valid as it stands and gets no such field.
    CliResult r = run({"--no-settings", "--patches", patches, "--json", "gone.mid", "caf\xe9.mid"});
    EXPECT_EQ(r.exitCode, kAllFailed);
    EXPECT_EQ(r.out, "[\n {\"input\":\"gone.mid\",\"converted\":false,\"messages\":[{\"title\":\"File Error\","
                     "\"text\":\"no such file or directory\"}]},\n {\"input\":\"caf\xc3\xa9.mid\",\"inputRaw\":"
                     "\"636166e92e6d6964\",\"converted\":false,\"messages\":[{\"title\":\"File Error\",\"text\":"
                     "\"no such file or directory\"}]}\n]\n");

    // A song in a Latin-1 directory whose program has a Latin-1 name and no instrument.
    const std::string latin = "m\xfcsik";
    MidiWriter midi(96);
    midi.track().program(1, 5).noteOn(1, 60, 100).wait(96).noteOff(1, 60);
    fs::create_directories(work / latin);
    midi.save((work / latin / "s.mid").string());
    Settings s = e2eSettings(files);
    // The repair works on single bytes and not on the whole string: the lone e0 becomes c3 a0, and
    // the valid pairs c3 a9 stay as they are.
    setText(s.ProgramName[5], "Pi\xe0no \xc3\xa9t\xc3\xa9"); // Latin-1, then UTF-8
    s.ProgramInst[5][0] = '\0';
    ASSERT_EQ(WritePatchSet(s, (work / "latin.kvp").string()), ReplaceStatus::Ok);
    r = run({"--no-settings", "--patches", "latin.kvp", "--json", latin + "/s.mid"});
    EXPECT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_TRUE(contains(r.out, "{\"input\":\"m\xc3\xbcsik/s.mid\",\"inputRaw\":\"6dfc73696b2f732e6d6964\"")) << r.out;
    // The module path is derived from the input path and inherits its bytes, so it needs a raw
    // field of its own.
    EXPECT_TRUE(contains(r.out, "\"module\":\"m\xc3\xbcsik/s.XM\",\"moduleRaw\":\"6dfc73696b2f732e584d\"")) << r.out;
    EXPECT_TRUE(contains(r.out, "{\"program\":5,\"name\":\"Pi\xc3\xa0no \xc3\xa9t\xc3\xa9\",\"lostNotes\":1}"))
        << r.out;
}

// info refuses what it can't read instead of showing a zeroed sample.
TEST_F(Cli, InfoOnASampleItCantReadFails) {
    // 1000 points of 16 bits are 2000 bytes of data, of which 1500 remain after the cut.
    std::vector<uint8_t> xi = makeXi({xiSample16(std::vector<int>(1000, 5))});
    xi.resize(xi.size() - 500); // the header states more data than the file holds
    writeFile((work / "short.xi").string(), xi);
    CliResult r = run({"info", "short.xi"});
    EXPECT_EQ(r.exitCode, kAllFailed);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, "short.xi: can't read the header of sample 0")) << r.err;
    // With --json the error becomes an entry in the array on stdout, and the readable file after
    // it is still described.
    r = run({"info", "--json", "short.xi", files.xi});
    EXPECT_EQ(r.exitCode, kSomeFailed);
    EXPECT_TRUE(contains(r.out, "{\"file\":\"short.xi\",\"error\":\"can't read the header of sample 0")) << r.out;
    EXPECT_TRUE(contains(r.out, "\"format\":\"FastTracker 2 XI\"")) << r.out;
}

// The summary counts in full where the records' 16-bit fields wrap.
TEST_F(Cli, TheSummaryShowsCountsBeyond65535) {
    MidiWriter midi(96);
    MidiTrackWriter& t = midi.track();
    t.program(1, 0);
    const int rows = 8200, chord = 8; // 65 600 notes, 8 at a time
    // One chord takes 3 + 3 = 6 ticks. At 96 ticks to the quarter note that is one row of 1/64, so
    // no two strikes of a pitch share a row and none are merged.
    for (int i = 0; i < rows; ++i) {
        for (int k = 0; k < chord; ++k) t.noteOn(1, 40 + k, 100);
        t.wait(3);
        for (int k = 0; k < chord; ++k) t.noteOff(1, 40 + k);
        t.wait(3);
    }
    midi.save((work / "many.mid").string());
    // Eight channels hold the eight notes of a chord, so none are lost for want of a channel and
    // the played count equals the count read.
    const CliResult r = run({"--no-settings", "--patches", patches, "--channels", "8", "--dry-run", "many.mid"});
    ASSERT_EQ(r.exitCode, kOk) << r.err << r.out;
    EXPECT_TRUE(contains(r.out, "  Events       notes 65600, ")) << r.out;
    EXPECT_TRUE(contains(r.out, " instruments (")) << r.out;
    // A 16-bit count would show 65600 - 65536 = 64 here.
    EXPECT_TRUE(contains(r.out, "), 65600 notes\n")) << r.out;
}

// "Channels" of the settings file is read as a channel count, and the
// summary says what the module has.
TEST_F(Cli, AChannelCountOutsideTheLimitsIsReadAsTheModuleHasIt) {
    writeSong("a.mid", 1);
    // A count from the file is brought into range instead of being refused: 33 is cut to the
    // maximum 32, the odd 3 goes up to 4, and 1 becomes the minimum 2. The --channels option
    // differs, since 3 is bad usage there.
    for (const auto& [setting, channels] : std::vector<std::pair<std::string, int>>{{"33", 32}, {"3", 4}, {"1", 2}}) {
        writeTextFile((work / "KORVEN.INI").string(), "[Config]\nChannels=" + setting + "\n");
        const CliResult r = run({"--patches", patches, "a.mid"});
        ASSERT_EQ(r.exitCode, kOk) << r.err;
        const XmModuleData m = parseXm(bytesOf(work / "a.XM"));
        ASSERT_TRUE(m.ok) << m.error;
        EXPECT_EQ(m.channels, channels) << setting;
        EXPECT_TRUE(contains(r.out, "  XM module    " + std::to_string(channels) + " channels,")) << r.out;
        expectPlayersAcceptAsStored(bytesOf(work / "a.XM"));
    }
}

// A settings file far beyond any real one is refused with a message; the
// conversion goes on with the defaults.
TEST_F(Cli, AHugeSettingsFileIsRefused) {
    writeSong("a.mid", 1);
    // 2 << 20 is 2097152 line breaks, about twice the limit. The setting stands at the start, so a
    // reader that merely cut the file off would still apply it, and the check for a channel count
    // other than 6 would show that.
    writeTextFile((work / "KORVEN.INI").string(), "[Config]\nChannels=6\n" + std::string(2u << 20, '\n'));
    const CliResult r = run({"--patches", patches, "a.mid"});
    EXPECT_EQ(r.exitCode, kOk) << r.err;
    // Checked in two parts because the path printed between them isn't fixed by this test.
    EXPECT_TRUE(contains(r.err, "Settings File Error: The settings file - ")) << r.err;
    EXPECT_TRUE(contains(r.err, "KORVEN.INI - is larger than 1 MB and was not read")) << r.err;
    EXPECT_NE(parseXm(bytesOf(work / "a.XM")).channels, 6);
}

// A patch set that can't be written is named with the system's reason.
TEST_F(Cli, ImportGusNamesTheReasonWhenItCantWrite) {
    writeFile((work / "acpiano.pat").string(), makePat({patWave16({0, 8000, 0, -8000})}));
    writeTextFile((work / "ULTRAMID.INI").string(), "0, 0, 0, 0, 0, acpiano\n");
    const CliResult r = run({"import-gus", "--no-settings", "ULTRAMID.INI", "no/such/dir/out.kvp"});
    EXPECT_EQ(r.exitCode, kAllFailed);
    // The message names the output as given, the step that failed and the system's text for it, so
    // a missing directory can be told from a lack of permission.
    EXPECT_TRUE(contains(r.err, "can't write no/such/dir/out.kvp: could not create a temporary file beside it "
                                "(No such file or directory)"))
        << r.err;
}

TEST_F(Cli, ImportGusFailsWhenItsNamedBasePatchSetCantBeLoaded) {
    writeFile((work / "acpiano.pat").string(), makePat({patWave16({0, 8000, 0, -8000})}));
    writeTextFile((work / "ULTRAMID.INI").string(), "0, 0, 0, 0, 0, acpiano\n");
    // A directory under the name of the patch set: it exists but can't be read as a file, which
    // gives the two-line message.
    fs::create_directories(work / "base.kvp");
    const CliResult r = run({"import-gus", "--no-settings", "--patches", "base.kvp", "ULTRAMID.INI", "out.kvp"});
    EXPECT_EQ(r.exitCode, kAllFailed);
    EXPECT_TRUE(contains(r.err, "Patch file - base.kvp does not exist\nbase.kvp: Is a directory")) << r.err;
    // The failed load has to stop the import before it writes. Otherwise a patch set lacking the
    // contents of its base would be left behind.
    EXPECT_FALSE(fs::exists(work / "out.kvp"));
}
