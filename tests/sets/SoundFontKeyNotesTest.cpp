// Presets whose keys are not a semitone apart, laid out for a key table:
// the pitch every MIDI key plays through the table, the XI's note map, the
// samples' relative notes and finetunes, against the SoundFont's pitch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "SoundFontTestHelpers.h"
#include "fixtures/TempDir.h"
#include "instruments/xi/XiInstrument.h"
#include "sets/SoundFontInstrument.h"
#include "sets/SoundFontKeyNotes.h"

namespace korven::test {
namespace {

constexpr double kTolerance = 15;

// How far (cents) each MIDI key plays from where the source plays it.
struct KeyErrors {
    double cents[kMidiKeys] = {};
    int within(int first = 0, int last = kMidiKeys - 1) const {
        int n = 0;
        for (int k = first; k <= last; ++k) n += cents[k] <= kTolerance;
        return n;
    }
    double worst(int first = 0, int last = kMidiKeys - 1) const {
        return *std::max_element(cents + first, cents + last + 1);
    }
};

class SoundFontKeyNotesTest : public ::testing::Test {
protected:
    // The instrument of the one-sine font (22050 Hz at key 60) with its zone's generators.
    XiInstrument build(const Sf2Generators& zone, Sf2KeyNotes& keys) {
        const std::string path = dir.file("font.sf2");
        writeFile(path, oneSineFont(zone).bytes());
        EXPECT_EQ(ReadSoundFont(path, font), SoundFontError::None);
        EXPECT_TRUE(samples.open(path, font));
        XiInstrument xi;
        EXPECT_TRUE(buildMelodicInstrument(font, font.presets[0], samples, xi, &keys));
        return xi;
    }

    // Every key written as its table's note, played by the sample that note maps to.
    static KeyErrors errorsOf(const XiInstrument& xi, const Sf2KeyNotes& keys, int scaleTuning) {
        KeyErrors e;
        for (int k = 0; k < kMidiKeys; ++k) {
            const int note = keys.note[k];
            EXPECT_TRUE(note >= 0 && note < kXmNotes) << k;
            const int s = xi.body.noteMap[std::clamp(note, 0, kXmNotes - 1)];
            EXPECT_LT(size_t(s), xi.samples.size()) << k;
            const double expected = 22050 * std::pow(2.0, scaleTuning * (k - 60) / 1200.0);
            e.cents[k] = std::fabs(centsBetween(xmSampleRate(xi.samples[size_t(s)].header, note), expected));
        }
        return e;
    }

