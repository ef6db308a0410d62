// The TiMidity++ configuration reader and import: how "dir" and "source"
// lines find patches, what the patch set maps, the drum kits built from
// drumset 0's patches, and freepats when it is installed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "SoundFontTestHelpers.h"
#include "instruments/access/InstrumentFile.h"
#include "instruments/access/InstrumentFileTestHelpers.h"
#include "sets/TimidityConfig.h"
#include "sets/TimidityImport.h"
#include "settings/PatchSetFile.h"

namespace fs = std::filesystem;

namespace korven::test {
namespace {

// The two tests that read these paths skip themselves when stat finds no file there, so the suite
// still passes on a machine without the packages.
constexpr const char* kFreepatsConfig = "/etc/timidity/freepats.cfg";
constexpr const char* kDebianConfig = "/etc/timidity/timidity.cfg";

// Programs 0 and 1 and a kit at bank 128 preset 0 whose keys 35 and 38
// play a sample each.
Sf2Fixture gmFont() {
    // oneSineFont already fills sample 0, instrument 0 and preset 0, so what is pushed below takes
    // the next index: the kick is sample 1 and the kit is instrument 1. The zones refer to these
    // numbers, so the order of the pushes matters.
    Sf2Fixture f = oneSineFont();
    f.presets[0].name = "Sine Zero";
    // Copied with its zone, so programs 0 and 1 play the same sine and differ in name and program
    // number until a test changes one of them.
    Sf2FixturePreset one = f.presets[0];
    one.name = "Sine One";
    one.program = 1;
    f.presets.push_back(one);
    Sf2FixtureSample kick;
    kick.name = "kick";
    // 80 frames a period times 20 periods is 1600 frames, against 100 * 40 = 4000 for the sine.
    // The import test tells the two samples apart by these lengths.
    kick.frames = sineFrames(80, 20);
    f.samples.push_back(kick);
    Sf2FixtureInstrument kit;
    kit.name = "Kit";
    // The number after the generators is the sample index: key 35 plays sample 1, the kick, and
    // key 38 plays sample 0, the sine. Neither zone sets GenSampleModes, so here the sine is not
    // looped although its own instrument loops it.
    kit.zones.push_back({{{GenKeyRange, sf2Range(35, 35)}}, 1});
    kit.zones.push_back({{{GenKeyRange, sf2Range(38, 38)}}, 0});
    f.instruments.push_back(kit);
    Sf2FixturePreset drums;
    drums.name = "Standard";
    drums.bank = 128;
    drums.zones.push_back({{}, 1});
    f.presets.push_back(drums);
    return f;
}

// A patch of 300 equal frames, so that reading one frame of an imported sample is enough to tell
// which patch it came from.
std::vector<uint8_t> pat(int value) { return makePat({patWave16(std::vector<int>(300, value))}, "patch"); }

// GoogleTest builds a new fixture object for each test, so each one starts with its own temporary
// directory. The put helpers return the full path of what they write, ready to go into a
// configuration text or an expectation.
class TimidityImportTest : public ::testing::Test {
protected:
    // The open instrument file is state outside the fixture. A failing ASSERT leaves a test before
    // its own close, and without this call the file would stay open into the next test.
    void TearDown() override { CloseInstrumentFile(); }
    // The name may contain directories, as in "new/Tone/harp.pat", so the parents are made first;
    // for a plain name the parent is the temporary directory itself.
    std::string put(const std::string& relative, const std::vector<uint8_t>& bytes) {
        fs::create_directories(fs::path(dir.file(relative)).parent_path());
        writeFile(dir.file(relative), bytes);
        return dir.file(relative);
    }
    // Does for text what put does for bytes. A second call with the same name replaces the text,
    // which the loop over "none.cfg" relies on.
    std::string putText(const std::string& relative, const std::string& text) {
        fs::create_directories(fs::path(dir.file(relative)).parent_path());
        writeTextFile(dir.file(relative), text);
        return dir.file(relative);
    }
    TempDir dir;
};

TEST_F(TimidityImportTest, PatchesAreFoundInTheLastDirectoryFirstWithOrWithoutTheirExtension) {
    put("old/piano.pat", pat(100));
    put("new/piano.pat", pat(200));
    put("old/organ.pat", pat(300));
    put("new/Tone/harp.pat", pat(400));
    // This file lies in new/ and not beside main.cfg, so the "source more.cfg" line below can
    // succeed only by searching the "dir" directories.
    putText("new/more.cfg", "bank 0\n46 Tone/harp\n");
    // piano.pat exists in both directories and must come from new/, the one named last. The organ
    // is in old/ alone and is named without ".pat", so the search has to go on to the earlier
    // directory and add the extension.
    const std::string cfg = putText("main.cfg", "dir " + dir.file("old") + "\ndir " + dir.file("new") +
                                                    "\n# a comment\nbank 0\n 0 piano.pat amp=120\n16 organ\n"
                                                    "17 absent\nsource more.cfg\nbank 1\n0 organ\n");
    TimidityConfig config;
    ASSERT_TRUE(ReadTimidityConfig(cfg, config));
    // These are programs 0, 16, 17 and 46. The line "0 organ" under bank 1 neither adds an entry
    // nor replaces the path of program 0.
    ASSERT_EQ(config.programs.size(), 4u);
    EXPECT_EQ(config.programs[0].number, 0);
    EXPECT_EQ(config.programs[0].path, dir.file("new/piano.pat"));
    EXPECT_EQ(config.programs[0].amplification, 120);
    EXPECT_EQ(config.programs[1].path, dir.file("old/organ.pat"));
    // A patch that is not found keeps its entry with an empty path and gives the one warning
    // checked below, so code that uses the list has to test the path.
    EXPECT_EQ(config.programs[2].path, "");
    EXPECT_EQ(config.programs[3].number, 46);
    EXPECT_EQ(config.programs[3].path, dir.file("new/Tone/harp.pat"));
    ASSERT_EQ(config.warnings.size(), 1u);
    EXPECT_NE(config.warnings[0].find("absent"), std::string::npos);
}

TEST_F(TimidityImportTest, ALaterLineReplacesAnEarlierOneAndSourcingLoopsEnd) {
    put("a.pat", pat(1));
    put("b.pat", pat(2));
    // The file sources itself, so this test ends only if the reader cuts the recursion; the
    // warning expected below shows that it also reports the loop.
    putText("loop.cfg", "source loop.cfg\n");
    TimidityConfig config;
    // The text is parsed without a file of its own. The second argument is the directory in which
    // a, b and loop.cfg are found, as there is no "dir" line.
    ParseTimidityConfig("bank 0\n5 a\n5 b\nsource loop.cfg\n", dir.path().string(), config);
    ASSERT_EQ(config.programs.size(), 1u);
    EXPECT_EQ(config.programs[0].path, dir.file("b.pat"));
    EXPECT_FALSE(config.warnings.empty());
}

TEST_F(TimidityImportTest, ThePatchSetPlaysThePatchesAndDrumsetZeroBecomesDrumKits) {
    put("Tone/000_Grand_Piano.pat", pat(100));
    // The patch for key n holds the value n * 10, so keys 30 to 49 give 300 to 490 and a note
    // mapped to the wrong patch shows in its first frame.
    for (int n = 30; n < 50; ++n) put("Drum/" + std::to_string(n) + ".pat", pat(n * 10));
    std::string text = "dir " + dir.path().string() + "\nbank 0\n0 Tone/000_Grand_Piano\ndrumset 0\n";
    // Key 36 alone gets an amp= option; its volume is checked once the kit is read back.
    for (int n = 30; n < 50; ++n)
        text += std::to_string(n) + " Drum/" + std::to_string(n) + (n == 36 ? " amp=50\n" : "\n");
    const std::string cfg = putText("set.cfg", text);
    Settings settings = defaultSettings();
    TimidityImportResult result;
    std::string error;
    // The target has no extension and its directory "out" does not exist yet: the import makes the
    // directory and adds ".kvp".
    ASSERT_TRUE(ImportTimidity(cfg, dir.file("out/set"), settings, result, error)) << error;
    EXPECT_EQ(result.patchSetPath, dir.file("out/set.kvp"));
    EXPECT_EQ(result.programs, 1);
    // Twenty notes need two kits because sample 0 of a kit plays none of them. The first kit has
    // 16 samples, which leaves 15 for notes, and the second has the other 5 plus its own sample 0,
    // which makes the 6 counted below.
    EXPECT_EQ(result.drumKits, 2);
    EXPECT_EQ(result.drumNotes, 20);
    // The set is read back from disk into fresh settings, so the checks below cover what was
    // written and not what the import left in memory.
    Settings loaded = defaultSettings();
    ReadPatchSet(loaded, result.patchSetPath);
    // The name is made from the file name "000_Grand_Piano.pat": the leading number and the
    // extension go and the underscores become blanks.
    EXPECT_STREQ(loaded.ProgramName[0], "Grand Piano");
    EXPECT_EQ(std::string(loaded.ProgramInst[0]), dir.file("Tone/000_Grand_Piano.pat"));
    EXPECT_EQ(std::string(loaded.DrumInst[0]), dir.file("out/set-drums1.xi"));
    EXPECT_EQ(std::string(loaded.DrumInst[1]), dir.file("out/set-drums2.xi"));
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        // The calls build on each other: the file is opened, its format detected, and then the
        // headers and samples are read from whichever file is open. For the XIs written here the
        // detection gives 1.
        ASSERT_TRUE(OpenInstrumentFile(loaded.DrumInst[k]));
        ASSERT_EQ(DetectInstrumentFormat(), 1);
        InstrumentHeader ih{};
        GetInstrumentHeader(ih);
        const int count = GetSampleCount();
        EXPECT_EQ(count, k == 0 ? 16 : 6);
        for (int n = 0; n < 96; ++n) {
            const int s = ih.body.noteMap[n];
            // Notes that this kit does not play point at sample 0. Keys held by the other kit land
            // here too, so each kit is checked for its own notes alone.
            if (s == 0) continue;
            // Each note plays its own patch's values (widened to 16 bits).
            const std::vector<int> values = readSample(s);
            ASSERT_EQ(values.size(), 300u) << n;
            EXPECT_EQ(values[0], n * 10) << n;
            SampleHeader h{};
            GetSampleHeader(h, s);
            // The full XM volume is 64, and amp=50 is a percentage: 64 * 50 / 100 = 32.
            if (n == 36) { EXPECT_EQ(h.volume, 32); }
        }
        CloseInstrumentFile();
    }
}

TEST_F(TimidityImportTest, FreepatsBecomesAPatchSetWithItsProgramsAndEveryDrum) {
    struct stat st {};
    if (::stat(kFreepatsConfig, &st) != 0) GTEST_SKIP() << kFreepatsConfig << " is not installed (freepats)";
    TimidityConfig config;
    // The configuration is also read on its own, so that the import's counts can be compared with
    // the number of entries. Equal counts mean that no program or drum line was lost on the way.
    ASSERT_TRUE(ReadTimidityConfig(kFreepatsConfig, config));
    Settings settings = defaultSettings();
    TimidityImportResult result;
    std::string error;
    ASSERT_TRUE(ImportTimidity(kFreepatsConfig, dir.file("freepats.kvp"), settings, result, error)) << error;
    EXPECT_EQ(result.programs, int(config.programs.size()));
    // The equality above would also hold if the reader found next to nothing, so a lower limit is
    // checked as well.
    EXPECT_GE(result.programs, 70);
    EXPECT_EQ(result.drumNotes, int(config.drums.size()));
    EXPECT_GE(result.drumNotes, 50);
    // The program number, not the position in the list, is the index into the settings, because a
    // configuration may leave programs out.
    for (const TimidityPatch& p : config.programs)
        EXPECT_EQ(IsInstrumentFile(settings.ProgramInst[p.number]), 1) << p.name;
}

// What each kind of line gives: "soundfont" lines with their order,
// "%font" lines with bank, program, key and options, quoted names, and
// lines of other kinds left out with one warning.
TEST_F(TimidityImportTest, SoundFontAndFontLinesAreReadAndOtherLinesCounted) {
    put("fonts/gm.sf2", gmFont().bytes());
    put("fonts/my font.sf2", gmFont().bytes());
    put("piano.pat", pat(100));
    // The lines mix complete and incomplete forms. The "2 %font" line lacks its program and is
    // dropped with a warning, while "38 %font" lacks only the key, which is optional, and is kept.
    // A comment after the options is ignored, and the "opt" line is passed over without being
    // counted as unknown.
    const std::string text = "dir " + dir.file("fonts") + "\n" +
                             "soundfont gm.sf2\n"
                             "soundfont \"my font.sf2\" order=1 amp=80\n"
                             "soundfont absent.sf2\n"
                             "opt -EFreverb=0\n"
                             "frobnicate 1 2 3\n"
                             "bank 0\n"
                             "0 %font gm.sf2 0 1 amp=29 pan=0\n"
                             "1 %font \"my font.sf2\" 0 0 # a comment\n"
                             "2 %font gm.sf2 0\n"
                             "3 piano pan=left\n"
                             "drumset 0\n"
                             "36 %font gm.sf2 128 0 35 amp=206 pan=-50\n"
                             "38 %font gm.sf2 128 0\n"
                             "mystery line\n";
    TimidityConfig config;
    ParseTimidityConfig(text, dir.path().string(), config);
    // The font that is not found still has its entry, with an empty path, as a missing patch has.
    // A line without order= gets order 0.
    ASSERT_EQ(config.soundFonts.size(), 3u);
    EXPECT_EQ(config.soundFonts[0].path, dir.file("fonts/gm.sf2"));
    EXPECT_EQ(config.soundFonts[0].order, 0);
    EXPECT_EQ(config.soundFonts[1].path, dir.file("fonts/my font.sf2"));
    EXPECT_EQ(config.soundFonts[1].order, 1);
    EXPECT_EQ(config.soundFonts[2].path, "");

    // One row of what a parsed line must give. For a plain patch the bank, program and key are not
    // compared, so the zeros and the -1 in the "piano" row are mere fillers.
    struct Expected {
        int number;
        bool soundFont;
        std::string path;
        int bank, program, key, amp;
        bool hasPan;
        int pan;
    };
    // Values a line leaves out read as amp 100, key -1 and no pan. hasPan is needed beside pan
    // because "pan=0" on program 0 asks for the centre, while program 1 gives no pan and also has
    // the value 0. The word "left" reads as -100.
    const Expected programs[] = {{0, true, dir.file("fonts/gm.sf2"), 0, 1, -1, 29, true, 0},
                                 {1, true, dir.file("fonts/my font.sf2"), 0, 0, -1, 100, false, 0},
                                 {3, false, dir.file("piano.pat"), 0, 0, -1, 100, true, -100}};
    const Expected drums[] = {{36, true, dir.file("fonts/gm.sf2"), 128, 0, 35, 206, true, -50},
                              {38, true, dir.file("fonts/gm.sf2"), 128, 0, -1, 100, false, 0}};
    // Taking the rows as const auto& keeps the array type, so std::size works for both the three
    // programs and the two drums. An ASSERT that fails in here leaves the lambda and not the test,
    // so the second check still runs after a mismatch in the first.
    auto check = [](const std::vector<TimidityPatch>& got, const auto& want) {
        ASSERT_EQ(got.size(), std::size(want));
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(got[i].number);
            EXPECT_EQ(got[i].number, want[i].number);
            EXPECT_EQ(got[i].soundFont, want[i].soundFont);
            EXPECT_EQ(got[i].path, want[i].path);
            if (want[i].soundFont) {
                EXPECT_EQ(got[i].fontBank, want[i].bank);
                EXPECT_EQ(got[i].fontProgram, want[i].program);
                EXPECT_EQ(got[i].fontKey, want[i].key);
            }
            EXPECT_EQ(got[i].amplification, want[i].amp);
            EXPECT_EQ(got[i].hasPan, want[i].hasPan);
            EXPECT_EQ(got[i].pan, want[i].pan);
        }
    };
    check(config.programs, programs);
    check(config.drums, drums);
    // absent.sf2, the %font line without a program, and one line for the two unknown ones.
    ASSERT_EQ(config.warnings.size(), 3u);
    EXPECT_NE(config.warnings[0].find("absent.sf2"), std::string::npos) << config.warnings[0];
    EXPECT_NE(config.warnings[1].find("needs FILE BANK PROGRAM"), std::string::npos) << config.warnings[1];
    // Lines of unknown kinds share one warning that gives their count and quotes an example, here
    // the "frobnicate" line, so a long foreign file does not flood the list.
    EXPECT_NE(config.warnings[2].find("2 lines"), std::string::npos) << config.warnings[2];
    EXPECT_NE(config.warnings[2].find("frobnicate"), std::string::npos) << config.warnings[2];
}

