// What the reader keeps of each message: filters, counts, thinning,
// registered parameters, running status and skipped data.
#include <gtest/gtest.h>

#include <functional>

#include "MidiFileTestSupport.h"

using namespace korven;
using namespace korven::test;

// Events come out by time across the tracks, and in track order where the time is equal. The
// second track's events at tick 0 therefore stand before the first track's note off at row 4,
// which is 24 ticks of 6 per row.
TEST(MidiEvents, StoresChannelMessagesInTrackOrder) {
    MidiWriter midi(96);
    midi.track().noteOn(1, 60, 100).program(16, 5).wait(24).noteOff(1, 60, 64);
    // The 14-bit wheel value is split into two 7-bit halves, low first: 0x1234 gives 0x34 and
    // 0x24.
    midi.track().pitchWheel(3, 0x1234).controller(3, 121, 0);
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1) << MidiErrorText();
    const std::vector<StoredEvent> expected = {
        {0, 0, KindNoteOn, 1, 60, 100},
        {0, 0, KindProgram, 16, 5, 0},
        {0, 0, KindPitchWheel, 3, 0x34, 0x24},
        {0, 0, KindController, 3, 121, 0},
        {0, 4, KindNoteOff, 1, 60, 64},
    };
    EXPECT_EQ(loaded->events(), expected);
    // Bit n stands for channel n + 1, so channels 1, 16 and 3 set bits 0, 15 and 2.
    EXPECT_EQ(loaded->file->channelMask(), (1u << 0) | (1u << 15) | (1u << 2));
    EXPECT_EQ(loaded->file->info.channels, 3);
    // The note off adds nothing to the count of notes.
    EXPECT_EQ(loaded->file->info.notes, 1);
    EXPECT_EQ(loaded->file->info.tracks, 2);
    EXPECT_EQ(loaded->file->info.format, 1);
}

TEST(MidiEvents, ControllerFiltersAndCounts) {
    // Each controller is paired with its switch in the settings and its counter in the file info.
    // Pointers to members let one loop set and read them for every row of the table.
    struct Case {
        int controller;
        int16_t Settings::*option; // nullptr: no option
        Counter16 MidiFileInfo::*counter;
        bool keptByDefault;
    };
    const Case cases[] = {
        {1, &Settings::Modulation, &MidiFileInfo::modulation, true},
        {7, &Settings::Volume, &MidiFileInfo::volume, true},
        {10, &Settings::Pan, &MidiFileInfo::pan, true},
        {11, &Settings::Expression, &MidiFileInfo::expression, true},
        {64, &Settings::Hold, &MidiFileInfo::hold, true},
        {120, nullptr, nullptr, true},
        {121, nullptr, nullptr, true},
        {123, nullptr, nullptr, true},
        {0, nullptr, nullptr, false},
        {91, nullptr, nullptr, false},
        {122, nullptr, nullptr, false},
        {101, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        for (int16_t on : {int16_t(1), int16_t(0)}) {
            // Without an option there is nothing to switch off, so the second round would repeat
            // the first.
            if (!c.option && on == 0) continue;
            MidiWriter midi(96);
            // The two events lie 96 ticks, 16 rows, apart, so thinning cannot merge them. The
            // value 200 tells limiting from masking: limited it is 127, while its low seven bits
            // would give 72.
            midi.track().controller(5, c.controller, 200).wait(96).controller(5, c.controller, 3);
            Settings s = keepEverything();
            if (c.option) s.*c.option = on;
            auto loaded = load(midi, s);
            ASSERT_EQ(loaded->result, 1);
            bool kept = c.keptByDefault && on;
            SCOPED_TRACE("controller " + std::to_string(c.controller) + (on ? " on" : " off"));
            // Fatal, because the next check reads the first event.
            ASSERT_EQ(loaded->events().size(), kept ? 2u : 0u);
            if (kept) {
                EXPECT_EQ(loaded->events()[0].data2, 127) << "values are limited to 127";
            }
            if (c.counter) {
                EXPECT_EQ(loaded->file->info.*c.counter, kept ? 2 : 0);
            }
            // A channel whose events were all dropped does not appear in the mask; channel 5 is
            // bit 4.
            EXPECT_EQ(loaded->file->channelMask(), kept ? 1u << 4 : 0u);
        }
    }
}

// A note on with velocity 0 stays a note on in the stored events and is not turned into a note
// off.
TEST(MidiEvents, PitchWheelNeedsItsOption) {
    MidiWriter midi(96);
    midi.track().pitchWheel(1, 100).noteOn(1, 60, 0);
    Settings s = keepEverything();
    s.Pitch = 0;
    auto loaded = load(midi, s);
    ASSERT_EQ(loaded->result, 1);
    ASSERT_EQ(loaded->events().size(), 1u);
    EXPECT_EQ(loaded->events()[0].kind, KindNoteOn);
    EXPECT_EQ(loaded->file->info.pitch, 0);
    EXPECT_EQ(loaded->file->info.notes, 0) << "velocity 0 is stored but not counted";
}

// Poly pressure has two data bytes and channel pressure one. The reader must step over exactly
// that many, or the note behind them would be misread. Channel 2 sends nothing else and so stays
// out of the mask.
TEST(MidiEvents, PressureMessagesAreDropped) {
    MidiWriter midi(96);
    midi.track().polyPressure(2, 60, 10).channelPressure(2, 20).noteOn(1, 61, 1);
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1);
    ASSERT_EQ(loaded->events().size(), 1u);
    EXPECT_EQ(loaded->events()[0].channel, 1);
    EXPECT_EQ(loaded->file->channelMask(), 1u);
}

