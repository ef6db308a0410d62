// MIDI files that nobody here wrote (Debian's planetblupi-music-midi,
// chuck-data and mma), converted with an instrument of one of the four
// formats for every program: every note is either placed or counted as lost,
// and both players load the module and hear it. mma's two recorded examples
// have no program change at all: their channels play program 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/E2eSupport.h"
#include "support/ModuleCheck.h"
#include "support/XmImage.h"

using namespace korven;
using namespace korven::test;

namespace {

std::vector<std::string> realMidiFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    const std::filesystem::path blupi = "/usr/share/planetblupi/music";
    if (std::filesystem::is_directory(blupi, ec))
        for (const auto& e : std::filesystem::directory_iterator(blupi, ec))
            if (e.path().extension() == ".mid") files.push_back(e.path().string());
    const std::string bach = "/usr/share/doc/chuck-data/examples/midi/bwv772.mid";
    if (std::filesystem::is_regular_file(bach, ec)) files.push_back(bach);
    for (const char* recorded :
         {"/usr/share/doc/mma/examples/midi-inc/rec1.mid", "/usr/share/doc/mma/examples/midi-inc/rec2.mid"})
        if (std::filesystem::is_regular_file(recorded, ec)) files.push_back(recorded);
    std::sort(files.begin(), files.end());
    return files;
}

std::string testName(const std::string& path) {
    std::string name = std::filesystem::path(path).stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class RealMidiFile : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(RealMidiFile, ConvertsWithEveryNoteAccountedForAndPlays) {
    TempDir dir;
    const InstrumentFiles files = writeInstrumentFiles(dir);
    Settings settings = e2eSettings(files);
    const std::string formats[4] = {files.xi, files.pat, files.smp, files.ist};
    for (int p = 0; p < 128; ++p) {
        setText(settings.ProgramInst[p], formats[p % 4]);
        settings.ModSens[p] = 2;
    }
    settings.Quantize = 2; // 1/16 keeps long songs below 256 patterns
    settings.Optimization = OptRemoveDuplicatePatterns | OptRemoveUnusedDrumSamples;
    E2eConversion c = convertMidiFile(settings, GetParam());
    ASSERT_NE(c.conversion, nullptr) << (c.messages.empty() ? "" : c.messages[0].title + ": " + c.messages[0].text);
    for (const Message& m : c.messages) EXPECT_EQ(m.title, "Conversion Note") << m.text;
    ASSERT_FALSE(c.module.empty());

    const MidiFileInfo& info = c.conversion->midiInfo();
    const ConversionStats& stats = c.conversion->stats();
    EXPECT_GT(info.notes, 0);
    EXPECT_EQ(stats.notes.full() + stats.lostTotalFull() + stats.mergedNotes.full(), info.notes.full());
    EXPECT_GT(stats.notes, 0);
    EXPECT_EQ(stats.lostNoInstrument, 0);

    const XmModuleData m = parseXm(c.module);
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.channels, -settings.Channels);
    EXPECT_EQ(m.patternCount, stats.patterns);
    EXPECT_LE(m.patternCount, m.songLength);
    EXPECT_EQ(m.instrumentCount, stats.instruments);
    EXPECT_EQ(m.samplesWithData(), stats.samples);
    int placed = 0;
    for (int order = 0; order < m.songLength; ++order)
        for (const XmCell& cell : m.patterns[size_t(m.order[size_t(order)])].cells)
            placed += cell.note >= 1 && cell.note <= 96;
    // A note struck twice within one row, or cut by a channel-mode message in
    // its own row, is counted but shares its cell: close to, never above, the count.
    EXPECT_LE(placed, stats.notes);
    EXPECT_GT(placed, stats.notes * 9 / 10);
    expectPlayersAcceptAsStored(c.module);

    const OpenmptLoad load = loadWithOpenmpt(c.module);
    ASSERT_TRUE(load.module);
    EXPECT_GT(load.module->get_duration_seconds(), 1.0);
    const std::vector<float> audio = renderMono(*load.module, 10.0);
    EXPECT_GT(rms(audio, 0, audio.size()), 0.001);
}

INSTANTIATE_TEST_SUITE_P(Debian, RealMidiFile, ::testing::ValuesIn(realMidiFiles()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return testName(p.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealMidiFile);

TEST(RealMidiFiles, AreInstalled) {
    if (realMidiFiles().empty())
        GTEST_SKIP() << "planetblupi-music-midi, chuck-data and mma are not installed: the real MIDI cases did not run";
    SUCCEED();
}