// "%font" programs become XIs of their preset with amp= and pan= applied,
// "%font" drum notes take the preset's key, and an order-1 "soundfont"
// line fills the programs the lines leave free.
TEST_F(TimidityImportTest, FontLinesAndSoundFontLinesBecomeXisBesideThePatchSet) {
    put("gm.sf2", gmFont().bytes());
    const std::string cfg = putText("fonts.cfg", "soundfont gm.sf2 order=1\n"
                                                 "bank 0\n"
                                                 "5 %font gm.sf2 0 1 amp=50 pan=100\n"
                                                 "drumset 0\n"
                                                 "36 %font gm.sf2 128 0 35\n"
                                                 "40 %font gm.sf2 128 0 38 amp=50\n");
    Settings settings = defaultSettings();
    TimidityImportResult result;
    std::string error;
    ASSERT_TRUE(ImportTimidity(cfg, dir.file("out/set"), settings, result, error)) << error;
    // Program 5 from its line; 0 and 1 from the SoundFont.
    EXPECT_EQ(result.programs, 3);
    // A program from a "%font" line is named after the set and its number. One from a "soundfont"
    // line also carries the font's and the preset's name, with blanks turned into underscores.
    EXPECT_EQ(std::string(settings.ProgramInst[5]), dir.file("out/set-005.xi"));
    EXPECT_STREQ(settings.ProgramName[5], "Sine One");
    EXPECT_EQ(std::string(settings.ProgramInst[0]), dir.file("out/set-gm-000-Sine_Zero.xi"));
    EXPECT_EQ(std::string(settings.ProgramInst[1]), dir.file("out/set-gm-001-Sine_One.xi"));
    // Programs 5 and 1 come from the same preset of the same font, and program 1 has no options.
    // Its sample is therefore the measure for what amp= and pan= did to program 5.
    SampleHeader own{}, fromFont{};
    ASSERT_TRUE(OpenInstrumentFile(settings.ProgramInst[5]));
    ASSERT_EQ(DetectInstrumentFormat(), 1);
    // This header has to be read before the next file is opened, since the call reads from the
    // file that is open at the time.
    GetSampleHeader(own, 0);
    ASSERT_TRUE(OpenInstrumentFile(settings.ProgramInst[1]));
    ASSERT_EQ(DetectInstrumentFormat(), 1);
    GetSampleHeader(fromFont, 0);
    CloseInstrumentFile();
    // amp=50 halves the volume and rounds up: 64 gives (64 + 1) / 2 = 32, and 63 would give 32 as
    // well.
    EXPECT_EQ(own.volume, (fromFont.volume + 1) / 2);
    // pan=100 is hard right, the upper end of the XM panning range of 0 to 255.
    EXPECT_EQ(own.panning, 255);
    // The drumset's two notes, from keys 35 and 38 of the kit: the kick and the sine.
    ASSERT_EQ(result.drumKits, 1);
    EXPECT_EQ(result.drumNotes, 2);
    ASSERT_TRUE(OpenInstrumentFile(settings.DrumInst[0]));
    ASSERT_EQ(DetectInstrumentFormat(), 1);
    InstrumentHeader ih{};
    GetInstrumentHeader(ih);
    // The note in the kit is the number at the start of the line, not the font's key: the line for
    // 40 fetches the sound of key 38 and puts it on note 40.
    ASSERT_NE(ih.body.noteMap[36], 0);
    ASSERT_NE(ih.body.noteMap[40], 0);
    // 1600 frames identify the kick, so note 36 did take the font's key 35 and not a sound for 36,
    // which the font's kit does not have.
    EXPECT_EQ(readSample(ih.body.noteMap[36]).size(), 1600u);
    EXPECT_EQ(readSample(ih.body.noteMap[40]).size(), 4000u); // the whole sine: the kit does not loop it
}

