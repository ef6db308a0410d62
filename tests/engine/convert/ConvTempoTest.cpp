// MIDI tempo to XM speed and BPM, the header's default tempo, the F
// commands of tempo changes and the rescaling of bends at a speed change.
#include <gtest/gtest.h>

#include "ConvTestSupport.h"
#include "engine/convert/TempoConversion.h"
#include "engine/driver/ConversionErrorText.h"

using namespace korven;
using namespace korven::test;

TEST(ChooseSpeedAndBpm, Cases) {
    struct Case {
        int32_t rows;
        bool narrow; // pitch wheel or modulation converted
        int16_t error;
        uint16_t speed, bpm;
    };
    const Case cases[] = {
        {1920, true, 0, 2, 160},   // 120 per quarter at 1/64
        {1920, false, 0, 1, 80},
        {480, true, 0, 2, 40},     // 120 per quarter at 1/16
        {480, false, 0, 2, 40},    // speed 1 would need BPM 20
        {3060, true, 0, 2, 255},
        {3200, true, ConvErrTooFast, 0, 0},
        {3200, false, 0, 1, 133},  // no exact BPM: remainder 8 at speed 1
        {40, true, ConvErrTooSlow, 0, 0},
        {40, false, 0, 21, 35},    // the first exact choice
        {86, true, 0, 9, 32},      // no exact BPM within speeds 2..9: remainder 6
        {85, true, ConvErrTooSlow, 0, 0},
        {3061, true, ConvErrTooFast, 0, 0},
        {2500, true, 0, 2, 208},
        {2500, false, 0, 1, 104},
        {32, false, 0, 24, 32},
        {31, false, ConvErrTooSlow, 0, 0},
        {6120, false, 0, 1, 255},
        {6121, false, ConvErrTooFast, 0, 0},
    };
    for (const Case& c : cases) {
        TempoChoice t = chooseSpeedAndBpm(c.rows, c.narrow);
        EXPECT_EQ(t.error, c.error) << c.rows << (c.narrow ? " narrow" : " wide");
        if (c.error) continue;
        EXPECT_EQ(t.speed, c.speed) << c.rows << (c.narrow ? " narrow" : " wide");
        EXPECT_EQ(t.bpm, c.bpm) << c.rows << (c.narrow ? " narrow" : " wide");
    }
}

TEST(ChooseSpeedAndBpm, ExactChoicesGiveExactlyTheRowRate) {
    for (int32_t a = 32; a <= 6120; ++a) {
        TempoChoice t = chooseSpeedAndBpm(a, false);
        ASSERT_EQ(t.error, 0) << a;
        ASSERT_GE(t.bpm, 32) << a;
        ASSERT_LE(t.bpm, 255) << a;
        if ((a * t.speed) % 24 == 0) {
            ASSERT_EQ(24 * t.bpm, a * t.speed) << a;
        }
    }
}

namespace {

// Default tempo 120 at 1/64, a tempo meta event of the given microseconds
// per quarter at a row, and a note at another row.
MidiWriter tempoSong(uint32_t tempoRow, uint32_t microseconds, uint32_t noteRow) {
    MidiWriter w = pianoSong();
    w.track(0).at(rowTick(noteRow)).noteOn(1, 60, 100).wait(6).noteOff(1, 60);
    w.track().at(rowTick(tempoRow)).tempo(microseconds);
    return w;
}

} // namespace

TEST(SetTempo, DefaultTempoGoesIntoTheHeaderAndRowZero) {
    auto c = convert(tempoSong(10, 500000, 20));
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(0, 0), (CellValue{0, 0, 0, 15, 2}));
    EXPECT_EQ(c->at(0, 1), (CellValue{0, 0, 0, 15, 160}));
    EXPECT_EQ(c->conv->speed(), 2);
    EXPECT_EQ(c->conv->bpm(), 160);
}

namespace {

// The tempo as the search chose it: a speed and a BPM command at each change.
Settings searchedTempo() {
    Settings s = convSettings();
    s.ExactTempo = 0;
    return s;
}

} // namespace

TEST(SetTempo, ChangesBeforeTheFirstNoteSetTheHeaderDefaults) {
    // 1 000 000 microseconds per quarter: 960 rows per minute, speed 2 BPM 80.
    auto c = convert(tempoSong(10, 1000000, 20), searchedTempo());
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->conv->header().defaultSpeed.get(), 2);
    EXPECT_EQ(c->conv->header().defaultBpm.get(), 80);
    EXPECT_EQ(c->at(10, 0), (CellValue{0, 0, 0, 15, 2}));
    EXPECT_EQ(c->at(10, 1), (CellValue{0, 0, 0, 15, 80}));
}

