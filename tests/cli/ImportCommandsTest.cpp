// korven-convert's instrument set imports: import-sf2, import-timidity and
// the cached SoundFont behind --soundfont, run as a user runs them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "fixtures/InstrumentFixtures.h"
#include "fixtures/MidiWriter.h"
#include "fixtures/Sf2Writer.h"
#include "fixtures/TempDir.h"
#include "sets/SoundFont.h"
#include "support/ModuleCheck.h"

namespace fs = std::filesystem;

namespace korven::test {
namespace {

// Exit codes as the tests expect them: 2 for arguments that are refused, 3 when the arguments are
// well formed but the only input is refused or gives nothing.
constexpr int kOk = 0, kUsage = 2, kAllFailed = 3;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A small SoundFont in which one sample and one instrument serve three presets: programs 0 and 24
// in bank 0, and a drum kit in bank 128. The counts and file names expected in the tests below
// follow from these presets.
Sf2Fixture toneAndKit() {
    Sf2Fixture f;
    Sf2FixtureSample s;
    s.frames = sineFrames(40, 50);
    s.loopStart = 400;
    s.loopEnd = 1600;
    f.samples.push_back(s);
    f.instruments.push_back({"tone", {}, {{{{GenSampleModes, 1}, {GenReleaseVolEnv, -2400}}, 0}}});
    f.presets.push_back({"Tone", 0, 0, {}, {{{}, 0}}});
    f.presets.push_back({"Other Tone", 24, 0, {}, {{{}, 0}}});
    // Keys 35 to 46 inclusive are 46 - 35 + 1 = 12 notes, the "12 drum notes" of the import
    // summary.
    f.presets.push_back({"Kit", 0, 128, {}, {{{{GenKeyRange, sf2Range(35, 46)}}, 0}}});
    return f;
}

class ImportCommands : public ::testing::Test {
protected:
    // Runs before each test, in a temporary directory of its own, so a cache or module left by one
    // test is not seen by the next.
    void SetUp() override {
        work = root.path() / "work";
        home = root.path() / "home";
        fs::create_directories(work);
        fs::create_directories(home);
        writeFile((work / "set.sf2").string(), toneAndKit().bytes());
        // The song needs both halves of the set: program 0 on channel 1, and on drum channel 10
        // the note 36, which lies inside the kit's range of 35 to 46.
        MidiWriter midi(96);
        midi.track()
            .program(1, 0)
            .noteOn(1, 60, 100)
            .wait(96)
            .noteOff(1, 60)
            .noteOn(10, 36, 100)
            .wait(24)
            .noteOff(10, 36);
        midi.save((work / "song.mid").string());
    }
    CliResult run(const std::vector<std::string>& args) { return runCli(args, work, home); }