// A preset whose keys are half a semitone apart keeps its key table through
// a "soundfont" line and a %font line alike; a GUS patch has none.
TEST_F(TimidityImportTest, ScaleTunedPresetsOfSoundFontAndFontLinesKeepTheirKeyTables) {
    Sf2Fixture f = gmFont();
    // A preset's generators are added to those of its instrument, and scale tuning is 100 cents a
    // key by default, so -50 leaves 100 - 50 = 50. Only program 1 is changed; program 0 keeps
    // whole semitones and must end up without a table.
    f.presets[1].zones[0].generators.push_back({GenScaleTuning, -50}); // program 1: 50 cents per key
    put("gm.sf2", f.bytes());
    put("patch.pat", pat(1000));
    const std::string cfg = putText("tuned.cfg", "soundfont gm.sf2\n"
                                                 "bank 0\n"
                                                 "5 %font gm.sf2 0 1\n"
                                                 "7 patch.pat\n");
    Settings settings = defaultSettings();
    for (int p = 0; p < 128; ++p) settings.ProgramHasKeyNotes[p] = 1; // a set loaded before: all replaced
    TimidityImportResult result;
    std::string error;
    ASSERT_TRUE(ImportTimidity(cfg, dir.file("out/set"), settings, result, error)) << error;
    ASSERT_EQ(std::string(settings.ProgramInst[7]), dir.file("patch.pat"));
    // Program 1 gets its table through the "soundfont" line and program 5 through the "%font"
    // line. The flags set above must be gone for all others, the GUS patch on 7 and the programs
    // without an instrument included.
    for (int p = 0; p < 128; ++p) EXPECT_EQ(bool(settings.ProgramHasKeyNotes[p]), p == 1 || p == 5) << p;
    for (int k = 0; k < 128; ++k) EXPECT_EQ(settings.ProgramKeyNotes[5][k], settings.ProgramKeyNotes[1][k]) << k;
}

