// Songs at the edges of what a module holds, converted whole: notes above
// B-7 (FitRange), more than 255 blocks (LongPatterns) and a bend wider than
// one effect parameter (LimitBends), each read back from the module and
// loaded by both players; and the Part's rule with each setting off.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/E2eSupport.h"
#include "support/ModuleCheck.h"
#include "support/XmImage.h"

using namespace korven;
using namespace korven::test;

namespace {

class SongLimits : public E2eTest {};

// The note a cell plays, in MIDI numbers: the cell's note moved by the
// relative note of the sample its instrument maps it to, against that
// sample's tuning in the instrument file (0 when the module keeps it).
int soundingNote(const XmModuleData& m, const XmCell& cell, const std::map<int, int>& fileRelative) {
    const XmInstrumentData& ins = m.instruments[size_t(cell.instrument - 1)];
    const int sample = ins.noteMap[size_t(cell.note - 1)];
    const int relative = ins.samples[size_t(sample)].relativeNote;
    const auto it = fileRelative.find(cell.instrument);
    return cell.note - 1 + relative - (it == fileRelative.end() ? 0 : it->second);
}

// A melody on the piano that climbs from C4 to G10, the top of MIDI, and a
// low bass: the piano's notes span 67 semitones, all above the bass's
// instrument.
SongFixture highSong() {
    SongFixture song;
    MidiTrackWriter& t = song.midi.track();
    t.program(1, kPianoProgram);
    uint32_t tick = 0;
    for (int note = 60; note <= 127; note += 3, tick += 48) {
        t.at(tick).noteOn(1, note, 100).at(tick + 40).noteOff(1, note);
        song.placed.push_back({tick / 6, note, kPianoProgram});
    }
    song.midi.track().program(2, kBassProgram).noteOn(2, 28, 100).at(tick).noteOff(2, 28);
    song.lastTick = tick;
    return song;
}

} // namespace

TEST_F(SongLimits, NotesAboveB7PlayAtTheirPitchOnAnInstrumentMovedByOctaves) {
    const SongFixture song = highSong();
    settings.FitRange = 0;
    const E2eConversion off = convert(song);
    ASSERT_NE(off.conversion, nullptr);
    const XmModuleData before = parseXm(off.module);
    ASSERT_TRUE(before.ok) << before.error;
    EXPECT_EQ(off.conversion->stats().lostRange.full(), 11u) << "96, 99, ... 126";

    settings.FitRange = 1;
    const E2eConversion on = convert(song);
    ASSERT_NE(on.conversion, nullptr);
    expectPlayersAcceptAsStored(on.module);
    EXPECT_EQ(on.conversion->stats().lostRange.full(), 0u);
    const XmModuleData m = parseXm(on.module);
    ASSERT_TRUE(m.ok) << m.error;
    // The piano is moved by three octaves (notes 60..126 fit 36..131 less
    // 36); the bass is not moved. Relative notes as the module without FitRange has them.
    std::map<int, int> fileRelative;
    for (int n = 1; n <= int(before.instruments.size()); ++n)
        fileRelative[n] = before.instruments[size_t(n - 1)].samples[0].relativeNote;
    EXPECT_EQ(m.instruments[0].samples[0].relativeNote - fileRelative[1], 36);
    EXPECT_EQ(m.instruments[1].samples[0].relativeNote - fileRelative[2], 0);
    size_t found = 0;
    for (const SongFixture::Placed& p : song.placed) {
        const XmCell& cell = m.patterns[size_t(m.order[p.row / 64])].cell(int(p.row % 64), 0, m.channels);
        ASSERT_GT(cell.note, 0) << "row " << p.row;
        ASSERT_LE(cell.note, 96) << "row " << p.row;
        EXPECT_EQ(soundingNote(m, cell, fileRelative), p.note) << "row " << p.row;
        ++found;
    }
    EXPECT_EQ(found, 23u);
}