    TempDir root;
    fs::path work, home;
};

TEST_F(ImportCommands, ImportSf2WritesTheInstrumentsAndThePatchSet) {
    const CliResult r = run({"import-sf2", "set.sf2", "imported"});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_TRUE(contains(r.out, "set.kvp: 2 of 128 programs, 1 drum kits for 12 drum notes")) << r.out;
    // The file name is the program number in three digits and the preset name, with the space of
    // "Other Tone" turned into an underscore.
    EXPECT_TRUE(fs::exists(work / "imported" / "000-Tone.xi"));
    EXPECT_TRUE(fs::exists(work / "imported" / "024-Other_Tone.xi"));
    EXPECT_TRUE(fs::exists(work / "imported" / "drums1.xi"));

    // The range 20-30 takes in program 24 but not program 0, hence one program and no 000-Tone.xi.
    const CliResult some = run({"import-sf2", "set.sf2", "some", "--programs", "20-30"});
    ASSERT_EQ(some.exitCode, kOk) << some.err;
    EXPECT_TRUE(contains(some.out, "1 of 128 programs")) << some.out;
    EXPECT_FALSE(fs::exists(work / "some" / "000-Tone.xi"));
}

TEST_F(ImportCommands, BadArgumentsAreUsageErrorsAndABadFileFails) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    // "5-2" runs backwards and 128 is one past the last program, 127. The last two cases name a
    // file that exists, so it is the content that fails and the exit code is 3 instead of 2.
    const std::vector<Case> cases = {
        {{"import-sf2", "set.sf2"}, kUsage, "import-sf2 takes"},
        {{"import-sf2", "set.sf2", "out", "--programs", "5-2"}, kUsage, "--programs takes"},
        {{"import-sf2", "set.sf2", "out", "--programs", "128"}, kUsage, "--programs takes"},
        {{"import-sf2", "set.sf2", "out", "--bank", "x"}, kUsage, "--bank takes"},
        {{"import-timidity", "a.cfg"}, kUsage, "import-timidity takes"},
        {{"import-sf2", "song.mid", "out"}, kAllFailed, "not a SoundFont 2 file"},
        {{"--soundfont", "song.mid", "song.mid"}, kAllFailed, "not a SoundFont 2 file"},
    };
    for (const Case& c : cases) {
        // Reads the first two arguments, so every case must have at least two.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const CliResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    }
}

TEST_F(ImportCommands, SoundfontImportsOnceIntoTheCacheAndConverts) {
    const CliResult first = run({"--no-settings", "--soundfont", "set.sf2", "song.mid"});
    ASSERT_EQ(first.exitCode, kOk) << first.err;
    // The cache lies under the HOME that runCli sets, which keeps the test away from the user's
    // own cache.
    EXPECT_TRUE(contains(first.err, "imported set.sf2 into " + (home / ".cache" / "korven").string())) << first.err;
    expectPlayersAcceptAsStored(readFile((work / "song.XM").string()));

    // With the first module gone, the check at the end shows that the second run wrote one itself.
    // The only sign of the cache being used is that the "imported" message is absent.
    fs::remove(work / "song.XM");
    const CliResult second = run({"--no-settings", "--soundfont", "set.sf2", "song.mid"});
    ASSERT_EQ(second.exitCode, kOk) << second.err;
    EXPECT_FALSE(contains(second.err, "imported")) << "the cached import is used again: " << second.err;
    EXPECT_TRUE(fs::exists(work / "song.XM"));
}

TEST_F(ImportCommands, ImportTimidityMapsThePatchesAndWritesTheDrumKits) {
    fs::create_directories(work / "patches");
    writeFile((work / "patches" / "tone.pat").string(), makePat({patWave16(std::vector<int>(200, 3))}, "tone"));
    // Program 0 and drum note 36 share one patch, and program 1 names a patch that does not exist.
    // The missing one costs a warning, not the import: the exit code stays 0 and the summary
    // counts 1 program.
    writeTextFile((work / "set.cfg").string(), "dir patches\nbank 0\n0 tone\n1 missing\ndrumset 0\n36 tone\n");
    // The directory "out" has not been created by the test, so the import has to make it. The
    // kit's file name is built from the name of the patch set, "set".
    const CliResult r = run({"import-timidity", "set.cfg", "out/set.kvp"});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_TRUE(contains(r.out, "set.kvp: 1 of 128 programs, 1 drum kits for 1 drum notes")) << r.out;
    EXPECT_TRUE(contains(r.err, "missing: no such patch")) << r.err;
    EXPECT_TRUE(fs::exists(work / "out" / "set-drums1.xi"));
    const CliResult convert = run({"--no-settings", "--patches", "out/set.kvp", "song.mid"});
    ASSERT_EQ(convert.exitCode, kOk) << convert.err;
    expectPlayersAcceptAsStored(readFile((work / "song.XM").string()));
}

// Inputs that are no regular files are refused at once (a FIFO without a
// writer would block a reader forever), and an import that gives nothing
// fails with one line.
TEST_F(ImportCommands, FifosDevicesAndEmptyConfigurationsAreRefused) {
    ASSERT_EQ(::mkfifo((work / "pipe").c_str(), 0600), 0);
    // Bank 1 is opened but given no entries, so the file can be read and still yields nothing.
    writeTextFile((work / "empty.cfg").string(), "# nothing\nbank 1\n");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"import-sf2", "pipe", "out"}, "not a regular file"},
        {{"import-timidity", "pipe", "out/set"}, "not a regular file"},
        {{"import-timidity", "/dev/zero", "out/set"}, "not a regular file"},
        {{"--soundfont", "pipe", "song.mid"}, "not a regular file"},
        {{"import-timidity", "empty.cfg", "out/set"}, "nothing to import"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const CliResult r = run(c.args);
        EXPECT_EQ(r.exitCode, kAllFailed) << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        // Counting line breaks holds the refusal to a single line, so a second message or an added
        // usage hint fails the test.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // None of the refused imports may leave a patch set behind.
    EXPECT_FALSE(fs::exists(work / "out" / "set.kvp"));
}

// Sets imported into a directory of 180 characters keep their whole paths
// and convert the bundled example.
TEST_F(ImportCommands, SetsImportedIntoALongDirectoryConvertTheExample) {
    // The whole path is the work path, a slash and longDir, so longDir gets 180 - work - 1
    // characters: 149 for a work path of 30. The loop overshoots in steps of 20 and resize cuts it
    // to length. The subtraction is unsigned, so the work path must itself stay well below 180.
    std::string longDir = "sets";
    while (longDir.size() < 180 - work.string().size() - 1) longDir += "/long-directory-name";
    longDir.resize(180 - work.string().size() - 1);
    ASSERT_EQ((work / longDir).string().size(), 180u);
    fs::copy_file(std::string(KORVEN_SOURCE_DIR) + "/resources/example.mid", work / "example.mid");
    fs::create_directories(work / "patches");
    writeFile((work / "patches" / "tone.pat").string(), makePat({patWave16(std::vector<int>(200, 3))}, "tone"));
    // Mixes both sources in one configuration: program 0 from the patch file, program 1 from bank
    // 0, preset 24 of the SoundFont, and note 36 from its drum kit in bank 128.
    writeTextFile((work / "set.cfg").string(),
                  "dir patches\nbank 0\n0 tone\n1 %font set.sf2 0 24\ndrumset 0\n36 %font set.sf2 128 0\n");
    const std::vector<std::vector<std::string>> imports = {{"import-sf2", "set.sf2", longDir},
                                                           {"import-timidity", "set.cfg", longDir + "/timidity"}};
    // Must stay in step with the imports above, as both are indexed by i. The second import is
    // given "timidity" without an extension, and the set is written as timidity.kvp.
    const std::vector<std::string> sets = {longDir + "/set.kvp", longDir + "/timidity.kvp"};
    for (size_t i = 0; i < imports.size(); ++i) {
        SCOPED_TRACE(imports[i][0]);
        const CliResult r = run(imports[i]);
        ASSERT_EQ(r.exitCode, kOk) << r.err;
        const std::string text = readTextFile((work / sets[i]).string());
        // The set was requested by a relative path but has to hold the full one, uncut at this
        // length.
        EXPECT_TRUE(contains(text, (work / longDir).string() + "/")) << text;
        // Does nothing on the first pass, when there is no module yet; on the second it keeps the
        // module of the first from being checked again.
        fs::remove(work / "example.XM");
        const CliResult convert = run({"--no-settings", "--patches", sets[i], "example.mid"});
        ASSERT_EQ(convert.exitCode, kOk) << convert.err;
        EXPECT_FALSE(contains(convert.err, "Can't open")) << convert.err;
        expectPlayersAcceptAsStored(readFile((work / "example.XM").string()));
    }
}

// A cached import whose XI was cut short is imported again, and the module
// is the one a fresh import gives; the import's warnings are shown.
TEST_F(ImportCommands, ADamagedCacheEntryIsImportedAgainAndTheModuleIsUnchanged) {
    Sf2Fixture f = toneAndKit();
    Sf2FixtureSample outside = f.samples[0];
    // The name doubles as the marker by which the loop below finds this sample's header in the
    // file's bytes.
    outside.name = "outside";
    f.samples.push_back(outside);
    writeFile((work / "set.sf2").string(), f.bytes());
    std::vector<uint8_t> bytes = readFile((work / "set.sf2").string());
    // The second sample's end moved past the sample data.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::equal(bytes.begin() + long(i), bytes.begin() + long(i) + 7, "outside")) {
            // In a SoundFont sample header the name takes 20 bytes and the start 4, so the end
            // offset begins at byte 24. It is little-endian, so byte 27 is its highest, and 0x7F
            // there puts the end at 0x7F000000 or beyond.
            bytes[i + 24 + 3] = 0x7F;
            break;
        }
    writeFile((work / "set.sf2").string(), bytes);
    const CliResult first = run({"--no-settings", "--soundfont", "set.sf2", "song.mid"});
    ASSERT_EQ(first.exitCode, kOk) << first.err;
    EXPECT_TRUE(contains(first.err, "outside the sample data")) << first.err;
    const std::vector<uint8_t> module = readFile((work / "song.XM").string());
    fs::path cached;
    // The name of the cache entry's directory is not assumed, so the whole cache is searched for
    // the instrument file.
    for (const auto& entry : fs::recursive_directory_iterator(home / ".cache" / "korven"))
        if (entry.path().filename() == "000-Tone.xi") cached = entry.path();
    ASSERT_FALSE(cached.empty());
    // The file keeps its name and place and loses only its last 100 bytes, so checking that it
    // exists would not be enough to notice the damage.
    fs::resize_file(cached, fs::file_size(cached) - 100);
    fs::remove(work / "song.XM");
    const CliResult second = run({"--no-settings", "--soundfont", "set.sf2", "song.mid"});
    ASSERT_EQ(second.exitCode, kOk) << second.err;
    EXPECT_TRUE(contains(second.err, "imported set.sf2")) << second.err;
    // Compares every byte with the module of the first run, so an instrument left damaged or
    // missing after the second import would show.
    EXPECT_EQ(readFile((work / "song.XM").string()), module);
}

} // namespace
} // namespace korven::test