TEST_F(TimidityImportTest, AnOrderZeroSoundFontComesBeforeThePatchLinesAndGivesItsDrumKit) {
    put("gm.sf2", gmFont().bytes());
    put("piano.pat", pat(100));
    // Program 0 and the drums are given by both the font and the patch lines, program 2 by a line
    // alone. That shows which side wins and that the lines still fill what the font leaves free.
    const std::string cfg = putText("sf.cfg", "soundfont gm.sf2\nbank 0\n0 piano\n2 piano\ndrumset 0\n36 piano\n");
    Settings settings = defaultSettings();
    TimidityImportResult result;
    std::string error;
    ASSERT_TRUE(ImportTimidity(cfg, dir.file("sf.kvp"), settings, result, error)) << error;
    // Programs 0 and 1 are the font's and program 2 comes from its line.
    EXPECT_EQ(result.programs, 3);
    EXPECT_EQ(std::string(settings.ProgramInst[0]), dir.file("sf-gm-000-Sine_Zero.xi"));
    EXPECT_EQ(std::string(settings.ProgramInst[2]), dir.file("piano.pat"));
    EXPECT_EQ(std::string(settings.DrumInst[0]), dir.file("sf-gm-drums1.xi"));
    // The two notes are keys 35 and 38 of the font's kit; the drumset's line for 36 adds nothing
    // to them.
    EXPECT_EQ(result.drumNotes, 2);
}