// A song of 300 blocks at 1/64: joined two by two into 150 patterns of 128
// rows, every note in its row, where the Part refuses it at 1/64 and
// converts it at 1/32.
TEST_F(SongLimits, ASongOf300BlocksStaysOnTheFinestGridInPatternsOf128Rows) {
    const SongFixture song = makeSteadySong(500000, 300);
    settings.LongPatterns = 0;
    const E2eConversion off = convert(song);
    ASSERT_NE(off.conversion, nullptr);
    EXPECT_EQ(off.conversion->grid().rowsPerWholeNote(), 32u);

    settings.LongPatterns = 1;
    const E2eConversion on = convert(song);
    ASSERT_NE(on.conversion, nullptr) << (on.messages.empty() ? "" : on.messages[0].text);
    EXPECT_TRUE(on.messages.empty()) << on.messages[0].text;
    EXPECT_EQ(on.conversion->grid().rowsPerWholeNote(), 64u);
    expectPlayersAcceptAsStored(on.module);
    const XmModuleData m = parseXm(on.module);
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.songLength, 150);
    for (int order = 0; order < m.songLength; ++order)
        EXPECT_EQ(m.patterns[size_t(m.order[size_t(order)])].rows, 128) << order;
    for (const SongFixture::Placed& p : song.placed) {
        const XmPatternData& pattern = m.patterns[size_t(m.order[p.row / 128])];
        bool heard = false;
        for (int e = 0; e < m.channels; ++e) heard |= pattern.cell(int(p.row % 128), e, m.channels).note == p.note + 1;
        EXPECT_TRUE(heard) << "row " << p.row;
    }
}

// 1025 blocks do not fit even in patterns of 256 rows: refused at 1/64, the
// song converts at 1/32 in patterns of 192 rows.
TEST_F(SongLimits, ASongBeyond1024BlocksStepsToACoarserGrid) {
    const SongFixture song = makeSteadySong(500000, 1025);
    const E2eConversion c = convert(song);
    ASSERT_NE(c.conversion, nullptr) << (c.messages.empty() ? "" : c.messages[0].text);
    EXPECT_EQ(c.conversion->grid().rowsPerWholeNote(), 32u);
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_EQ(c.messages[0].text, "At 1/64 over 256 patterns are required.\nThe file was converted at 1/32.");
    const XmModuleData m = parseXm(c.module);
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.songLength, 171); // 513 blocks, three to a pattern
    EXPECT_EQ(m.patterns[size_t(m.order[0])].rows, 192);
    expectPlayersAcceptAsStored(c.module);
}

// A bend range of 29 semitones and a dive to the bottom of the wheel: the
// Part refuses the song; LimitBends slides at the largest step instead and
// counts the bends it limited.
TEST_F(SongLimits, ABendOf29SemitonesSlidesAtTheLargestStep) {
    SongFixture song;
    MidiTrackWriter& t = song.midi.track();
    t.program(1, kPianoProgram).bendRange(1, 29).noteOn(1, 72, 100);
    for (int i = 1; i <= 16; ++i) t.at(uint32_t(i) * 6).pitchWheel(1, 8192 - 512 * i);
    t.at(192).noteOn(1, 74, 100).at(288).pitchWheel(1, 8192).at(384).noteOff(1, 72).noteOff(1, 74);
    song.lastTick = 384;

    settings.LimitBends = 0;
    const E2eConversion off = convert(song);
    EXPECT_EQ(off.conversion, nullptr);
    ASSERT_FALSE(off.messages.empty());
    EXPECT_NE(off.messages.back().text.find("A pitch bend is out of range on channel 1."), std::string::npos);

    settings.LimitBends = 1;
    const E2eConversion on = convert(song);
    ASSERT_NE(on.conversion, nullptr) << (on.messages.empty() ? "" : on.messages.back().text);
    expectPlayersAcceptAsStored(on.module);
    EXPECT_GT(on.conversion->stats().bendsLimited.full(), 0u);
    // The dive: portamento down, never beyond one parameter, on the note's channel.
    const XmModuleData m = parseXm(on.module);
    ASSERT_TRUE(m.ok) << m.error;
    int down = 0;
    for (const XmCell& cell : m.patterns[size_t(m.order[0])].cells)
        if (cell.effect == 2) down += cell.parameter;
    EXPECT_GT(down, 255) << "the bend reaches beyond one step";
}
