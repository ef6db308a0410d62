// Row rendering: key offs, channel commands and tempo commands competing
// for the cells of a row.
#include <gtest/gtest.h>

#include "ConvTestSupport.h"

using namespace korven;
using namespace korven::test;

namespace {

Settings twoChannels(bool pan) {
    Settings s = convSettings();
    s.Channels = 2;
    s.Pan = pan;
    return s;
}

} // namespace

TEST(RenderRow, TempoWaitsForARowWithAFreeEffectColumn) {
    MidiWriter w(kConvDivision);
    w.track().program(1, 0).at(rowTick(5)).noteOn(1, 60, 100).noteOn(1, 64, 100);
    w.track().at(rowTick(5)).tempo(960000); // speed 3, BPM 125
    Settings s = twoChannels(true);
    s.ExactTempo = 0; // the speed and BPM commands of the search
    auto c = convert(w, s);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(5, 0), (CellValue{61, 1, 0x10 + 43, 8, 128}));
    EXPECT_EQ(c->at(5, 1), (CellValue{65, 1, 0x10 + 43, 8, 128}));
    EXPECT_EQ(c->at(6, 0), (CellValue{0, 0, 0, 15, 3}));
    EXPECT_EQ(c->at(6, 1), (CellValue{0, 0, 0, 15, 125}));
}

TEST(RenderRow, DefaultTempoWaitsBehindNotesOfTheFirstRowToo) {
    MidiWriter w = pianoSong();
    w.track(0).noteOn(1, 60, 100).noteOn(1, 64, 100);
    auto c = convert(w, twoChannels(true));
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(0, 0).effect, 8);
    EXPECT_EQ(c->at(1, 0), (CellValue{0, 0, 0, 15, 2}));
    EXPECT_EQ(c->at(1, 1), (CellValue{0, 0, 0, 15, 160}));
}

TEST(RenderRow, LaterTempoOfTheSameRowReplacesTheEarlier) {
    MidiWriter w(kConvDivision);
    w.track().program(1, 0).at(rowTick(5)).tempo(960000).tempo(1000000); // then speed 2, BPM 80
    w.track().at(rowTick(20)).noteOn(1, 60, 100);
    Settings s = twoChannels(false);
    s.ExactTempo = 0; // the exact tempo applies the row's last tempo alone
    auto c = convert(w, s);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(5, 0), (CellValue{0, 0, 0, 15, 2}));
    EXPECT_EQ(c->at(5, 1), (CellValue{0, 0, 0, 15, 80}));
    EXPECT_EQ(c->at(6, 0), CellValue{});
    EXPECT_EQ(c->at(6, 1), CellValue{});
}

TEST(RenderRow, KeyOffWaitsForACellWithoutANote) {
    // The note is struck again and released in the same row: the key off
    // cannot share the cell with the new note and lands in the next row.
    MidiWriter w = pianoSong();
    w.track(0).noteOn(1, 60, 100).at(rowTick(2)).noteOn(1, 60, 100).noteOff(1, 60);
    auto c = convert(w, twoChannels(false));
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(2, 0).note, 61);
    EXPECT_EQ(c->at(3, 0).note, kKeyOffNote);
    EXPECT_EQ(c->at(4, 0).note, 0);
}

TEST(RenderRow, CommandsQueueBehindEachOtherOneEffectPerRow) {
    // A pan and a bend asked for in the same row: the bend takes the effect
    // column, the pan the free volume column. In the note's own row the
    // volume column is taken, so the second command waits a row.
    MidiWriter w = pianoSong();
    w.track(0).noteOn(1, 60, 100).pitchWheel(1, 8192 + 2048).controller(1, 10, 16);
    Settings s = twoChannels(true);
    s.ExactTempo = 0; // its speed and BPM of row 0 would wait for a row with room for both
    auto c = convert(w, s);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(0, 0), (CellValue{61, 1, 0x10 + 43, 8, 128}));
    EXPECT_EQ(c->at(1, 0), (CellValue{0, 0, 0xC2, 1, 8}));
    EXPECT_EQ(c->at(2, 0), CellValue{});
}