TEST(MidiEvents, SwitchedOffChannelsLeaveNoTrace) {
    MidiWriter midi(96);
    midi.track().noteOn(4, 60, 100).controller(4, 10, 5).pitchWheel(4, 0).noteOn(5, 60, 100);
    Settings s = keepEverything();
    // ChanOff counts from 0, so index 3 is channel 4.
    s.ChanOff[3] = 1;
    auto loaded = load(midi, s);
    ASSERT_EQ(loaded->result, 1);
    ASSERT_EQ(loaded->events().size(), 1u);
    EXPECT_EQ(loaded->events()[0].channel, 5);
    EXPECT_EQ(loaded->file->info.notes, 1);
    EXPECT_EQ(loaded->file->info.pan, 0);
    EXPECT_EQ(loaded->file->info.pitch, 0);
    EXPECT_EQ(loaded->file->channelMask(), 1u << 4);
}

// The file info counts the events read, not those stored, so its numbers can exceed the length of
// the event list: here 3 against 1.
TEST(MidiThinning, KeepsOneEventPerRowWithTheLaterValue) {
    MidiWriter midi(96); // a row is 6 ticks at 1/64; ticks 0 to 2 round to row 0
    midi.track().controller(1, 10, 10).wait(1).controller(1, 10, 20).wait(1).controller(1, 10, 30);
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1);
    ASSERT_EQ(loaded->events().size(), 1u);
    EXPECT_EQ(loaded->events()[0], (StoredEvent{0, 0, KindController, 1, 10, 30}));
    EXPECT_EQ(loaded->file->info.pan, 3) << "every pan event is counted";
}

// Controllers 1, 10 and 64 are thinned, while 7, 11 and 121 keep both events of a row. In either
// case the last stored event has the later value, 2.
TEST(MidiThinning, AppliesToModulationHoldAndPitchOnly) {
    struct Case { int controller; size_t stored; };
    const Case cases[] = {{1, 1}, {10, 1}, {64, 1}, {7, 2}, {11, 2}, {121, 2}};
    for (const Case& c : cases) {
        MidiWriter midi(96);
        midi.track().controller(2, c.controller, 1).controller(2, c.controller, 2);
        auto loaded = load(midi);
        ASSERT_EQ(loaded->result, 1);
        EXPECT_EQ(loaded->events().size(), c.stored) << "controller " << c.controller;
        EXPECT_EQ(loaded->events().back().data2, 2);
    }
}

// Merging replaces the high byte alone. The wheel values sent are 22 * 128 + 11 = 2827 and 44 *
// 128 + 33 = 5665; the one kept is 44 * 128 + 11 = 5643, which differs from the later value just
// in its low bits.
TEST(MidiThinning, PitchWheelKeepsTheFirstLowBitsAndTheSecondHighBits) {
    MidiWriter midi(96);
    midi.track().pitchWheel(1, 11, 22).pitchWheel(1, 33, 44);
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1);
    ASSERT_EQ(loaded->events().size(), 1u);
    EXPECT_EQ(loaded->events()[0], (StoredEvent{0, 0, KindPitchWheel, 1, 11, 44}));
    EXPECT_EQ(loaded->file->info.pitch, 2);
}

