// Real MIDI files from a Debian package (planetblupi-music), when installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "MidiFileTestSupport.h"
#include "platform/BinaryFile.h"

using namespace korven;
using namespace korven::test;

namespace {

const char* kMusicDir = "/usr/share/planetblupi/music";

// With the error_code overload a missing directory gives an empty range instead of an exception,
// so the tests below can skip. Directory order is unspecified; sorting keeps the order of the
// cases stable.
std::vector<std::filesystem::path> installedMidiFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(kMusicDir, ec))
        if (entry.path().extension() == ".mid") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// Each file goes through both readers, the full load and the track list, and their track counts
// must agree. The thresholds are loose because the music itself is not fixed by this test.
TEST(MidiRealFiles, EveryInstalledFileLoadsAndListsItsTracks) {
    auto files = installedMidiFiles();
    if (files.empty()) GTEST_SKIP() << "no MIDI files in " << kMusicDir << " (install planetblupi-music)";
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        EXPECT_TRUE(IsConvertibleMidiFile(path.string()));
        Settings s = keepEverything();
        setText(s.MidiFile, path.string());
        MIDIfile midi(s);
        ASSERT_EQ(midi.Load(), 1) << MidiErrorText();
        EXPECT_GE(midi.info.tracks, 1);
        EXPECT_GT(midi.info.notes, 0);
        EXPECT_GT(midi.info.channels, 0);
        EXPECT_GE(midi.blockCount, 1);
        EXPECT_FALSE(midi.events().empty());

        ASSERT_EQ(OpenTrackList(path.string()), 1);
        // A name takes at most 29 characters and the terminating zero.
        char buffer[30];
        int names = 0;
        while (NextTrackName(buffer)) ++names;
        // The end code matters as much as the count: NextTrackName() also returns 0 on a damaged
        // file.
        EXPECT_EQ(MidiError, MidiErrAllTracksRead);
        EXPECT_EQ(names, midi.info.tracks);

        // Every event of the store is reachable once through the row lists.
        EXPECT_EQ(storedEvents(midi).size(), midi.events().size());
    }
}

// Each step of `q` doubles the ticks per block, so the count can fall or stay but not grow. It
// stays equal for a file that already fits one block.
TEST(MidiRealFiles, CoarserGridsNeverNeedMoreBlocks) {
    auto files = installedMidiFiles();
    if (files.empty()) GTEST_SKIP() << "no MIDI files in " << kMusicDir << " (install planetblupi-music)";
    for (const auto& path : files) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(readWholeFile(path.string(), bytes));
        // The largest 16-bit value lets the first grid pass whatever its count is.
        uint16_t previous = 0xFFFF;
        for (int16_t q : {int16_t(0), int16_t(1), int16_t(2)}) {
            Settings s = keepEverything();
            s.Quantize = q;
            auto loaded = loadBytes(bytes, s);
            ASSERT_EQ(loaded->result, 1) << path << ": " << MidiErrorText();
            EXPECT_LE(loaded->file->blockCount, previous) << path;
            previous = loaded->file->blockCount;
        }
    }
}
