// Controllers during sounding notes: pitch wheel, volume and expression,
// pan, modulation, hold pedal and the channel-mode messages.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ConvTestSupport.h"
#include "engine/convert/PitchBend.h"
#include "engine/driver/ConversionErrorText.h"

using namespace korven;
using namespace korven::test;

namespace {

// A note of channel 1 (velocity 100) from row 0 to row 60, and a second
// track that the test fills with controllers.
MidiWriter heldNote() {
    MidiWriter w = pianoSong();
    w.track(0).noteOn(1, 60, 100).at(rowTick(60)).noteOff(1, 60);
    // Opens the track that the tests reach as track(1); track 0 holds the note.
    w.track();
    return w;
}

Settings noPan() {
    Settings s = convSettings();
    // With Pan off no pan effect appears, so the tests can compare whole cells that hold just the
    // command they check.
    s.Pan = 0;
    return s;
}

// MIDI wheel 0..16383 for a signed wheel value.
int wheel(int signedValue) { return signedValue + 8192; }

} // namespace

TEST(BendTarget, Cases) {
    struct Case {
        uint8_t range;
        uint16_t speed;
        int32_t wheel;
        int32_t target;
    };
    // The q values noted here equal 512 * (speed - 1) / range, cut to a whole number: 512 * 1 / 12
    // = 42, 512 * 5 / 2 = 1280. The target is the wheel divided by q and rounded, as in 8191 / 42
    // = 195. Speed 1 and range 0 leave no usable divisor and must give 0.
    const Case cases[] = {
        {2, 2, 8191, 32},  {2, 2, -8192, -32}, // q = 256
        {12, 2, 8191, 195},                    // q = 42
        {24, 2, 8191, 390},                    // q = 21: out of range for the caller
        {2, 6, 8191, 6},                       // q = 1280
        {2, 2, 128, 1},    {2, 2, 127, 0},     // halves away from zero
        {2, 2, -128, -1},  {2, 2, -127, 0},
        {0, 2, 8191, 0},                       // no range: the wheel moves nothing
        {2, 1, 8191, 0},                       // speed 1 has no tick to slide in
    };
    for (const Case& c : cases) {
        // The range is a uint8_t, which a stream would print as a character, hence the cast.
        EXPECT_EQ(bendTarget(c.wheel, c.speed, c.range), c.target)
            << "range " << int(c.range) << " speed " << c.speed << " wheel " << c.wheel;
    }
}

TEST(PitchWheel, UpAndBackWritesTheStepBothWays) {
    MidiWriter w = heldNote();
    w.track(1).at(rowTick(1)).pitchWheel(1, wheel(2048)) // (2048 + 128) / 256 = 8
        .at(rowTick(2)).pitchWheel(1, wheel(0))
        .at(rowTick(3)).pitchWheel(1, wheel(0));
    auto c = convert(w, noPan());
    ASSERT_EQ(c->result, 1);
    // A cell lists note, instrument, volume column, effect and parameter. Effect 1 slides up and 2
    // slides down by the difference between the old and the new target, so the wheel's return to 0
    // writes 8 downwards and the repeated 0 in row 3 writes nothing.
    EXPECT_EQ(c->at(1, 0), (CellValue{0, 0, 0, 1, 8}));
    EXPECT_EQ(c->at(2, 0), (CellValue{0, 0, 0, 2, 8}));
    EXPECT_EQ(c->at(3, 0), CellValue{});
}

TEST(PitchWheel, SwingBeyondOneParameterIsSplitOverRows) {
    // Range 12 at speed 2: -8192 -> -195 and 8191 -> 195, a step of 390.
    MidiWriter w = heldNote();
    w.track(1).bendRange(1, 12).at(rowTick(1)).pitchWheel(1, 0).at(rowTick(3)).pitchWheel(1, 16383);
    auto c = convert(w, noPan());
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(1, 0), (CellValue{0, 0, 0, 2, 195}));
    // A parameter is one byte, so the step of 390 puts 255 in this row and leaves 135 for the next
    // one.
    EXPECT_EQ(c->at(3, 0), (CellValue{0, 0, 0, 1, 255}));
    EXPECT_EQ(c->at(4, 0), (CellValue{0, 0, 0, 1, 135}));
    EXPECT_EQ(c->at(5, 0), CellValue{});
}