// Paths in the patch set are whole, however the configuration was named.
TEST_F(TimidityImportTest, ARelativeConfigurationGivesWholePaths) {
    put("sets/Tone/piano.pat", pat(100));
    putText("sets/rel.cfg", "bank 0\n0 Tone/piano\n");
    const fs::path before = fs::current_path();
    // The current directory belongs to the whole process. It is put back straight after the import
    // and before the first ASSERT, because a failure would otherwise leave the later tests running
    // in this temporary directory.
    fs::current_path(dir.path());
    Settings settings = defaultSettings();
    TimidityImportResult result;
    std::string error;
    const bool ok = ImportTimidity("sets/rel.cfg", "out/rel", settings, result, error);
    fs::current_path(before);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(std::string(settings.ProgramInst[0]), dir.file("sets/Tone/piano.pat"));
    EXPECT_EQ(result.patchSetPath, dir.file("out/rel.kvp"));
}

TEST_F(TimidityImportTest, AConfigurationWithoutBankZeroTakesEachProgramFromItsLowestBank) {
    put("gm.sf2", gmFont().bytes());
    // The higher bank comes first in the text, so taking the first bank instead of the lowest
    // would show. Program 0 is in both banks and comes from bank 3; program 2 is in bank 8 alone
    // and is taken from there.
    const std::string cfg = putText("gs.cfg", "bank 8\n0 %font gm.sf2 0 1\n2 %font gm.sf2 0 0\n"
                                              "bank 3\n0 %font gm.sf2 0 0\n5 missing\n");
    Settings settings = defaultSettings();
    TimidityImportResult result;
    std::string error;
    ASSERT_TRUE(ImportTimidity(cfg, dir.file("gs.kvp"), settings, result, error)) << error;
    // Program 5 has a line in bank 3, but its patch does not exist, so it is not counted.
    EXPECT_EQ(result.programs, 2);
    EXPECT_STREQ(settings.ProgramName[0], "Sine Zero"); // bank 3's, not bank 8's
    EXPECT_STREQ(settings.ProgramName[2], "Sine Zero");
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("no bank 0"), std::string::npos) << result.warnings[0];
}