TEST(SetTempo, ChangesAfterTheFirstNoteOnlyQueueCommands) {
    // 960 000 microseconds: 1000 rows per minute, speed 3 BPM 125 (the
    // searched tempo: the exact tempo keeps speed 2).
    Settings s = convSettings();
    s.ExactTempo = 0;
    auto c = convert(tempoSong(30, 960000, 20), s);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->conv->header().defaultSpeed.get(), 2);
    EXPECT_EQ(c->conv->header().defaultBpm.get(), 160);
    EXPECT_EQ(c->at(30, 0), (CellValue{0, 0, 0, 15, 3}));
    EXPECT_EQ(c->at(30, 1), (CellValue{0, 0, 0, 15, 125}));
    EXPECT_EQ(c->conv->speed(), 3);
}

TEST(SetTempo, TempoChangesAreIgnoredWhenNotConverted) {
    Settings s = convSettings();
    s.Tempo = 0;
    auto c = convert(tempoSong(10, 1000000, 20), s);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->conv->header().defaultBpm.get(), 160);
    EXPECT_EQ(c->at(10, 0), CellValue{});
}

TEST(SetTempo, OutOfRangeTempoFailsThePass) {
    struct Case {
        uint32_t microseconds;
        int16_t error;
    };
    // At 1/64 rows per minute = 960 000 000 / microseconds.
    const Case cases[] = {{300000, ConvErrTooFast},   // 3200
                          {12000000, ConvErrTooSlow}}; // 80
    for (const Case& tc : cases) {
        auto c = convert(tempoSong(3, tc.microseconds, 20));
        EXPECT_EQ(c->result, 0) << tc.microseconds;
        EXPECT_EQ(lastErrorCode(), tc.error) << tc.microseconds;
    }
}

TEST(SetTempo, DefaultTempoTooFastFailsBeforeAnyRow) {
    Settings s = convSettings();
    s.DefTempo = 200;
    auto c = convert(tempoSong(3, 500000, 20), s);
    EXPECT_EQ(c->result, 0);
    EXPECT_EQ(lastErrorCode(), ConvErrTooFast);
    EXPECT_EQ(c->at(20, 0), CellValue{});

    s.Pitch = s.Modulation = 0;
    auto wide = convert(tempoSong(3, 500000, 20), s);
    ASSERT_EQ(wide->result, 1);
    EXPECT_EQ(wide->at(0, 0), (CellValue{0, 0, 0, 15, 1}));
    EXPECT_EQ(wide->at(0, 1), (CellValue{0, 0, 0, 15, 133}));
}

TEST(SetTempo, Bpm255KeepsItsParameter) {
    // 3060 rows per minute: speed 2 and BPM 255, whose parameter must not be lost.
    MidiWriter w = pianoSong();
    w.track().at(rowTick(5)).tempo(313725); // 960 000 000 / 313725 = 3060 (truncated)
    auto c = convert(w, searchedTempo());
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(5, 1), (CellValue{0, 0, 0, 15, 255}));
    EXPECT_EQ(c->conv->header().defaultBpm.get(), 255);
}

namespace {

// 1/16, default tempo 22 per quarter: 88 rows per minute, speed 9 BPM 33.
// A bent note, then a tempo of 120 per quarter (480 rows: speed 2).
MidiWriter speedChangeSong(int bendRange) {
    MidiWriter w(kConvDivision);
    w.track().program(1, 0).bendRange(1, bendRange).pitchWheel(1, 16383).noteOn(1, 60, 100);
    w.track().at(24 * 4).tempo(500000); // row 4 at 1/16 (24 ticks per row)
    return w;
}

Settings speedChangeSettings() {
    Settings s = convSettings();
    s.Quantize = 2;
    s.DefTempo = 22;
    s.Pan = 0;
    s.ExactTempo = 0; // the searched speeds, which the exact tempo may replace
    return s;
}

// The pitch of XM channel 0 after a row, in 1/16 semitones from the note
// first struck (XM note `struck`): the transposition of the cell's note plus
// the portamento of every row so far, each at its row's speed (the F commands
// of the row, as a player applies them from its first tick).
int pitchAfterRow(const Conversion& c, uint32_t lastRow, int struck) {
    int speed = c->header().defaultSpeed.get();
    int note = struck;
    int slide = 0;
    for (uint32_t r = 0; r <= lastRow; ++r) {
        for (int e = 0; e < c->channelCount(); ++e) {
            const CellValue v = c.at(r, e);
            if (v.effect == 15 && v.parameter < 32) speed = v.parameter;
        }
        const CellValue v = c.at(r, 0);
        if (v.note >= 1 && v.note <= 96) {
            note = v.note;
            slide = 0;
        }
        if (v.effect == 1) slide += v.parameter * (speed - 1);
        if (v.effect == 2) slide -= v.parameter * (speed - 1);
    }
    return (note - struck) * 16 + slide;
}

} // namespace

