// The General MIDI volume curve (VelocityCurve on): the XM volume of a note
// from its velocity, volume and expression, and the conversion writing it
// at the note's start and when controllers 7 and 11 change.
#include <gtest/gtest.h>

#include <cmath>

#include "ConvTestSupport.h"
#include "engine/convert/VolumeCurve.h"

using namespace korven;
using namespace korven::test;

namespace {

Settings curveSettings() {
    Settings s = convSettings();
    s.Pan = 0;
    s.VelocityCurve = 1;
    return s;
}

double decibels(double ratio) { return 20.0 * std::log10(ratio); }

MidiWriter heldNote(int velocity) {
    MidiWriter w = pianoSong();
    w.track(0).noteOn(1, 60, uint8_t(velocity)).at(rowTick(60)).noteOff(1, 60);
    w.track();
    return w;
}

} // namespace

TEST(GmCurveVolume, Cases) {
    struct Case {
        int velocity, volume, expression, boost;
        int expected;
    };
    const Case cases[] = {
        {127, 127, 127, 0, 128},   // full scale
        {127, 127, 127, 100, 128}, // a boost beyond full scale stays at full scale
        {100, 127, 127, 0, 80},    // 64 * (100/127)^2 = 39.7 steps
        {40, 127, 127, 0, 12},     // 64 * (40/127)^2 = 6.35 steps
        {100, 90, 127, 20, 48},    // 76.8 * 0.620 * 0.502 = 23.9 steps
        {127, 64, 127, 0, 32},     // controller 7 at 64: 16.3 steps, -11.9 dB
        {127, 127, 64, 0, 32},     // expression the same
        {1, 127, 127, 0, 2},       // far below the first step: kept at it, not silent
        {100, 0, 127, 20, 0},      // a channel at volume 0 is silent
        {100, 127, 0, 20, 0},      {0, 127, 127, 20, 0},
    };
    for (const Case& tc : cases)
        EXPECT_EQ(gmCurveVolume(tc.velocity, tc.volume, tc.expression, tc.boost), tc.expected)
            << tc.velocity << " " << tc.volume << " " << tc.expression << " " << tc.boost;
}

// 40 log10 of each: velocity 40 lies 15.9 dB under velocity 100 and
// controller 7 at 64 lowers the channel by 11.9 dB, within what 64 volume
// steps can hold.
TEST(GmCurveVolume, FollowsFortyLogTenOfEachValue) {
    const double soft = gmCurveVolume(40, 127, 127, 0), loud = gmCurveVolume(100, 127, 127, 0);
    EXPECT_NEAR(decibels(loud / soft), 40.0 * std::log10(100.0 / 40.0), 1.0);
    const double half = gmCurveVolume(127, 64, 127, 0), full = gmCurveVolume(127, 127, 127, 0);
    EXPECT_NEAR(decibels(half / full), 40.0 * std::log10(64.0 / 127.0), 0.3);
    for (int v = 1; v < 127; ++v) EXPECT_LE(gmCurveVolume(v, 100, 127, 20), gmCurveVolume(v + 1, 100, 127, 20)) << v;
}

// A program whose SoundFont scales its velocity-to-attenuation modulator
// plays on a curve of that depth: 83 % of 15.9 dB between velocities 100
// and 40; 100 and any depth out of range give the curve's exact steps.
TEST(GmCurveVolume, VelocityDepthScalesTheVelocityPart) {
    const auto db = [](int depth) {
        return decibels(double(gmCurveVolume(100, 127, 127, 0, depth)) / gmCurveVolume(40, 127, 127, 0, depth));
    };
    EXPECT_NEAR(db(83), 0.83 * 40.0 * std::log10(100.0 / 40.0), 0.7);
    EXPECT_NEAR(db(150), 1.5 * 40.0 * std::log10(100.0 / 40.0), 0.7);
    for (int depth : {100, 0, -5, 201, 30000})
        for (int v : {1, 40, 64, 100, 127})
            EXPECT_EQ(gmCurveVolume(v, 90, 110, 20, depth), gmCurveVolume(v, 90, 110, 20)) << depth << " " << v;
    for (int v = 1; v < 127; ++v) EXPECT_LE(gmCurveVolume(v, 100, 127, 20, 83), gmCurveVolume(v + 1, 100, 127, 20, 83));
    EXPECT_EQ(gmCurveVolume(127, 127, 127, 0, 83), 128); // full velocity is full at any depth
    EXPECT_EQ(gmCurveVolume(1, 127, 127, 0, 200), 2);    // and a soft note keeps its first step
    EXPECT_EQ(gmCurveVolume(0, 127, 127, 0, 83), 0);
}

