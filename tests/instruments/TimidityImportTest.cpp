// The TiMidity++ configuration reader and import: how "dir" and "source"
// lines find patches, what the patch set maps, the drum kits built from
// drumset 0's patches, and freepats when it is installed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "InstrumentFileTestHelpers.h"
#include "instruments/InstrumentFile.h"
#include "instruments/TimidityConfig.h"
#include "instruments/TimidityImport.h"
#include "settings/PatchSetFile.h"

namespace fs = std::filesystem;

namespace korven::test {
namespace {

constexpr const char* kFreepatsConfig = "/etc/timidity/freepats.cfg";

// Holds one value 300 times over, so a single sample read back tells which patch it came from.
std::vector<uint8_t> pat(int value) { return makePat({patWave16(std::vector<int>(300, value))}, "patch"); }

// Builds patches and configurations in a temporary directory. The instrument file functions share
// one open file, which no call names after OpenInstrumentFile, so it has to be closed between
// tests.
class TimidityImportTest : public ::testing::Test {
protected:
    // Runs even when a failed ASSERT leaves the test early, before its own close, and runs before
    // dir is destroyed.
    void TearDown() override { CloseInstrumentFile(); }
    // Creates the missing parent directories first, since the path may contain some, and returns
    // the full path for use in expectations.
    std::string put(const std::string& relative, const std::vector<uint8_t>& bytes) {
        fs::create_directories(fs::path(dir.file(relative)).parent_path());
        writeFile(dir.file(relative), bytes);
        return dir.file(relative);
    }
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
    // Lies in "new" and not beside main.cfg, so sourcing it by its bare name works only if source
    // lines search the dir directories too.
    putText("new/more.cfg", "bank 0\n46 Tone/harp\n");
    // The piano exists in both directories and must come from "new", which is named last. The
    // organ exists only in "old" and is named without its extension.
    const std::string cfg = putText("main.cfg", "dir " + dir.file("old") + "\ndir " + dir.file("new") +
                                                    "\n# a comment\nbank 0\n 0 piano.pat amp=120\n16 organ\n"
                                                    "17 absent\nsource more.cfg\nbank 1\n0 organ\n");
    TimidityConfig config;
    ASSERT_TRUE(ReadTimidityConfig(cfg, config));
    // Programs 0, 16, 17 and 46. The organ in bank 1 neither adds an entry nor replaces the piano
    // at program 0.
    ASSERT_EQ(config.programs.size(), 4u);
    EXPECT_EQ(config.programs[0].number, 0);
    EXPECT_EQ(config.programs[0].path, dir.file("new/piano.pat"));
    EXPECT_EQ(config.programs[0].amplification, 120);
    EXPECT_EQ(config.programs[1].path, dir.file("old/organ.pat"));
    // A patch that can't be found keeps its entry, with an empty path and a warning that names it.
    EXPECT_EQ(config.programs[2].path, "");
    EXPECT_EQ(config.programs[3].number, 46);
    EXPECT_EQ(config.programs[3].path, dir.file("new/Tone/harp.pat"));
    ASSERT_EQ(config.warnings.size(), 1u);
    EXPECT_NE(config.warnings[0].find("absent"), std::string::npos);
}

TEST_F(TimidityImportTest, ALaterLineReplacesAnEarlierOneAndSourcingLoopsEnd) {
    put("a.pat", pat(1));
    put("b.pat", pat(2));
    // The file sources itself, so the test can finish only if the reader stops the recursion.
    putText("loop.cfg", "source loop.cfg\n");
    TimidityConfig config;
    // The text comes from memory, so the directory passed along is where a, b and loop.cfg are
    // looked up.
    ParseTimidityConfig("bank 0\n5 a\n5 b\nsource loop.cfg\n", dir.path().string(), config);
    ASSERT_EQ(config.programs.size(), 1u);
    EXPECT_EQ(config.programs[0].path, dir.file("b.pat"));
    EXPECT_FALSE(config.warnings.empty());
}

TEST_F(TimidityImportTest, ThePatchSetPlaysThePatchesAndDrumsetZeroBecomesDrumKits) {
    put("Tone/000_Grand_Piano.pat", pat(100));
    // Note n holds the value n * 10, so 300 to 490, which ties every drum sample to its note.
    for (int n = 30; n < 50; ++n) put("Drum/" + std::to_string(n) + ".pat", pat(n * 10));
    std::string text = "dir " + dir.path().string() + "\nbank 0\n0 Tone/000_Grand_Piano\ndrumset 0\n";
    for (int n = 30; n < 50; ++n)
        text += std::to_string(n) + " Drum/" + std::to_string(n) + (n == 36 ? " amp=50\n" : "\n");
    const std::string cfg = putText("set.cfg", text);
    Settings settings = defaultSettings();
    TimidityImportResult result;
    std::string error;
    ASSERT_TRUE(ImportTimidity(cfg, dir.file("out/set"), settings, result, error)) << error;
    EXPECT_EQ(result.patchSetPath, dir.file("out/set.kvp"));
    EXPECT_EQ(result.programs, 1);
    // Twenty notes need two kits: the first holds 15 patches and the second 5. Each kit also has a
    // sample 0 that belongs to no patch, which gives the counts 16 and 6 below.
    EXPECT_EQ(result.drumKits, 2);
    EXPECT_EQ(result.drumNotes, 20);
    // Starts from the defaults again, so the values checked next come from the written file and
    // not from the settings the import was given.
    Settings loaded = defaultSettings();
    ReadPatchSet(loaded, result.patchSetPath);
    // The leading number is dropped from the patch's file name and its underscores become spaces.
    EXPECT_STREQ(loaded.ProgramName[0], "Grand Piano");
    EXPECT_EQ(std::string(loaded.ProgramInst[0]), dir.file("Tone/000_Grand_Piano.pat"));
    EXPECT_EQ(std::string(loaded.DrumInst[0]), dir.file("out/set-drums1.xi"));
    EXPECT_EQ(std::string(loaded.DrumInst[1]), dir.file("out/set-drums2.xi"));
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(OpenInstrumentFile(loaded.DrumInst[k]));
        ASSERT_EQ(DetectInstrumentFormat(), 1);
        InstrumentHeader ih{};
        GetInstrumentHeader(ih);
        const int count = GetSampleCount();
        EXPECT_EQ(count, k == 0 ? 16 : 6);
        for (int n = 0; n < 96; ++n) {
            const int s = ih.body.noteMap[n];
            // Sample 0 stands for the notes this kit doesn't play.
            if (s == 0) continue;
            // Each note plays its own patch's values (widened to 16 bits).
            const std::vector<int> values = readSample(s);
            ASSERT_EQ(values.size(), 300u) << n;
            EXPECT_EQ(values[0], n * 10) << n;
            SampleHeader h{};
            GetSampleHeader(h, s);
            // amp=50 halves the full sample volume of 64.
            if (n == 36) { EXPECT_EQ(h.volume, 32); }
        }
        CloseInstrumentFile();
    }
}

TEST_F(TimidityImportTest, FreepatsBecomesAPatchSetWithItsProgramsAndEveryDrum) {
    struct stat st {};
    if (::stat(kFreepatsConfig, &st) != 0) GTEST_SKIP() << kFreepatsConfig << " is not installed (freepats)";
    TimidityConfig config;
    ASSERT_TRUE(ReadTimidityConfig(kFreepatsConfig, config));
    Settings settings = defaultSettings();
    TimidityImportResult result;
    std::string error;
    // The target already ends in .kvp here, while the test above passes a bare name and gets the
    // extension added.
    ASSERT_TRUE(ImportTimidity(kFreepatsConfig, dir.file("freepats.kvp"), settings, result, error)) << error;
    EXPECT_EQ(result.programs, int(config.programs.size()));
    // The lower bounds matter because the comparison with config would also hold if both sides had
    // found nothing.
    EXPECT_GE(result.programs, 70);
    EXPECT_EQ(result.drumNotes, int(config.drums.size()));
    EXPECT_GE(result.drumNotes, 50);
    // Looks at the settings passed to the import, which fills them in directly as well as writing
    // the patch set.
    for (const TimidityPatch& p : config.programs)
        EXPECT_EQ(IsInstrumentFile(settings.ProgramInst[p.number]), 1) << p.name;
}

} // namespace
} // namespace korven::test