// A held bend keeps its pitch across a speed change whether modulation is
// converted or not, and the wheel's return to the centre brings the note back
// to the pitch it was struck at.
TEST(SetTempo, RescalesBendsToTheNewSpeed) {
    // Range 12 at speed 9: q = 8 * 8192 / 192 = 341, full wheel 8191 -> 24 per
    // tick, played as the note an octave up; at speed 2 the same pitch needs
    // 24 * 8 / 1 = 192 per tick.
    for (int16_t modulation : {int16_t(1), int16_t(0)}) {
        SCOPED_TRACE(modulation ? "modulation on" : "modulation off");
        MidiWriter w = speedChangeSong(12);
        w.track(0).at(24 * 8).pitchWheel(1, 8192);
        Settings s = speedChangeSettings();
        s.Modulation = modulation;
        auto c = convert(w, s);
        ASSERT_EQ(c->result, 1) << ConversionErrorText();
        EXPECT_EQ(c->conv->speed(), 2);
        EXPECT_EQ(pitchAfterRow(*c, 7, 61), 12 * 16);
        EXPECT_EQ(c->at(8, 0), (CellValue{0, 0, 0, 2, 192}));
        EXPECT_EQ(pitchAfterRow(*c, 20, 61), 0);
        EXPECT_EQ(c->conv->xmChannel(0).bendPosition, 0);
    }
}

TEST(SetTempo, RescalesABendStillWaitingForItsCell) {
    // Speed 9 until row 4, where the wheel (range 2: 4096 -> 2 per tick at
    // speed 9) comes before the change to speed 2 (16 per tick).
    MidiWriter w(kConvDivision);
    w.track()
        .program(1, 0)
        .noteOn(1, 60, 100)
        .at(24 * 4)
        .pitchWheel(1, 8192 + 4096)
        .tempo(500000)
        .at(24 * 8)
        .pitchWheel(1, 8192);
    auto c = convert(w, speedChangeSettings());
    ASSERT_EQ(c->result, 1) << ConversionErrorText();
    EXPECT_EQ(c->at(4, 0), (CellValue{0, 0, 0, 1, 16}));
    EXPECT_EQ(pitchAfterRow(*c, 4, 61), 16);
    EXPECT_EQ(pitchAfterRow(*c, 8, 61), 0);
}

TEST(SetTempo, BendRescaledOutOfRangeFailsWithTheChannelAlone) {
    // Range 24: 48 per tick at speed 9 becomes 384 at speed 2.
    for (int16_t modulation : {int16_t(1), int16_t(0)}) {
        Settings s = speedChangeSettings();
        s.Modulation = modulation;
        s.LimitBends = 0;
        auto c = convert(speedChangeSong(24), s);
        EXPECT_EQ(c->result, 0) << modulation;
        EXPECT_EQ(lastErrorCode(), ConvErrPitchBend);
        EXPECT_STREQ(ConversionErrorText(), "A pitch bend is out of range on channel 1.");
    }
}

// Settings.Quantize has one reader: a value outside 0..2 means the nearest
// grid for the MIDI reader's rows and tempo events and for the default
// tempo alike (Quantize=3 once gave rows of an eighth note with a tempo for
// sixteenths: twice too fast).
TEST(SetTempo, AQuantizeOutsideTheGridsMeansTheNearestGridEverywhere) {
    struct Case {
        int16_t quantize;
        uint32_t rowsPerQuarter;
        uint16_t speed, bpm; // 120 per minute with Pitch on
    };
    const Case cases[] = {{3, 4, 2, 40}, {100, 4, 2, 40}, {-1, 16, 2, 160}, {2, 4, 2, 40}, {0, 16, 2, 160}};
    for (const Case& k : cases) {
        MidiWriter w = pianoSong();
        w.track(0).at(kConvDivision).noteOn(1, 60, 100).wait(6).noteOff(1, 60);
        w.track().at(2 * kConvDivision).tempo(500000);
        Settings s = convSettings();
        s.Quantize = k.quantize;
        auto c = convert(w, s);
        ASSERT_EQ(c->result, 1) << k.quantize;
        EXPECT_EQ(c->midi->grid().rowsPerQuarter(), k.rowsPerQuarter) << k.quantize;
        EXPECT_EQ(c->midi->ticksPerBlock(), 64u * kConvDivision / k.rowsPerQuarter) << k.quantize;
        EXPECT_EQ(c->at(k.rowsPerQuarter, 0).note, 61) << k.quantize;
        const MidiEvent* tempo = c->midi->firstEvent(0, int(2 * k.rowsPerQuarter));
        ASSERT_NE(tempo, nullptr) << k.quantize;
        EXPECT_EQ(tempo->data1 << 8 | tempo->data2, int(120 * k.rowsPerQuarter)) << k.quantize;
        EXPECT_EQ(c->conv->header().defaultSpeed, k.speed) << k.quantize;
        EXPECT_EQ(c->conv->header().defaultBpm, k.bpm) << k.quantize;
    }
}