// The conversion takes the depth of the program each channel plays.
TEST(VelocityCurve, EachProgramPlaysOnItsOwnDepth) {
    const auto columns = [](int depthOfProgram0) {
        MidiWriter w = pianoSong();
        w.track(0).program(2, 5).noteOn(1, 60, 40).noteOn(2, 64, 40);
        Settings s = curveSettings();
        s.VelocityDepth[0] = int16_t(depthOfProgram0);
        auto c = convert(w, s);
        EXPECT_EQ(c->result, 1);
        return std::pair{int(c->at(0, 0).volume), int(c->at(0, 1).volume)};
    };
    const int plain = columns(100).first;
    EXPECT_EQ(columns(100).second, plain);
    EXPECT_GT(columns(60).first, plain);
    EXPECT_LT(columns(140).first, plain);
    EXPECT_EQ(columns(60).second, plain); // program 5 keeps the curve
}

TEST(VelocityCurve, NoteStartsOnTheCurve) {
    struct Case {
        int velocity, volume, expression;
        int column;
    };
    const Case cases[] = {
        {100, 127, 127, 0x10 + 48}, // boost 20: 47.6 steps
        {40, 127, 127, 0x10 + 8},   // 7.6 steps: 15.6 dB under the note above
        {100, 64, 127, 0x10 + 12},
        {100, 0, 127, 0x10},
    };
    for (const Case& tc : cases) {
        MidiWriter w = pianoSong();
        w.track(0).controller(1, 7, uint8_t(tc.volume)).controller(1, 11, uint8_t(tc.expression));
        w.track(0).noteOn(1, 60, uint8_t(tc.velocity));
        auto c = convert(w, curveSettings());
        ASSERT_EQ(c->result, 1);
        EXPECT_EQ(c->at(0, 0).volume, tc.column) << tc.velocity << " " << tc.volume << " " << tc.expression;
    }
}

// A change of controller 7 or 11 gives the sounding note the curve's volume
// for its velocity, and writes nothing when the column stays.
TEST(VelocityCurve, ControllersMoveTheSoundingNoteAlongTheCurve) {
    MidiWriter w = heldNote(100);
    w.track(1)
        .at(rowTick(3))
        .controller(1, 7, 64)
        .at(rowTick(5))
        .controller(1, 7, 65) // the same step
        .at(rowTick(7))
        .controller(1, 11, 64)
        .at(rowTick(9))
        .controller(1, 7, 0);
    auto c = convert(w, curveSettings());
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(0, 0).volume, 0x10 + gmCurveVolume(100, 90, 127, 20) / 2);
    EXPECT_EQ(c->at(3, 0).volume, 0x10 + gmCurveVolume(100, 64, 127, 20) / 2);
    EXPECT_EQ(gmCurveVolume(100, 64, 127, 20), gmCurveVolume(100, 65, 127, 20));
    EXPECT_EQ(c->at(5, 0).volume, 0);
    EXPECT_EQ(c->at(7, 0).volume, 0x10 + gmCurveVolume(100, 65, 64, 20) / 2);
    EXPECT_EQ(c->at(9, 0).volume, 0x10);
}

// Only a 0 among velocity, volume and expression makes a silent note, which
// "Ignore 0 volume notes" drops; the softest velocity still sounds.
TEST(VelocityCurve, OnlyASilencedChannelGivesZeroVolumeNotes) {
    Settings s = curveSettings();
    s.IgnoreZeroVol = 1;
    MidiWriter soft = heldNote(1);
    auto c = convert(soft, s);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(0, 0).volume, 0x10 + 1);
    EXPECT_EQ(c->conv->stats().lostZeroVolume, 0);

    MidiWriter silenced = pianoSong();
    silenced.track(0).controller(1, 7, 0).noteOn(1, 60, 127);
    c = convert(silenced, s);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(0, 0).note, 0);
    EXPECT_EQ(c->conv->stats().lostZeroVolume, 1);
}