TEST(PitchWheel, OutOfRangeFailsWithWheelAndRange) {
    MidiWriter w = heldNote();
    w.track(1).at(rowTick(2)).bendRange(1, 24).pitchWheel(1, 16383);
    Settings s = noPan();
    s.LimitBends = 0;
    auto c = convert(w, s);
    EXPECT_EQ(c->result, 0);
    EXPECT_EQ(lastErrorCode(), ConvErrPitchBend);
    EXPECT_STREQ(ConversionErrorText(),
                 "A pitch bend is out of range on channel 1.\n(Pitch Wheel: 8191, Pitch Wheel Range: +/- 24 semi-tones)");
}

TEST(PitchWheel, BendRangeZeroBendsNothing) {
    MidiWriter w = heldNote();
    w.track(1).bendRange(1, 0).at(rowTick(2)).pitchWheel(1, 16383).at(rowTick(4)).noteOn(1, 64, 100);
    auto c = convert(w, noPan());
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(2, 0), CellValue{});
    // Cell notes are one above MIDI notes, so 65 is the plain note 64. It lands in XM channel 1
    // because channel 0 still holds note 60.
    EXPECT_EQ(c->at(4, 1).note, 65) << "a note struck with the wheel up is not transposed";
    EXPECT_EQ(c->at(4, 1).effect, 0);
    EXPECT_EQ(c->conv->xmChannel(1).bendPosition, 0);
}

TEST(SetVolume, WritesTheVolumeColumnOnlyWhenItChanges) {
    MidiWriter w = heldNote();
    // Start volume: factor (91 * 128 * 120 >> 7) / 100 = 109, (101 * 109) >> 7 = 86.
    w.track(1).at(rowTick(3)).controller(1, 7, 30) // factor 37: 37 * 101 >> 8 = 14
        .at(rowTick(5)).controller(1, 7, 30)
        .at(rowTick(7)).controller(1, 11, 64); // factor 18: 18 * 101 >> 8 = 7
    auto c = convert(w, noPan());
    ASSERT_EQ(c->result, 1);
    // A volume column of 0x10 + v sets volume v. Here v is (101 * 109) >> 8 = 43, half of the 86
    // worked out above.
    EXPECT_EQ(c->at(0, 0).volume, 0x10 + 43);
    EXPECT_EQ(c->at(3, 0).volume, 0x10 + 14);
    EXPECT_EQ(c->at(5, 0).volume, 0);
    EXPECT_EQ(c->at(7, 0).volume, 0x10 + 7);
    // Volume and expression are kept one above the controller value, so 30 is stored as 31 and 64
    // as 65.
    EXPECT_EQ(c->conv->midiChannel(1).volume, 31);
    EXPECT_EQ(c->conv->midiChannel(1).expression, 65);
}

TEST(ResetControllers, RestoresDefaultsAndSoundingNotesFollow) {
    MidiWriter w = heldNote();
    // Range, volume and pan all leave their defaults first, so that the reset has something to
    // restore in each of them.
    w.track(1).bendRange(1, 12).at(rowTick(3)).controller(1, 7, 30).controller(1, 10, 0)
        .at(rowTick(6)).controller(1, 121, 0);
    Settings s = convSettings();
    auto c = convert(w, s);
    ASSERT_EQ(c->result, 1);
    const MidiChannel& mc = c->conv->midiChannel(1);
    EXPECT_EQ(mc.volume, s.DefVolume + 1);
    EXPECT_EQ(mc.expression, s.DefExpression + 1);
    // Unlike volume and expression, the pan is stored without the extra one; the cell then gets 64
    // * 2 = 128.
    EXPECT_EQ(mc.pan, 64);
    EXPECT_EQ(mc.bendRange, 2);
    // Back to the start volume, and the pan back to the centre.
    EXPECT_EQ(c->at(6, 0), (CellValue{0, 0, 0x10 + 43, 8, 128}));
}