// Of the same controller on one row, channel and track only the last value
// is kept, where the first stood; what lies on another row, channel or track
// stays, and events of other kinds in between do not split the row.
TEST(MidiThinning, KeepsTheLastValuePerRowChannelAndTrack) {
    struct Case {
        const char* what;
        // A function rather than a list of events, so that each case can lay out its own tracks
        // and waits.
        std::function<void(MidiWriter&)> song;
        std::vector<StoredEvent> expected;
    };
    const Case cases[] = {
        {"other rows, channels and tracks",
         [](MidiWriter& midi) {
             // 64 rows apart (a whole block), nothing in between: same row number, other block.
             midi.track().controller(1, 10, 1).wait(384).controller(1, 10, 2);
             // Same row, other channel.
             midi.track().controller(2, 10, 3).controller(3, 10, 4);
             // Same row and channel as the first track's first event, but another track.
             midi.track().controller(1, 10, 5);
         },
         {
             {0, 0, KindController, 1, 10, 1},
             {0, 0, KindController, 2, 10, 3},
             {0, 0, KindController, 3, 10, 4},
             {0, 0, KindController, 1, 10, 5},
             {1, 0, KindController, 1, 10, 2},
         }},
        {"an event in between",
         [](MidiWriter& midi) {
             // All four events lie at tick 0. The value 2 moves into the place of the first pan
             // event, so it now stands before the note although it was sent after it.
             midi.track().controller(1, 10, 1).noteOn(1, 60, 1).controller(1, 64, 127).controller(1, 10, 2);
         },
         {
             {0, 0, KindController, 1, 10, 2},
             {0, 0, KindNoteOn, 1, 60, 1},
             {0, 0, KindController, 1, 64, 127},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MidiWriter midi(96);
        c.song(midi);
        auto loaded = load(midi);
        ASSERT_EQ(loaded->result, 1);
        EXPECT_EQ(loaded->events(), c.expected);
    }
}

// The selection is used up by the first data entry, so the value 5 that follows finds no parameter
// to set.
TEST(MidiRegisteredParameter, DataEntryAfterParameterZeroSetsTheBendRange) {
    MidiWriter midi(96);
    midi.track().bendRange(2, 12).controller(2, 6, 5);
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1);
    ASSERT_EQ(loaded->events().size(), 1u) << "a second data entry without a new selection is dropped";
    EXPECT_EQ(loaded->events()[0], (StoredEvent{0, 0, KindBendRange, 2, 0, 12}));
    // The stored byte counts channels from 0, so the 1 in its low digit is channel 2.
    EXPECT_EQ(loaded->file->events()[0].kindChannel, 0x81);
}

// Controller 101 gives the high part of the parameter number and 100 the low part, and just
// parameter 0 leads to a bend range. After a data entry, 100 alone is enough to select it again.
TEST(MidiRegisteredParameter, SelectionRules) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> controllers; // on channel 1, in order
        // How many data entries should become bend range events.
        size_t bendRanges;
    };
    const Case cases[] = {
        {"101 and 100 in the other order", {{100, 0}, {101, 0}, {6, 3}}, 1},
        {"101 alone selects parameter 0", {{101, 0}, {6, 3}}, 1},
        {"parameter 1 (fine tuning)", {{101, 0}, {100, 1}, {6, 3}}, 0},
        {"parameter 0x0100", {{101, 1}, {100, 0}, {6, 3}}, 0},
        {"another controller ends the selection", {{101, 0}, {100, 0}, {7, 100}, {6, 3}}, 0},
        {"a dropped controller ends it too", {{101, 0}, {100, 0}, {91, 1}, {6, 3}}, 0},
        {"no selection at all", {{6, 3}}, 0},
        {"reselection after use", {{101, 0}, {100, 0}, {6, 3}, {100, 0}, {6, 4}}, 2},
    };
    for (const Case& c : cases) {
        MidiWriter midi(96);
        // Everything goes into one track, since a selection does not carry over to another.
        MidiTrackWriter& t = midi.track();
        for (auto [number, value] : c.controllers) t.controller(1, number, value);
        auto loaded = load(midi);
        ASSERT_EQ(loaded->result, 1);
        size_t ranges = 0;
        // Events of other kinds are stored too, such as controller 7 in one of the cases, so the
        // size of the list would be the wrong measure.
        for (const StoredEvent& e : loaded->events()) ranges += e.kind == KindBendRange;
        EXPECT_EQ(ranges, c.bendRanges) << c.what;
    }
}

