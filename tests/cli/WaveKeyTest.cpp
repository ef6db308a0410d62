// wave2xi --key takes a note number or a note name, and the key reaches the
// XI: the sample's relative note moves down by as many semitones as the key
// moves up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "fixtures/TempDir.h"
#include "fixtures/WaveWriter.h"

using namespace korven::test;

namespace {

struct KeyCase {
    const char* key;
    const char* shown; // the note name in the report
    int semitonesAboveC4;
};

// The relative note that `info` prints for the XI's one sample.
int relativeNoteOf(const CliResult& info) {
    const std::string label = "relative note ";
    const size_t at = info.out.find(label);
    return at == std::string::npos ? 1000 : std::stoi(info.out.substr(at + label.size()));
}

class WaveKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WaveKey, NumberOrNoteNameSetsTheKey) {
    const KeyCase& c = GetParam();
    TempDir dir;
    std::vector<int16_t> samples(2000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t((int(i % 50) - 25) * 800);
    WaveWriter().format(1, 22050, 16).data16(samples).writeTo((dir.path() / "tone.wav").string());

    const CliResult c4 = runCli({"wave2xi", "tone.wav"}, dir.path());
    ASSERT_EQ(c4.exitCode, 0) << c4.err;
    EXPECT_EQ(c4.out, "tone.wav -> tone.xi (key C4)\n"); // the default key
    const int atC4 = relativeNoteOf(runCli({"info", "tone.xi"}, dir.path()));

    const CliResult r = runCli({"wave2xi", "--key", c.key, "tone.wav"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, std::string("tone.wav -> tone.xi (key ") + c.shown + ")\n");
    EXPECT_EQ(relativeNoteOf(runCli({"info", "tone.xi"}, dir.path())), atC4 - c.semitonesAboveC4);
}

INSTANTIATE_TEST_SUITE_P(Keys, WaveKey,
                         ::testing::Values(KeyCase{"57", "A4", 9}, KeyCase{"A-4", "A4", 9}, KeyCase{"C#5", "C#5", 13},
                                           KeyCase{"c-3", "C3", -12}, KeyCase{"0", "C0", -48},
                                           KeyCase{"B7", "B7", 47}));

TEST(WaveKeyRefused, ANoteOutsideTheRangeIsBadUsage) {
    TempDir dir;
    for (const char* key : {"96", "-1", "C8", "H4", "E#4", ""}) {
        const CliResult r = runCli({"wave2xi", "--key", key, "tone.wav"}, dir.path());
        EXPECT_EQ(r.exitCode, 2) << key;
        EXPECT_NE(r.err.find("--key takes a note number from 0 to 95 or a note name"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "tone.xi"));
    }
}

} // namespace
