// korven-convert's instrument set imports: import-sf2, import-timidity and
// the cached SoundFont behind --soundfont, run as a user runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "fixtures/InstrumentFixtures.h"
#include "fixtures/MidiWriter.h"
#include "fixtures/Sf2Writer.h"
#include "fixtures/TempDir.h"
#include "instruments/SoundFont.h"
#include "support/ModuleCheck.h"

namespace fs = std::filesystem;

namespace korven::test {
namespace {

// Builds one small SoundFont and one small song in a temporary directory, then runs the importers
// and the converter on them as separate command lines. The fixture writes both files before a test
// starts, and `run` hands the work and home directories to `runCli`, so relative arguments name
// files below the work directory. Tests judge a run by exit code, printed text and files left
// behind. Where a test converts after importing, the module is passed to the player check as well.
constexpr int kOk = 0, kUsage = 2, kAllFailed = 3;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One sample and one instrument serve three presets: programs 0 and 24 in bank 0, and a kit in
// bank 128, the SoundFont percussion bank. The kit's key range 35 to 46 covers 46 - 35 + 1 = 12
// notes, the count the import summary must print. Change a preset or the range and the expected
// figures change with it.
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
    f.presets.push_back({"Kit", 0, 128, {}, {{{{GenKeyRange, sf2Range(35, 46)}}, 0}}});
    return f;
}

class ImportCommands : public ::testing::Test {
protected:
    void SetUp() override {
        work = root.path() / "work";
        home = root.path() / "home";
        fs::create_directories(work);
        fs::create_directories(home);
        writeFile((work / "set.sf2").string(), toneAndKit().bytes());
        // The melodic note uses program 0 and the drum note is 36 on channel 10, both covered by
        // the SoundFont and by the TiMidity set, so one song serves both conversions.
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
    // The kit is counted apart from the programs: three presets give 2 programs and 1 drum kit.
    EXPECT_TRUE(contains(r.out, "set.kvp: 2 of 128 programs, 1 drum kits for 12 drum notes")) << r.out;
    EXPECT_TRUE(fs::exists(work / "imported" / "000-Tone.xi"));
    // Program numbers are padded to three digits and the space in the preset name becomes an
    // underscore.
    EXPECT_TRUE(fs::exists(work / "imported" / "024-Other_Tone.xi"));
    EXPECT_TRUE(fs::exists(work / "imported" / "drums1.xi"));

    // The range 20-30 takes in program 24 and leaves out program 0, so the count drops from 2 to
    // 1.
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
    // The ranges are wrong in two ways: 5-2 runs backwards and 128 lies past the last program,
    // 127. In the last two cases the arguments are well formed and `song.mid` exists, so the
    // failure comes from its content and gives 3 instead of 2.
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
        // Reads two arguments, so a case added to the table needs at least two.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const CliResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    }
}

TEST_F(ImportCommands, SoundfontImportsOnceIntoTheCacheAndConverts) {
    const CliResult first = run({"--no-settings", "--soundfont", "set.sf2", "song.mid"});
    ASSERT_EQ(first.exitCode, kOk) << first.err;
    EXPECT_TRUE(contains(first.err, "imported set.sf2 into " + (home / ".cache" / "korven").string())) << first.err;
    expectPlayersAcceptAsStored(readFile((work / "song.XM").string()));

    // Without this removal the module of the first run would satisfy the last check even if the
    // second run wrote nothing.
    fs::remove(work / "song.XM");
    const CliResult second = run({"--no-settings", "--soundfont", "set.sf2", "song.mid"});
    ASSERT_EQ(second.exitCode, kOk) << second.err;
    EXPECT_FALSE(contains(second.err, "imported")) << "the cached import is used again: " << second.err;
    EXPECT_TRUE(fs::exists(work / "song.XM"));
}

TEST_F(ImportCommands, ImportTimidityMapsThePatchesAndWritesTheDrumKits) {
    fs::create_directories(work / "patches");
    writeFile((work / "patches" / "tone.pat").string(), makePat({patWave16(std::vector<int>(200, 3))}, "tone"));
    // Program 1 names a patch that does not exist. The import reports it on stderr, still exits
    // with 0 and counts the one program it could map.
    writeTextFile((work / "set.cfg").string(), "dir patches\nbank 0\n0 tone\n1 missing\ndrumset 0\n36 tone\n");
    const CliResult r = run({"import-timidity", "set.cfg", "out/set.kvp"});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_TRUE(contains(r.out, "set.kvp: 1 of 128 programs, 1 drum kits for 1 drum notes")) << r.out;
    EXPECT_TRUE(contains(r.err, "missing: no such patch")) << r.err;
    // The `out` directory is not made by the test, and the kit's file name is built from the stem
    // of the patch set, `set`.
    EXPECT_TRUE(fs::exists(work / "out" / "set-drums1.xi"));
    const CliResult convert = run({"--no-settings", "--patches", "out/set.kvp", "song.mid"});
    ASSERT_EQ(convert.exitCode, kOk) << convert.err;
    expectPlayersAcceptAsStored(readFile((work / "song.XM").string()));
}

} // namespace
} // namespace korven::test