// Channel 1 makes the selection but channel 2 sends the data entry, and the range goes to channel
// 2. The second track has no selection of its own, so its data entry leaves nothing.
TEST(MidiRegisteredParameter, SelectionIsPerTrackNotPerChannel) {
    MidiWriter midi(96);
    midi.track().controller(1, 101, 0).controller(1, 100, 0).controller(2, 6, 7);
    midi.track().controller(3, 6, 8);
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1);
    ASSERT_EQ(loaded->events().size(), 1u);
    EXPECT_EQ(loaded->events()[0], (StoredEvent{0, 0, KindBendRange, 2, 0, 7}));
}

TEST(MidiRunningStatus, RepeatsTheLastChannelMessage) {
    MidiWriter midi(96);
    midi.track().runningStatus().noteOn(1, 60, 1).noteOn(1, 62, 2).program(3, 4).program(3, 5)
        .sysex({1, 2, 3}).name("x").raw({0x00, 64, 0x00, 3}); // running status survives sysex and meta events
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1) << MidiErrorText();
    const std::vector<StoredEvent> expected = {
        {0, 0, KindNoteOn, 1, 60, 1},
        {0, 0, KindNoteOn, 1, 62, 2},
        {0, 0, KindProgram, 3, 4, 0},
        {0, 0, KindProgram, 3, 5, 0},
        {0, 0, KindProgram, 3, 64, 0},
        {0, 0, KindProgram, 3, 3, 0},
    };
    EXPECT_EQ(loaded->events(), expected);
}

// If the first track's status were carried over, the stray bytes 61 and 2 would show up as a note
// on channel 1. Both bytes must be consumed together, or the 2 would be taken for a delta time.
TEST(MidiRunningStatus, StartsAfreshInEachTrack) {
    MidiWriter midi(96);
    midi.track().noteOn(1, 60, 1);
    // Data bytes without any status in this track: consumed, not stored.
    midi.track().raw({0x00, 61, 2}).noteOn(2, 62, 3);
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1);
    const std::vector<StoredEvent> expected = {
        {0, 0, KindNoteOn, 1, 60, 1},
        {0, 0, KindNoteOn, 2, 62, 3},
    };
    EXPECT_EQ(loaded->events(), expected);
}

TEST(MidiSkipping, SysexMetaAndSystemBytesAreSkipped) {
    MidiWriter midi(96);
    // 300 is 2 * 128 + 44, so its length is written as 0x82 0x2C.
    std::vector<uint8_t> longSysex(300, 0x7F); // length needs two VLQ bytes
    // Each skip must end exactly on the next event. One byte too many or too few would make the
    // reader misread what follows, and the single note at the end would not come out as expected.
    midi.track()
        .sysex(longSysex)
        .sysexEscape({0x90, 60, 100}) // looks like a note but is escaped data
        .meta(0x7F, {0x90, 1, 2, 3})
        .meta(0x58, {4, 2, 24, 8})
        .raw({0x00, 0xF8}) // a system byte reads nothing more
        .noteOn(1, 60, 1);
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1) << MidiErrorText();
    ASSERT_EQ(loaded->events().size(), 1u);
    EXPECT_EQ(loaded->events()[0], (StoredEvent{0, 0, KindNoteOn, 1, 60, 1}));
}

// The bytes 0x84 0x80 0x02 are 4 * 16384 + 0 * 128 + 2 = 65538, or 0x10002. With the low 16 bits,
// just the two letters are skipped and the note behind them is read; the full length would swallow
// the note.
TEST(MidiSkipping, OnlyTheLow16BitsOfAMetaLengthCount) {
    MidiWriter midi(96);
    // Length 0x10002 is taken as 2.
    midi.track().raw({0x00, 0xFF, 0x01, 0x84, 0x80, 0x02, 'h', 'i'}).noteOn(1, 60, 1);
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1) << MidiErrorText();
    EXPECT_EQ(loaded->events().size(), 1u);
}

// One length is far too small and the other far too large, yet both notes are loaded. The reader
// has to find the end of a track from the events themselves, which also leads it to the second
// track after a length of 0.
TEST(MidiSkipping, ChunkLengthIsNotUsed) {
    MidiWriter midi(96);
    midi.track().chunkLength(0).noteOn(1, 60, 1);
    midi.track().chunkLength(0xFFFFFFFF).noteOn(2, 60, 1);
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1);
    EXPECT_EQ(loaded->events().size(), 2u);
}