TEST(Pan, GoesToTheEffectColumnOrToAFreeVolumeColumn) {
    MidiWriter w(kConvDivision);
    // In row 0 the effect column is free and takes the pan as 100 * 2 = 200. In row 2 the bend has
    // that column, so the pan goes to the volume column as 0xC0 + (200 >> 4) = 0xCC. The pan is
    // written again although its value has not changed, which differs from a repeated volume.
    w.track().program(1, 0).controller(1, 10, 100).noteOn(1, 60, 100)
        .at(rowTick(2)).pitchWheel(1, wheel(2048)).controller(1, 10, 100)
        .at(rowTick(10)).noteOff(1, 60);
    auto c = convert(w);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(0, 0), (CellValue{61, 1, 0x10 + 43, 8, 200}));
    EXPECT_EQ(c->at(2, 0), (CellValue{0, 0, 0xCC, 1, 8}));
}

TEST(Modulation, StartsContinuesAndStopsAVibrato) {
    MidiWriter w = heldNote();
    // Speed 2, BPM 160: sqrt(64 * 500 / 320) = 10 -> speed nibble 10;
    // sensitivity 2: (2 * 64) >> 6 = 2, depth 2 + 1.
    w.track(1).at(rowTick(2)).controller(1, 1, 64)
        .at(rowTick(5)).controller(1, 10, 0)
        .at(rowTick(8)).controller(1, 1, 0);
    Settings s = convSettings();
    // Sensitivity is looked up by program, and the held note plays program 0.
    s.ModSens[0] = 2;
    auto c = convert(w, s);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(2, 0), (CellValue{0, 0, 0, 4, 0xA3}));
    // A tracker plays a vibrato only in rows that name it, so each row of the held note needs the
    // effect; the continuing rows do not state 0xA3 again.
    EXPECT_EQ(c->at(3, 0), (CellValue{0, 0, 0, 4, -1}));
    // The pan takes the effect column in this row, and the vibrato carries on in the volume column
    // as 0xB0.
    EXPECT_EQ(c->at(5, 0), (CellValue{0, 0, 0xB0, 8, 0}));
    EXPECT_EQ(c->at(7, 0), (CellValue{0, 0, 0, 4, -1}));
    EXPECT_EQ(c->at(8, 0), CellValue{});
}

namespace {

// The rows, from `from` to the end of the held note (row 60), in which XM
// channel 0 carries a vibrato: effect 4 or the volume column's 0xB0.
std::vector<uint32_t> vibratoRows(const Conversion& c, uint32_t from) {
    std::vector<uint32_t> rows;
    // Row 60 holds the key-off, so row 59 is the last one in which a vibrato can sound.
    for (uint32_t r = from; r < 60; ++r) {
        const CellValue v = c.at(r, 0);
        if (v.effect == 4 || v.volume == 0xB0) rows.push_back(r);
    }
    return rows;
}

// A pan and a bend take row 2's effect column before the vibrato that
// modulation 64 asks for, so the vibrato waits; in row 3 `controller`
// follows with the value 0 (1: modulation off, 121: reset all controllers).
std::function<void(MidiWriter&)> waitingVibratoThen(int controller) {
    return [controller](MidiWriter& w) {
        w.track(1)
            .at(rowTick(2))
            .controller(1, 10, 0)
            .pitchWheel(1, wheel(2048))
            .controller(1, 1, 64)
            .at(rowTick(3))
            .controller(1, controller, 0);
    };
}

} // namespace