TEST_F(TimidityImportTest, AConfigurationThatGivesNothingIsAnError) {
    struct Case {
        const char* what;
        std::string text;
    };
    // Nothing but the configuration is put into the directory, so none of the fonts and patches
    // named here can be found.
    const Case cases[] = {{"empty", ""},
                          {"only other banks", "bank 1\n0 %font gm.sf2 1 0\ndrumset 56\n30 piano\n"},
                          {"patches that are missing", "bank 0\n0 nothing\n1 %font absent.sf2 0 0\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cfg = putText("none.cfg", c.text);
        Settings settings = defaultSettings();
        TimidityImportResult result;
        std::string error;
        EXPECT_FALSE(ImportTimidity(cfg, dir.file("none.kvp"), settings, result, error));
        EXPECT_NE(error.find("nothing to import"), std::string::npos) << error;
        // The failure comes without a patch set being written, so no empty set is left behind.
        EXPECT_FALSE(fs::exists(dir.file("none.kvp")));
    }
}

// Many directories and patch lines: each directory is listed once, and each
// name is found in the directory named last that holds it.
TEST_F(TimidityImportTest, ManyDirectoriesFindEachPatchInTheLastThatHoldsIt) {
    std::string text;
    // Patch p is in directories p, 100 + p and 200 + p: p7, for example, is in d7, d107 and d207,
    // and is expected from d207.
    for (int d = 0; d < 300; ++d) {
        put("d" + std::to_string(d) + "/p" + std::to_string(d % 100) + ".pat", pat(d));
        text += "dir " + dir.file("d" + std::to_string(d)) + "\n";
    }
    // A directory named a second time moves to the end of the search order, ahead of the ones
    // named since its first line.
    text += "dir " + dir.file("d5") + "\nbank 0\n";
    for (int p = 0; p < 100; ++p) text += std::to_string(p) + " p" + std::to_string(p) + "\n";
    TimidityConfig config;
    ParseTimidityConfig(text, dir.path().string(), config);
    ASSERT_EQ(config.programs.size(), 100u);
    for (int p = 0; p < 100; ++p) {
        // p5 is in d5, d105 and d205; d5 was named again last.
        const int d = p == 5 ? 5 : 200 + p;
        // The lines name programs 0 to 99 in rising order and none twice, so the position in the
        // list equals the program number.
        EXPECT_EQ(config.programs[size_t(p)].path,
                  dir.file("d" + std::to_string(d) + "/p" + std::to_string(p) + ".pat"))
            << p;
    }
    EXPECT_TRUE(config.warnings.empty());
}

TEST_F(TimidityImportTest, DebiansDefaultConfigurationImportsEveryProgramAndTheDrumKit) {
    struct stat st {};
    if (::stat(kDebianConfig, &st) != 0) GTEST_SKIP() << kDebianConfig << " is not installed (timidity)";
    Settings settings = defaultSettings();
    TimidityImportResult result;
    std::string error;
    // The configuration can be installed without the SoundFont it refers to. The import then
    // fails, which says nothing about the importer, so the test is skipped and shows the reason.
    if (!ImportTimidity(kDebianConfig, dir.file("debian.kvp"), settings, result, error))
        GTEST_SKIP() << "the SoundFont it names is not installed: " << error;
    EXPECT_EQ(result.programs, 128);
    EXPECT_GE(result.drumKits, 1);
    EXPECT_GE(result.drumNotes, 47);
    for (int p = 0; p < 128; ++p) EXPECT_EQ(IsInstrumentFile(settings.ProgramInst[p]), 1) << p;
}

} // namespace
} // namespace korven::test