    TempDir dir;
    SoundFont font;
    SoundFontSamples samples;
};

TEST_F(SoundFontKeyNotesTest, EveryKeyAScaleTunedPresetIsPlayedOnSoundsWithin15Cents) {
    // The scale tunings of real General MIDI SoundFonts' sound effects and
    // percussion. Where the 96 notes can't hold every key apart (more than
    // 96 pitches more than 15 cents apart), the keys nearest the middle of
    // 36..96 keep theirs and the rest play the nearest note there is.
    struct Case {
        int scaleTuning;
        int within;      // of the 128 keys
        double farthest; // cents, of any key
    };
    const Case cases[] = {
        {0, 128, 3.2},   {5, 128, 12.5}, {10, 128, 12.5}, {15, 128, 12.5}, {17, 128, 12.5},
        {20, 128, 12.5}, {25, 96, 25},   {30, 96, 150},   {50, 96, 155},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleTuning);
        Sf2KeyNotes keys;
        const XiInstrument xi = build({{GenScaleTuning, int16_t(c.scaleTuning)}}, keys);
        ASSERT_TRUE(keys.present);
        ASSERT_FALSE(xi.samples.empty());
        ASSERT_LE(xi.samples.size(), size_t(kMaxXiSamples));
        for (const XiSample& s : xi.samples) EXPECT_EQ(s.header.finetune % 8, 0);
        const KeyErrors e = errorsOf(xi, keys, c.scaleTuning);
        for (int k = 36; k <= 96; ++k) EXPECT_LE(e.cents[k], kTolerance) << "key " << k;
        EXPECT_EQ(e.within(), c.within);
        EXPECT_LE(e.worst(), c.farthest);
    }
}

TEST_F(SoundFontKeyNotesTest, APresetAtASemitonePerKeyKeepsItsLayoutWithoutATable) {
    const Sf2Generators zone = {{GenScaleTuning, 100}, {GenFineTune, 30}};
    Sf2KeyNotes keys;
    keys.present = true;
    const XiInstrument with = build(zone, keys);
    EXPECT_FALSE(keys.present);
    XiInstrument without;
    ASSERT_TRUE(buildMelodicInstrument(font, font.presets[0], samples, without));
    EXPECT_EQ(xiInstrumentBytes(with), xiInstrumentBytes(without));
}

// The planner on its own: several sounds, each over its own keys.
struct SoundSpec {
    int firstKey, lastKey;
    double pitchAt60; // semitones
    double perKey;    // semitones
};

KeyPitches pitchesOf(const std::vector<SoundSpec>& sounds) {
    KeyPitches in;
    for (size_t s = 0; s < sounds.size(); ++s) {
        std::vector<double> pitch(kMidiKeys);
        for (int k = 0; k < kMidiKeys; ++k) pitch[size_t(k)] = sounds[s].pitchAt60 + sounds[s].perKey * (k - 60);
        in.pitch.push_back(pitch);
        for (int k = sounds[s].firstKey; k <= sounds[s].lastKey; ++k) {
            in.soundOfKey[k] = int(s);
            in.covered[k] = true;
        }
    }
    return in;
}

// How far (cents) a key plays from the pitch that the sound it is played by asks there.
double plannedCents(const KeyPitches& in, const KeyNotePlan& plan, int key) {
    const int sound = plan.samples[plan.noteMap[plan.keys.note[key]]].sound;
    return 100 * std::fabs(plannedPitch(plan, key) - in.pitch[size_t(sound)][size_t(key)]);
}

TEST(KeyNotePlanTest, SplitsWithTheirOwnScaleTuningsEachPlayTheirKeysWithinTolerance) {
    struct Case {
        const char* what;
        std::vector<SoundSpec> sounds;
    };
    const Case cases[] = {
        {"two halves, 50 and 25 cents per key", {{0, 63, 40.3, 0.5}, {64, 127, 71.1, 0.25}}},
        {"a tuned low split under a semitone-per-key top", {{0, 47, 50.0, 0.2}, {48, 127, 60.45, 1.0}}},
        {"three splits, one of them at one pitch", {{0, 40, 30.0, 0.1}, {41, 80, 55.2, 0.0}, {81, 127, 66.7, 0.3}}},
        // Eleven filter splits of one sample: two classes for them all only when some share a sample.
        {"eleven splits of one sample at 50 cents per key",
         {{0, 48, 60.77, 0.5},
          {49, 55, 60.77, 0.5},
          {56, 60, 60.77, 0.5},
          {61, 65, 60.77, 0.5},
          {66, 70, 60.77, 0.5},
          {71, 74, 60.77, 0.5},
          {75, 78, 60.77, 0.5},
          {79, 83, 60.77, 0.5},
          {84, 87, 60.77, 0.5},
          {88, 91, 60.77, 0.5},
          {92, 127, 60.77, 0.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KeyPitches in = pitchesOf(c.sounds);
        const KeyNotePlan plan = planKeyNotes(in, 16);
        ASSERT_TRUE(plan.keys.present);
        ASSERT_FALSE(plan.samples.empty());
        EXPECT_LE(plan.samples.size(), 16u);
        std::set<int> sounds;
        for (int k = 36; k <= 96; ++k) {
            const int sound = plan.samples[plan.noteMap[plan.keys.note[k]]].sound;
            sounds.insert(sound);
            // Each sound merged away moves its keys one split further at most.
            EXPECT_LE(std::abs(sound - in.soundOfKey[k]), std::max(0, int(c.sounds.size()) - 8)) << "key " << k;
            EXPECT_LE(plannedCents(in, plan, k), kTolerance) << "key " << k;
        }
        EXPECT_GE(sounds.size(), std::min<size_t>(c.sounds.size(), 4)) << "sounds kept";
        for (const KeyNoteSample& s : plan.samples) EXPECT_EQ(s.finetune % 8, 0);
    }
}

TEST(KeyNotePlanTest, MoreSoundsThanSamplesGiveTheirKeysToANeighbour) {
    std::vector<SoundSpec> sounds;
    for (int s = 0; s < 20; ++s) // 20 splits of 6 or 7 keys, each a semitone per key at its own finetune
        sounds.push_back({s * 128 / 20, (s + 1) * 128 / 20 - 1, 60 + 0.05 * s, 1.0});
    const KeyPitches in = pitchesOf(sounds);
    const KeyNotePlan plan = planKeyNotes(in, 16);
    EXPECT_LE(plan.samples.size(), 16u);
    for (int k = 36; k <= 96; ++k) {
        const int sound = plan.samples[plan.noteMap[plan.keys.note[k]]].sound;
        EXPECT_LE(std::abs(sound - in.soundOfKey[k]), 1) << "key " << k << " plays a far split";
        EXPECT_LE(plannedCents(in, plan, k), kTolerance) << "key " << k;
    }
}

// Pitches that no relative note reaches (a coarse tune of ten octaves, a
// scale tuning of 1200 cents) still give a plan whose every key is a note
// of the XM range on a sample that exists.
TEST(KeyNotePlanTest, PitchesBeyondWhatASampleCanBeMovedToStillGiveAWholePlan) {
    for (const SoundSpec& sound :
         {SoundSpec{0, 127, 300.0, 0.5}, SoundSpec{0, 127, -250.0, 0.1}, SoundSpec{20, 100, 60.0, 12.0}}) {
        SCOPED_TRACE(sound.pitchAt60);
        const KeyNotePlan plan = planKeyNotes(pitchesOf({sound}), 16);
        ASSERT_FALSE(plan.samples.empty());
        EXPECT_LE(plan.samples.size(), 16u);
        for (int k = 0; k < kMidiKeys; ++k) {
            ASSERT_GE(plan.keys.note[k], 0);
            ASSERT_LT(plan.keys.note[k], kXmNotes);
        }
        for (uint8_t s : plan.noteMap) EXPECT_LT(s, plan.samples.size());
        for (const KeyNoteSample& s : plan.samples) {
            EXPECT_GE(s.relativeNote, -96);
            EXPECT_LE(s.relativeNote, 95);
        }
    }
}

} // namespace
} // namespace korven::test