// Modulation 0 leaves no vibrato from its row on, also when the vibrato it
// follows is still waiting for a cell: a pan and a bend in the same row take
// the effect column first, so the vibrato of row 2 waits until row 4.
TEST(Modulation, ZeroLeavesNoVibratoFromItsRowOn) {
    struct Case {
        const char* name;
        std::function<void(MidiWriter&)> song;
        uint32_t stopRow;
        std::vector<uint32_t> vibratoBefore; // rows from 0 that carry a vibrato before stopRow
    };
    const Case cases[] = {
        {"modulation 0 while the vibrato waits", waitingVibratoThen(1), 3, {}},
        {"controller 121 while the vibrato waits", waitingVibratoThen(121), 3, {}},
        {"modulation 64 and 0 from two tracks in one row",
         [](MidiWriter& w) {
             w.track(1).at(rowTick(2)).controller(1, 1, 64);
             w.track().at(rowTick(2)).controller(1, 1, 0);
         },
         2,
         {}},
        {"modulation 0 after a change to a program without an instrument",
         [](MidiWriter& w) {
             w.track(1)
                 .at(rowTick(2))
                 .controller(1, 1, 64)
                 .at(rowTick(4))
                 .program(1, 17)
                 .at(rowTick(6))
                 .controller(1, 1, 0);
         },
         6,
         {2, 3, 4, 5}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        MidiWriter w = heldNote();
        tc.song(w);
        Settings s = convSettings();
        s.ModSens[0] = 2;
        s.ProgramInst[17][0] = '\0';
        auto c = convert(w, s);
        ASSERT_EQ(c->result, 1);
        std::vector<uint32_t> before;
        for (uint32_t r : vibratoRows(*c, 0))
            if (r < tc.stopRow) before.push_back(r);
        EXPECT_EQ(before, tc.vibratoBefore);
        EXPECT_EQ(vibratoRows(*c, tc.stopRow), std::vector<uint32_t>{});
        EXPECT_EQ(c->conv->xmChannel(0).vibrato, 0);
    }
}

TEST(Modulation, ZeroDropsOnlyTheWaitingVibrato) {
    // The bend that waits beside the vibrato is still written, in row 3.
    MidiWriter w = heldNote();
    waitingVibratoThen(1)(w);
    Settings s = convSettings();
    s.ModSens[0] = 2;
    auto c = convert(w, s);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(2, 0), (CellValue{0, 0, 0, 8, 0}));
    EXPECT_EQ(c->at(3, 0), (CellValue{0, 0, 0, 1, 8}));
    EXPECT_EQ(c->at(4, 0), CellValue{});
}

TEST(Modulation, TheSameValueAfterZeroStartsTheVibratoAgain) {
    MidiWriter w = heldNote();
    // Modulation 64 is sent twice with a 0 between. Comparing the second 64 with the value that
    // started the first vibrato, and ignoring the 0, would leave row 10 silent.
    w.track(1)
        .at(rowTick(2))
        .controller(1, 1, 64)
        .at(rowTick(6))
        .controller(1, 1, 0)
        .at(rowTick(10))
        .controller(1, 1, 64);
    Settings s = noPan();
    s.ModSens[0] = 2;
    auto c = convert(w, s);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(2, 0), (CellValue{0, 0, 0, 4, 0xA3}));
    const std::vector<uint32_t> rows = vibratoRows(*c, 6);
    // Stops here on an empty list, because front() on an empty vector is undefined.
    ASSERT_FALSE(rows.empty()) << "no vibrato after the second modulation 64";
    // Row 10 as the first entry proves two things: rows 6 to 9 are free of vibrato, and it starts
    // again at once.
    EXPECT_EQ(rows.front(), 10u);
    EXPECT_EQ(c->at(10, 0), (CellValue{0, 0, 0, 4, 0xA3}));
    EXPECT_EQ(c->at(11, 0), (CellValue{0, 0, 0, 4, -1}));
    EXPECT_EQ(c->at(59, 0), (CellValue{0, 0, 0, 4, -1}));
}

TEST(Modulation, NeedsASensitivityForTheProgram) {
    MidiWriter w = heldNote();
    w.track(1).at(rowTick(2)).controller(1, 1, 64);
    // The depth formula alone would give (0 * 64 >> 6) + 1 = 1, so sensitivity 0 has to suppress
    // the vibrato before the depth is worked out.
    auto c = convert(w); // ModSens 0 everywhere
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(2, 0), CellValue{});
    EXPECT_EQ(c->conv->xmChannel(0).vibrato, 0);
}

