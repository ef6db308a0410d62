// Conversion of real MIDI files from Debian packages, when installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ConvTestSupport.h"
#include "engine/driver/ConversionErrorText.h"

using namespace korven;
using namespace korven::test;

namespace {

// Converts whatever real songs are found on the machine and checks totals and cell ranges rather
// than exact output. Each song is loaded, its channels are counted, and only then is it converted,
// after which the statistics, order list and cells are compared. A missing directory leaves the
// iterator at its end instead of throwing, so an empty list leads to a skipped test.
std::vector<std::string> installedSongs() {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/planetblupi/music", ec)) {
        if (entry.path().extension() == ".mid") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    const char* bach = "/usr/share/doc/chuck-data/examples/midi/bwv772.mid";
    if (std::filesystem::exists(bach, ec)) files.push_back(bach);
    return files;
}

// XM volume column: 0 is empty, 0x10 to 0x50 set volume 0 to 64, 0xB0 is vibrato with depth 0, and
// 0xC0 to 0xCF set panning.
bool validVolumeColumn(uint8_t v) {
    return v == 0 || (v >= 0x10 && v <= 0x50) || v == 0xB0 || (v >= 0xC0 && v <= 0xCF);
}

// A failed ASSERT returns from this helper only, so the first bad cell ends the scan but the
// caller goes on to the next song.
void expectValidCells(const ConvXM& conv) {
    const std::set<int> effects = {FxNone, FxPortamentoUp, FxPortamentoDown, FxVibrato, FxSetPanning, FxSetSpeedOrBpm};
    for (const Pattern& p : conv.patterns()) {
        for (const PatternCell& c : p.cells()) {
            ASSERT_LE(c.note, kKeyOffNote);
            ASSERT_LE(c.instrument, conv.stats().instruments);
            ASSERT_TRUE(validVolumeColumn(c.volume)) << int(c.volume);
            ASSERT_TRUE(effects.count(c.effect)) << int(c.effect);
            if (c.effect == FxNone) {
                ASSERT_EQ(c.hasParameter, 0);
            }
        }
    }
}

} // namespace

TEST(ConvRealFiles, EverySongConvertsAndAccountsForEveryNote) {
    const auto files = installedSongs();
    if (files.empty()) GTEST_SKIP() << "no MIDI files installed (planetblupi-music, chuck-data)";
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        Settings s = convSettings();
        // Zero selects the automatic channel count, so CountChannels has to run before Convert.
        s.Channels = 0;
        s.Optimization = OptRemoveDuplicatePatterns;
        // Four rows per quarter note, so a block of 64 rows spans 16 quarters.
        s.Quantize = 2;
        s.Hold = 1;
        setText(s.MidiFile, path);
        auto c = std::make_unique<Conversion>();
        c->settings = s;
        c->midi = std::make_unique<MIDIfile>(c->settings);
        ASSERT_EQ(c->midi->Load(), 1) << MidiErrorText();
        ASSERT_LE(c->midi->blockCount, 255);
        ConvXM conv(*c->midi, c->settings);
        // Replaces the instrument check, as the program files named in the settings need not
        // exist.
        conv.setInstrumentCheck([](ConvXM&) { return 1; });
        int n = conv.CountChannels();
        ASSERT_GE(n, 2) << ConversionErrorText();
        EXPECT_EQ(n % 2, 0);
        ASSERT_EQ(conv.Convert(), 1) << ConversionErrorText();

        const ConversionStats& st = conv.stats();
        EXPECT_GT(st.notes, 0);
        EXPECT_EQ(st.notes.full() + st.lostTotalFull() + st.mergedNotes.full(), c->midi->info.notes.full())
            << "each note-on is placed, counted as lost or merged into the same note in its row";
        EXPECT_EQ(st.lostNoChannel, 0) << "the automatic count gives every note a channel";
        EXPECT_EQ(st.songLength, c->midi->blockCount);
        // Equal blocks may share a pattern: three blocks with two alike need only two patterns,
        // and order entries 0 or 1.
        EXPECT_LE(st.patterns, st.songLength);
        EXPECT_EQ(conv.patterns().size(), st.patterns);
        for (int i = 0; i < st.songLength; ++i) EXPECT_LT(conv.header().order[i], st.patterns);
        expectValidCells(conv);
    }
}