TEST(Modulation, VibratoIsAskedForAgainAtATempoChangeAndTakesPrecedence) {
    MidiWriter w = heldNote();
    // Speed 3, BPM 125: sqrt(64 * 500 / 375) = 9.2 -> 0x90 + 3.
    w.track(1).at(rowTick(2)).controller(1, 1, 64).at(rowTick(10)).tempo(960000);
    Settings s = noPan();
    s.ModSens[0] = 2;
    s.ExactTempo = 0; // the searched speed change, which the exact tempo would not make
    auto c = convert(w, s);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(10, 0), (CellValue{0, 0, 0, 4, 0x93}));
    EXPECT_EQ(c->at(10, 1), (CellValue{0, 0, 0, 15, 3}));
    EXPECT_EQ(c->at(10, 2), (CellValue{0, 0, 0, 15, 125}));
}

TEST(Modulation, AVibratoStillWaitingAtATempoChangeGetsTheNewSpeed) {
    // The vibrato of row 2 waits behind a pan and a bend until row 4; the
    // tempo of row 3 (speed 3, BPM 125) gives it the speed nibble 9, not 10.
    MidiWriter w = heldNote();
    w.track(1)
        .at(rowTick(2))
        .controller(1, 10, 0)
        .pitchWheel(1, wheel(2048))
        .controller(1, 1, 64)
        .at(rowTick(3))
        .tempo(960000);
    Settings s = convSettings();
    s.ModSens[0] = 2;
    s.ExactTempo = 0; // the searched speed change, which the exact tempo would not make
    auto c = convert(w, s);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(3, 0), (CellValue{0, 0, 0, 1, 4})) << "the bend of 8 per tick at speed 2 is 4 at speed 3";
    EXPECT_EQ(c->at(3, 1), (CellValue{0, 0, 0, 15, 3}));
    EXPECT_EQ(c->at(4, 0), (CellValue{0, 0, 0, 4, 0x93}));
}

TEST(HoldPedal, KeepsReleasedNotesUntilThePedalGoesUp) {
    MidiWriter w(kConvDivision);
    // The note-off of row 4 comes while the pedal is down and is held back until row 8, where the
    // value 63 counts as pedal up; 64 and above is down.
    w.track().program(1, 0).noteOn(1, 60, 100)
        .at(rowTick(2)).controller(1, 64, 127)
        .at(rowTick(4)).noteOff(1, 60)
        .at(rowTick(8)).controller(1, 64, 63)
        .at(rowTick(12)).noteOn(1, 62, 100);
    Settings s = noPan();
    s.Hold = 1;
    auto c = convert(w, s);
    ASSERT_EQ(c->result, 1);
    for (uint32_t r = 1; r < 8; ++r) EXPECT_EQ(c->at(r, 0).note, 0) << r;
    EXPECT_EQ(c->at(8, 0).note, kKeyOffNote);
    // Note 62 goes back to channel 0, which the key-off of row 8 has freed.
    EXPECT_EQ(c->at(12, 0).note, 63);
}

TEST(AllNotesOff, RespectsThePedalOnlyForController123) {
    struct Case {
        int controller;
        uint32_t keyOffRow;
    };
    // Controller 123 waits for the pedal to go up in row 9; 120 cuts the notes in row 4 with the
    // pedal still down.
    const Case cases[] = {{123, 9}, {120, 4}};
    for (const Case& tc : cases) {
        MidiWriter w(kConvDivision);
        w.track().program(1, 0).noteOn(1, 60, 100).noteOn(1, 64, 100)
            .at(rowTick(2)).controller(1, 64, 100)
            .at(rowTick(4)).controller(1, 10, 0).controller(1, tc.controller, 0)
            .at(rowTick(9)).controller(1, 64, 0);
        Settings s = convSettings();
        s.Hold = 1;
        auto c = convert(w, s);
        ASSERT_EQ(c->result, 1);
        for (int e = 0; e < 2; ++e) {
            // For controller 120 the pan of the same row must not show: the key-off takes the
            // place of what was queued before it.
            EXPECT_EQ(c->at(tc.keyOffRow, e), (CellValue{kKeyOffNote, 0, 0, 0, -1})) << tc.controller;
            // Note 0 marks the XM channel as free again.
            EXPECT_EQ(c->conv->xmChannel(e).note, 0);
        }
    }
}
