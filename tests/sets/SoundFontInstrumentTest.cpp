// SoundFont presets as XI instruments: which region a key plays, how stereo
// halves and layers become one sample, merging down to 16 samples, tuning,
// envelope, loops and the drum kits.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "SoundFontTestHelpers.h"
#include "fixtures/TempDir.h"
#include "sets/SoundFontEnvelope.h"
#include "sets/SoundFontInstrument.h"

namespace korven::test {
namespace {

// A font with one sample per zone; zone i plays sample i. Each sample is a
// constant value (i + 1) * 100 over 200 frames, so the tests can tell them apart.
struct ZoneSpec {
    Sf2Generators generators;
    uint16_t type = 1;
    uint8_t root = 60;
    uint32_t rate = 22050;
};

Sf2Fixture zonesFont(const std::vector<ZoneSpec>& zones, uint16_t bank = 0) {
    Sf2Fixture f;
    Sf2FixtureInstrument inst;
    for (size_t i = 0; i < zones.size(); ++i) {
        Sf2FixtureSample s;
        s.name = "s" + std::to_string(i);
        s.frames.assign(200, int16_t((i + 1) * 100));
        s.type = zones[i].type;
        s.originalPitch = zones[i].root;
        s.rate = zones[i].rate;
        f.samples.push_back(s);
        inst.zones.push_back({zones[i].generators, int(i)});
    }
    f.instruments.push_back(inst);
    Sf2FixturePreset p;
    p.bank = bank;
    p.zones.push_back({{}, 0});
    f.presets.push_back(p);
    return f;
}

class SoundFontInstrumentTest : public ::testing::Test {
protected:
    // Writes the fixture and opens it; the font and its sample reader.
    const SoundFont& load(const Sf2Fixture& fixture) {
        const std::string path = dir.file("font.sf2");
        writeFile(path, fixture.bytes());
        EXPECT_EQ(ReadSoundFont(path, font), SoundFontError::None);
        EXPECT_TRUE(samples.open(path, font));
        return font;
    }
    XiInstrument melodic(const Sf2Fixture& fixture) {
        load(fixture);
        XiInstrument xi;
        EXPECT_TRUE(buildMelodicInstrument(font, font.presets[0], samples, xi));
        return xi;
    }

    TempDir dir;
    SoundFont font;
    SoundFontSamples samples;
};

TEST_F(SoundFontInstrumentTest, AKeyPlaysTheLayerOfVelocity100OrTheNearestWithAllOfItsRegions) {
    struct Case {
        const char* what;
        std::vector<ZoneSpec> zones;
        int16_t expectedValue; // the constant of the sample that key 60 plays
    };
    const std::vector<Case> cases = {
        {"the layer that holds 100", {{{{GenVelRange, sf2Range(0, 63)}}}, {{{GenVelRange, sf2Range(64, 127)}}}}, 200},
        {"the nearest layer when none holds 100",
         {{{{GenVelRange, sf2Range(0, 95)}}}, {{{GenVelRange, sf2Range(110, 127)}}}},
         100},
        // 200 at full level and 100 at -4 dB (100 cB of attenuation, times 0.4).
        {"two regions of one layer, mixed", {{{{GenAttenuation, 100}}}, {{{GenAttenuation, 0}}}}, 263},
        // 200 at -12 dB.
        {"a region over other keys is not chosen",
         {{{{GenKeyRange, sf2Range(0, 59)}}}, {{{GenKeyRange, sf2Range(60, 127)}, {GenAttenuation, 300}}}},
         50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const XiInstrument xi = melodic(zonesFont(c.zones));
        ASSERT_FALSE(xi.samples.empty());
        const XiSample& played = xi.samples[xi.body.noteMap[60]];
        ASSERT_FALSE(played.values.empty());
        EXPECT_EQ(played.values[0], std::lround(c.expectedValue * kSoundFontLevel));
    }
}

TEST_F(SoundFontInstrumentTest, StereoHalvesBecomeOneCentredMonoSampleEvenWithoutLinks) {
    const XiInstrument xi = melodic(zonesFont({{{{GenPan, -500}}, Sf2LeftSample}, {{{GenPan, 500}}, Sf2RightSample}}));
    ASSERT_EQ(xi.samples.size(), 1u);
    // The player sends each half to its side at full gain, a centred sample
    // 0.7071 of it to each side: the mono sample has the pair's energy.
    EXPECT_NEAR(xi.samples[0].values[0], std::sqrt(100.0 * 100 + 200 * 200) * kSoundFontLevel, 1.0);
    EXPECT_EQ(xi.samples[0].header.panning, 128);
    EXPECT_EQ(xi.samples[0].header.volume, 64);
}

TEST_F(SoundFontInstrumentTest, OneSampleSpreadByTwoZonesPlaysAtTheLevelOfBoth) {
    Sf2Fixture f = zonesFont({{{{GenPan, -400}, {GenAttenuation, 200}}}});
    f.instruments[0].zones.push_back({{{GenPan, 400}, {GenAttenuation, 200}}, 0});
    const XiInstrument xi = melodic(f);
    ASSERT_EQ(xi.samples.size(), 1u);
    const Sf2Region quiet = [] {
        Sf2Region r;
        r.gen[GenAttenuation] = 200;
        return r;
    }();
    // Each side gets cos + sin of the pan angle (0.05 pi) of the value 100 at
    // the zones' gain; a centred sample sends 0.7071 of its value to each.
    const double side =
        100 * kSoundFontLevel * sampleAmplitude(quiet) * (std::cos(0.05 * M_PI) + std::sin(0.05 * M_PI));
    const double played = xi.samples[0].values[0] * xi.samples[0].header.volume / 64.0;
    EXPECT_NEAR(played, side / std::sqrt(0.5), 0.02 * played);
    EXPECT_EQ(xi.samples[0].header.panning, 128);
}

// The RMS of values [from, to).
double rms(const std::vector<int16_t>& v, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(v[i]) * v[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

TEST_F(SoundFontInstrumentTest, StereoHalvesWhoseLoopsDifferByAFrameKeepTheWholeSoundAndOneLoop) {
    Sf2Fixture f;
    for (uint16_t side : {Sf2LeftSample, Sf2RightSample}) {
        Sf2FixtureSample s;
        s.name = side == Sf2LeftSample ? "left" : "right";
        s.frames = sineFrames(100, 40);
        s.loopStart = 1000;
        s.loopEnd = side == Sf2LeftSample ? 3000 : 2999;
        s.type = side;
        s.link = side == Sf2LeftSample ? 1 : 0;
        f.samples.push_back(s);
    }
    Sf2FixtureInstrument inst;
    inst.zones.push_back({{{GenPan, -500}, {GenSampleModes, 1}}, 0});
    inst.zones.push_back({{{GenPan, 500}, {GenSampleModes, 1}}, 1});
    f.instruments.push_back(inst);
    Sf2FixturePreset p;
    p.zones.push_back({{}, 0});
    f.presets.push_back(p);
    const XiInstrument xi = melodic(f);
    ASSERT_EQ(xi.samples.size(), 1u);
    const XiSample& s = xi.samples[0];
    // The left half leads: its loop, whole, at the end of the values.
    EXPECT_EQ(s.loopLength, 2000u);
    EXPECT_GE(s.loopStart, 1000u);
    EXPECT_EQ(s.values.size(), size_t(s.loopStart + s.loopLength));
    // Both halves at full level over the loop too: the right one's loop was
    // stretched to the left one's, not cut where the shorter one ends.
    // (Two equal halves, each full on its side, make a centred sine of
    // amplitude 16000 * sqrt 2, RMS 16000.)
    const double expected = 16000 * kSoundFontLevel;
    EXPECT_NEAR(rms(s.values, s.loopStart, s.values.size()), expected, 0.05 * expected);
    // The loop runs on into its start without a step.
    EXPECT_LE(std::abs(s.values.back() - s.values[s.loopStart]), 2000);
}

TEST_F(SoundFontInstrumentTest, TwoLayersPannedApartWithUnrelatedSamplesAreBothHeard) {
    Sf2Fixture f;
    for (int period : {100, 67}) {
        Sf2FixtureSample s;
        s.name = "sine" + std::to_string(period);
        s.frames = sineFrames(period, 30);
        s.loopStart = uint32_t(period * 10);
        s.loopEnd = uint32_t(period * 30);
        f.samples.push_back(s);
    }
    Sf2FixtureInstrument inst;
    inst.zones.push_back({{{GenPan, -500}, {GenSampleModes, 1}}, 0});
    inst.zones.push_back({{{GenPan, 500}, {GenSampleModes, 1}, {GenAttenuation, 60}}, 1});
    f.instruments.push_back(inst);
    Sf2FixturePreset p;
    p.zones.push_back({{}, 0});
    f.presets.push_back(p);
    const XiInstrument xi = melodic(f);
    ASSERT_EQ(xi.samples.size(), 1u);
    const XiSample& s = xi.samples[0];
    ASSERT_GT(s.loopLength, 0u);
    EXPECT_EQ(s.values.size(), size_t(s.loopStart + s.loopLength));
    // How much of each sine the first 2010 frames (20 and 30 whole periods) hold.
    auto share = [&](int period) {
        double dot = 0, norm = 0;
        for (size_t i = 0; i < 2010; ++i) {
            const double sine = std::sin(2 * M_PI * double(i) / period);
            dot += s.values[i] * sine;
            norm += sine * sine;
        }
        return dot / norm;
    };
    const double louder = share(100), quieter = share(67);
    EXPECT_GT(louder, 0.5 * 16000 * kSoundFontLevel);
    // The second layer is 2.4 dB down (60 cB of attenuation, times 0.4).
    EXPECT_NEAR(quieter / louder, std::pow(10.0, -24.0 / 200), 0.05);
    // Centred between them, not taken for a stereo pair's other half.
    EXPECT_NEAR(s.header.panning, 128, 20);
}

TEST_F(SoundFontInstrumentTest, ALouderLayerDelayedTwoSecondsNeitherSilencesTheStartNorIsLost) {
    // Layer 0 (the constant 100) starts at once; layer 1 (200, 6 dB louder
    // for its level) only after 2 s.
    Sf2Fixture f = zonesFont({{{{GenAttenuation, 150}}}, {{{GenDelayVolEnv, 1200}}}});
    for (Sf2FixtureSample& s : f.samples) {
        s.frames.assign(22050, s.frames[0]);
        s.loopStart = 100;
        s.loopEnd = 22050;
    }
    for (Sf2FixtureZone& z : f.instruments[0].zones) z.generators.push_back({GenSampleModes, 1});
    const XiInstrument xi = melodic(f);
    ASSERT_EQ(xi.samples.size(), 1u);
    const XiSample& s = xi.samples[0];
    // The envelope starts at once, at full level.
    EXPECT_EQ(xi.body.volumeEnvelope[0].y.get(), 64);
    // The sample: the first layer alone, then both from 2 s (44100 frames at 22050 Hz).
    ASSERT_GT(s.values.size(), 44100u);
    const double quiet = 100 * sampleAmplitude([] {
                             Sf2Region r;
                             r.gen[GenAttenuation] = 150;
                             return r;
                         }());
    EXPECT_NEAR(s.values[1000] * s.header.volume / 64.0, quiet * kSoundFontLevel, 2);
    EXPECT_NEAR(s.values.back() * s.header.volume / 64.0, (quiet + 200) * kSoundFontLevel, 2);
    EXPECT_GE(s.loopStart, 44100u);
}

TEST_F(SoundFontInstrumentTest, TheModulationEnvelopeOpensTheFilterInTheSample) {
    struct Case {
        const char* what;
        Sf2Generators generators;
        bool brightStart, brightLoop;
    };
    const std::vector<Case> cases = {
        {"a cutoff of 9000 alone", {{GenFilterCutoff, 9000}}, false, false},
        {"opened by 3500", {{GenFilterCutoff, 9000}, {GenModEnvToFilterFc, 3500}}, true, true},
        {"opened by 3500, then closed over 0.5 s",
         {{GenFilterCutoff, 9000}, {GenModEnvToFilterFc, 3500}, {GenDecayModEnv, -1200}, {GenSustainModEnv, 1000}},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 2756 Hz, played at its own pitch: above the 9000 cents' 1.5 kHz, far below
        // 12500's 8.2 kHz.
        Sf2Fixture f;
        f.samples.push_back(highSineSample());
        Sf2FixtureInstrument inst;
        Sf2Generators gens = c.generators;
        gens.push_back({GenSampleModes, 1});
        inst.zones.push_back({gens, 0});
        f.instruments.push_back(inst);
        Sf2FixturePreset p;
        p.zones.push_back({{}, 0});
        f.presets.push_back(p);
        const XiInstrument xi = melodic(f);
        ASSERT_EQ(xi.samples.size(), 1u);
        const XiSample& s = xi.samples[0];
        const double full = 16000 * kSoundFontLevel / std::sqrt(2.0);
        EXPECT_EQ(rms(s.values, 100, 400) > 0.7 * full, c.brightStart);
        EXPECT_EQ(rms(s.values, s.loopStart, s.values.size()) > 0.7 * full, c.brightLoop);
        EXPECT_EQ(s.loopLength, 800u);
    }
}

TEST_F(SoundFontInstrumentTest, AnOpenFiltersResonanceLowersTheLevelAsPlayersDo) {
    struct Case {
        int32_t q; // centibels
        double gain;
    };
    // The gain falls by the square root of the resonance, 10^((Q/10 - 3.01)/20),
    // and never rises above 1.
    for (const Case& c : std::vector<Case>{{0, 1.0}, {100, 0.6686}, {300, 0.2115}}) {
        SCOPED_TRACE(c.q);
        const XiInstrument xi = melodic(zonesFont({{{{GenFilterQ, c.q}}}}));
        ASSERT_EQ(xi.samples.size(), 1u);
        EXPECT_EQ(xi.samples[0].values[100], std::lround(100 * kSoundFontLevel * c.gain));
    }
}

TEST_F(SoundFontInstrumentTest, AScaleTuningOf50PlaysTheMiddleKeysAtTheirPitch) {
    Sf2Fixture f = zonesFont({{{{GenScaleTuning, 50}}, 1, 60, 22050}});
    const XiInstrument xi = melodic(f);
    ASSERT_EQ(xi.samples.size(), size_t(kMaxXiSamples));
    int exact = 0;
    for (int key = 0; key < 96; ++key) {
        const double expected = 22050 * std::pow(2.0, 50.0 * (key - 60) / 1200.0);
        const double cents =
            std::fabs(centsBetween(xmSampleRate(xi.samples[xi.body.noteMap[key]].header, key), expected));
        if (key >= 53 && key <= 67) { EXPECT_LE(cents, 15.0) << key; }
        exact += cents <= 15.0;
    }
    EXPECT_EQ(exact, kMaxXiSamples);
}

TEST_F(SoundFontInstrumentTest, MoreZonesThanSamplesAreMergedAndEveryKeyKeepsItsPitch) {
    std::vector<ZoneSpec> zones;
    for (int z = 0; z < 24; ++z) // 24 splits of 4 keys, each sample recorded at its split's first key
        zones.push_back({{{GenKeyRange, sf2Range(4 * z, 4 * z + 3)}}, 1, uint8_t(4 * z), uint32_t(11025 + 500 * z)});
    const XiInstrument xi = melodic(zonesFont(zones));
    ASSERT_EQ(xi.samples.size(), size_t(kMaxXiSamples));
    std::set<int> used;
    for (int key = 0; key < 96; ++key) {
        SCOPED_TRACE(key);
        const int s = xi.body.noteMap[key];
        ASSERT_LT(s, kMaxXiSamples);
        used.insert(s);
        // Whichever split's sample plays the key, it sounds the key's pitch.
        const XiSample& played = xi.samples[size_t(s)];
        const int zone = int(std::lround(played.values[0] / (100 * kSoundFontLevel))) - 1;
        const double expected = zones[size_t(zone)].rate * std::pow(2.0, (key - 4 * zone) / 12.0);
        EXPECT_LE(std::fabs(centsBetween(xmSampleRate(played.header, key), expected)), 3.2);
        EXPECT_LE(std::abs(key / 4 - zone), 4) << "a key plays a far split";
    }
    EXPECT_EQ(used.size(), size_t(kMaxXiSamples));
}

TEST_F(SoundFontInstrumentTest, TuningGivesTheSoundFontsPitchAtEveryKey) {
    struct Case {
        uint32_t rate;
        uint8_t originalPitch;
        Sf2Generators generators;
        int8_t correction;
        double cents; // the sample's playback at key 60 against its rate, in cents
    };
    const std::vector<Case> cases = {
        {22050, 60, {}, 0, 0},
        {44100, 69, {}, 0, -900},
        {32000, 60, {{GenRootKey, 48}}, 0, 1200},
        {22050, 60, {{GenCoarseTune, -5}, {GenFineTune, 37}}, 0, -463},
        {11025, 60, {{GenFineTune, -12}}, 23, 11},
        {8363, 72, {{GenCoarseTune, 12}}, -50, -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, recorded at " << int(c.originalPitch));
        Sf2Fixture f = zonesFont({{c.generators, 1, c.originalPitch, c.rate}});
        f.samples[0].pitchCorrection = c.correction;
        const XiInstrument xi = melodic(f);
        ASSERT_EQ(xi.samples.size(), 1u);
        for (int key : {24, 60, 90}) {
            const double expected = c.rate * std::pow(2.0, (c.cents + 100.0 * (key - 60)) / 1200.0);
            EXPECT_LE(std::fabs(centsBetween(xmSampleRate(xi.samples[0].header, key), expected)), 3.2) << key;
        }
        EXPECT_EQ(xi.samples[0].header.finetune % 8, 0);
    }
}

TEST_F(SoundFontInstrumentTest, TheVolumeEnvelopeHoldsItsSustainAndReleasesThroughTheFadeout) {
    // Attack 0.5 s, hold 0.25 s, decay 2 s (96 dB), sustain 12 dB down, release 1 s;
    // vibrato of 20 cents at 8.176 Hz after 1 s.
    const XiInstrument xi = melodic(zonesFont({{{{GenAttackVolEnv, -1200},
                                                 {GenHoldVolEnv, -2400},
                                                 {GenDecayVolEnv, 1200},
                                                 {GenSustainVolEnv, 120},
                                                 {GenReleaseVolEnv, 0},
                                                 {GenVibLfoToPitch, 20},
                                                 {GenDelayVibLfo, 0}}}}));
    const InstrumentBody& b = xi.body;
    ASSERT_GE(b.volumePoints, 4);
    EXPECT_EQ(b.volumeType, 3);
    EXPECT_EQ(b.volumeSustain, b.volumePoints - 1);
    EXPECT_EQ(b.volumeEnvelope[0].x.get(), 0);
    EXPECT_EQ(b.volumeEnvelope[0].y.get(), 0);
    EXPECT_EQ(b.volumeEnvelope[1].x.get(), 32); // 0.5 s at 64 ticks per second
    EXPECT_EQ(b.volumeEnvelope[1].y.get(), 64);
    EXPECT_EQ(b.volumeEnvelope[2].x.get(), 48);
    EXPECT_EQ(b.volumeEnvelope[2].y.get(), 64);
    const EnvelopePoint& sustain = b.volumeEnvelope[b.volumeSustain];
    EXPECT_EQ(sustain.x.get(), 48 + 16); // 12 of 96 dB of a 2 s decay
    EXPECT_EQ(sustain.y.get(), 16);      // -12 dB
    for (int i = 1; i < b.volumePoints; ++i) EXPECT_GT(b.volumeEnvelope[i].x.get(), b.volumeEnvelope[i - 1].x.get());
    EXPECT_EQ(b.fadeout.get(), 1280); // 32768 over 0.4 s of ticks
    EXPECT_EQ(b.vibratoDepth, 13);
    EXPECT_EQ(b.vibratoRate, 33);
    EXPECT_EQ(b.vibratoSweep, 64);
}

// A decay is drawn in points down to -36 dB (an envelope value of 1); from
// there one segment runs on to 0 where the decay is 60 dB down, or holds the
// value 1 for a sustain between the two.
TEST_F(SoundFontInstrumentTest, ADecayFadesOnBelowItsLastStepToWhereItIsHeardOut) {
    struct Case {
        const char* what;
        int16_t sustain;                 // centibels
        uint16_t beforeX, beforeY, x, y; // the last two points
        double loopDb;                   // the loop's level in the values, against the sample's start
    };
    // A 2 s decay (96 dB) takes 4/3 ticks per dB. A sustain below the
    // envelope's floor (24 dB) is held there, the rest of its fall in the
    // values, which a soft note's volume can't round away.
    const Case cases[] = {
        {"to silence", 1000, 48, 1, 80, 0, 0},
        {"to a sustain below the last step", 480, 21, 10, 32, 4, -24},
        {"to a sustain between it and the floor", 300, 21, 10, 32, 4, -6},
        {"to a sustain above the floor", 200, 18, 14, 27, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const XiInstrument xi = melodic(oneSineFont({{GenDecayVolEnv, 1200}, {GenSustainVolEnv, c.sustain}}));
        const InstrumentBody& b = xi.body;
        ASSERT_GE(b.volumePoints, 3);
        EXPECT_EQ(b.volumeSustain, b.volumePoints - 1);
        const EnvelopePoint& before = b.volumeEnvelope[b.volumePoints - 2];
        const EnvelopePoint& last = b.volumeEnvelope[b.volumePoints - 1];
        EXPECT_EQ(before.x.get(), c.beforeX);
        EXPECT_EQ(before.y.get(), c.beforeY);
        EXPECT_EQ(last.x.get(), c.x);
        EXPECT_EQ(last.y.get(), c.y);
        ASSERT_LT(xi.body.noteMap[60], xi.samples.size());
        const XiSample& v = xi.samples[xi.body.noteMap[60]];
        ASSERT_GT(v.loopLength, 0u);
        const double loopDb = 20 * std::log10(rms(v.values, v.loopStart, v.values.size()) / rms(v.values, 0, 400));
        EXPECT_NEAR(loopDb, c.loopDb, 3.0); // the bake holds a level within 3 dB of the fall's
    }
}

// Keys that fall at different speeds share one envelope, that of the key
// falling slowest; a sample that falls faster has the difference in its
// values, its loop played over until the fall is heard out and kept after.
// The baked fall speeds up with the key it is played at, so the keys of a
// wide range are shared out between several samples.
TEST_F(SoundFontInstrumentTest, EveryKeyFallsAtItsOwnSpeedWithTheSlowestInTheEnvelope) {
    struct Case {
        const char* what;
        std::vector<Sf2Generators> zones;
        uint16_t lastTick; // where the envelope reaches 0 (60 dB down)
        int kept;          // a key whose sample is the source's, or -1
        int baked;         // a key whose sample falls in its values
        double bakedDb;    // how far it has fallen there 0.25 s into the note
        int apart;         // a key of the same zone that plays another sample
    };
    const Sf2Generators silent = {{GenSustainVolEnv, 1000}};
    auto zone = [&](Sf2Generators g) {
        g.insert(g.end(), silent.begin(), silent.end());
        return g;
    };
    const Case cases[] = {
        {"a slow low range (8 s) and a fast high one (1 s)",
         {zone({{GenKeyRange, sf2Range(0, 59)}, {GenDecayVolEnv, 3600}}),
          zone({{GenKeyRange, sf2Range(60, 127)}, {GenDecayVolEnv, 0}})},
         320, // 5 s
         36,
         72,
         96 * 0.25 * (1 - 1.0 / 8),
         90},
        // 1 s at key 60, twice as long per octave below: key 0 falls slowest (32 s).
        {"keynumToVolEnvDecay",
         {zone({{GenDecayVolEnv, 0}, {GenKeyToVolEnvDecay, 100}})},
         1280,
         -1,
         60,
         24 * (1 - 1.0 / 32),
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sf2Fixture f = oneSineFont();
        f.instruments[0].zones.clear();
        for (Sf2Generators g : c.zones) {
            g.push_back({GenSampleModes, 1});
            f.instruments[0].zones.push_back({g, 0});
        }
        const XiInstrument xi = melodic(f);
        const InstrumentBody& b = xi.body;
        ASSERT_GE(b.volumePoints, 2);
        EXPECT_EQ(b.volumeEnvelope[b.volumePoints - 1].x.get(), c.lastTick);
        EXPECT_EQ(b.volumeEnvelope[b.volumePoints - 1].y.get(), 0);
        if (c.kept >= 0) {
            const XiSample& kept = xi.samples[b.noteMap[c.kept]];
            EXPECT_EQ(kept.values.size(), 3000u);
            EXPECT_EQ(kept.loopStart, 1000u);
            EXPECT_EQ(kept.loopLength, 2000u);
        }
        EXPECT_NE(b.noteMap[c.baked], b.noteMap[c.apart]);
        const XiSample& baked = xi.samples[b.noteMap[c.baked]];
        EXPECT_EQ(baked.loopLength, 2000u);
        EXPECT_GT(baked.loopStart, 1000u);
        EXPECT_EQ((baked.loopStart - 1000) % 2000, 0u);
        EXPECT_EQ(baked.values.size(), size_t(baked.loopStart) + baked.loopLength);
        // Where the player is 0.25 s into the note at that key.
        const size_t quarter = size_t(0.25 * xmSampleRate(baked.header, c.baked));
        const double fallen =
            20 * std::log10(rms(baked.values, quarter - 200, quarter + 200) / rms(baked.values, 0, 400));
        EXPECT_NEAR(fallen, -c.bakedDb, 2.0);
        // The loop, where the fall is heard out, stays silent or nearly so.
        EXPECT_LT(rms(baked.values, baked.loopStart, baked.values.size()), rms(baked.values, 0, 400) / 100);
    }
}

TEST_F(SoundFontInstrumentTest, LoopsAreForwardFromTheLoopPointsAndTheDataEndsWithTheLoop) {
    struct Case {
        const char* what;
        Sf2Generators generators;
        size_t frames;
        uint32_t loopStart, loopLength;
        int16_t first;
    };
    const std::vector<Case> cases = {
        {"loop", {{GenSampleModes, 1}}, 3000, 1000, 2000, 0},
        {"loop then to the end", {{GenSampleModes, 3}}, 3000, 1000, 2000, 0},
        {"no loop", {{GenSampleModes, 0}}, 4000, 0, 0, 0},
        {"start and loop moved",
         {{GenSampleModes, 1}, {GenStartOffset, 25}, {GenEndLoopOffset, -100}},
         2875,
         975,
         1900,
         16000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sf2Fixture f = oneSineFont(c.generators);
        f.instruments[0].zones[0].generators = c.generators; // without oneSineFont's own mode
        const XiInstrument xi = melodic(f);
        ASSERT_EQ(xi.samples.size(), 1u);
        EXPECT_EQ(xi.samples[0].values.size(), c.frames);
        EXPECT_EQ(xi.samples[0].loopStart, c.loopStart);
        EXPECT_EQ(xi.samples[0].loopLength, c.loopLength);
        EXPECT_EQ(xi.samples[0].values[0], std::lround(c.first * kSoundFontLevel));
    }
}

TEST_F(SoundFontInstrumentTest, DrumKitsHoldFifteenSoundsEachAndMapEveryDrumNote) {
    std::vector<ZoneSpec> zones;
    for (int n = 35; n < 55; ++n) zones.push_back({{{GenKeyRange, sf2Range(n, n)}}, 1, uint8_t(n)});
    // Three keys of one zone that plays one pitch on all of them.
    zones.push_back({{{GenKeyRange, sf2Range(60, 62)}, {GenScaleTuning, 0}}, 1, 61});
    load(zonesFont(zones, 128));
    Sf2DrumKits kits;
    ASSERT_TRUE(buildDrumKits(font, font.presets[0], samples, kits));
    ASSERT_EQ(kits.kits.size(), 2u);
    EXPECT_EQ(kits.kits[0].samples.size(), 16u);
    EXPECT_EQ(kits.kits[1].samples.size(), 1u + 23 - 15);
    EXPECT_EQ(kits.notesMapped, 23);
    EXPECT_EQ(kits.notesDropped, 0);
    for (const XiInstrument& kit : kits.kits) {
        EXPECT_TRUE(kit.samples[0].values.empty()) << "sample 0 is the silent sample";
        EXPECT_EQ(kit.body.volumeType, 3);
    }
    for (int n = 0; n < 96; ++n) {
        SCOPED_TRACE(n);
        const bool drum = (n >= 35 && n < 55) || (n >= 60 && n <= 62);
        int kitsPlaying = 0;
        for (const XiInstrument& kit : kits.kits) {
            const int s = kit.body.noteMap[n];
            if (s == 0) continue;
            ++kitsPlaying;
            // Every drum sounds at its recorded pitch (22050 Hz) on its own note.
            EXPECT_LE(std::fabs(centsBetween(xmSampleRate(kit.samples[size_t(s)].header, n), 22050)), 3.2);
        }
        EXPECT_EQ(kitsPlaying, drum ? 1 : 0);
    }
}

// A kit of one drum: a constant 1000 over 0.1 s at 22050 Hz, looped from
// frame 200 where looped, on key 36.
Sf2Fixture oneDrumFont(Sf2Generators generators, bool looped, int16_t presetAttenuation = 0) {
    Sf2Fixture f;
    Sf2FixtureSample s;
    s.frames.assign(2205, 1000);
    s.loopStart = 200;
    s.loopEnd = 2205;
    s.originalPitch = 36;
    f.samples.push_back(s);
    generators.push_back({GenKeyRange, sf2Range(36, 36)});
    if (looped) generators.push_back({GenSampleModes, 1});
    Sf2FixtureInstrument inst;
    inst.zones.push_back({generators, 0});
    f.instruments.push_back(inst);
    Sf2FixturePreset p;
    p.bank = 128;
    p.zones.push_back({{{GenAttenuation, presetAttenuation}}, 0});
    f.presets.push_back(p);
    return f;
}

TEST_F(SoundFontInstrumentTest, EachDrumOfAKitSoundsItsOwnVolumeEnvelope) {
    // The kit's envelope is flat while the key is down (it was all a drum
    // had: a kick that decays 96 dB in a second kept its full level, 8 dB
    // too loud over the first 0.3 s against a drum that holds its level).
    constexpr double kRate = 22050, kFull = 1000 * kSoundFontLevel;
    struct Case {
        const char* what;
        Sf2Generators generators;
        bool looped;
        size_t frames;                  // of the sample
        uint32_t loopStart, loopLength; // 0 0: none
        double seconds, gain;           // the level that far into the note
    };
    const std::vector<Case> cases = {
        {"a kick decaying to silence ends 60 dB down, its loop played over",
         {{GenDecayVolEnv, 0}, {GenSustainVolEnv, 1000}},
         true,
         13782, // 0.625 s
         0,
         0,
         0.3125,
         0.0316},
        {"a conga without an envelope keeps its loop at full level", {}, true, 2205, 200, 2005, 0.05, 1.0},
        {"a hold, then a decay to 12 dB down: the loop follows the decay at that level",
         {{GenHoldVolEnv, -2400}, {GenDecayVolEnv, 0}, {GenSustainVolEnv, 120}},
         true,
         200 + 6 * 2005, // the loop starts past 0.375 s (frame 8269), where the decay ends
         200 + 5 * 2005,
         2005,
         0.5,
         0.2512},
        {"an attack of 0.1 s rises linearly", {{GenAttackVolEnv, -3986}}, false, 2205, 0, 0, 0.05, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(oneDrumFont(c.generators, c.looped));
        Sf2DrumKits kits;
        ASSERT_TRUE(buildDrumKits(font, font.presets[0], samples, kits));
        ASSERT_EQ(kits.kits.size(), 1u);
        const XiSample& drum = kits.kits[0].samples[kits.kits[0].body.noteMap[36]];
        EXPECT_EQ(drum.values.size(), c.frames);
        EXPECT_EQ(drum.loopStart, c.loopStart);
        EXPECT_EQ(drum.loopLength, c.loopLength);
        EXPECT_EQ(kits.kits[0].body.volumePoints, 1);
        EXPECT_NEAR(drum.values[size_t(c.seconds * kRate)], kFull * c.gain, 1.0);
        if (c.loopLength) {
            for (size_t i = c.loopStart; i < drum.values.size(); ++i)
                ASSERT_EQ(drum.values[i], drum.values[c.loopStart]) << "the loop holds one level, at " << i;
        }
    }
}

TEST_F(SoundFontInstrumentTest, ANegativeAttenuationIsLouderAsFarAsVelocity100Allows) {
    // A SoundFont player clips the initial attenuation plus the velocity's
    // (41.5 cB at velocity 100) at 0: a kick at -100 cB (in a preset, over
    // an instrument's 0) sounds 4 dB above a drum at 0 at that velocity.
    // It sounded at the same level before.
    struct Case {
        int16_t attenuation;
        double gain;
    };
    const std::vector<Case> cases = {
        {100, 0.6310},  // -4 dB: 0.4 of 100 cB
        {0, 1.0},       //
        {-100, 1.5849}, // +4 dB
        {-300, 1.6139}, // as far as velocity 100 reaches: -104 of the generator, +4.16 dB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attenuation);
        load(oneDrumFont({}, false, c.attenuation));
        Sf2DrumKits kits;
        ASSERT_TRUE(buildDrumKits(font, font.presets[0], samples, kits));
        const XiSample& drum = kits.kits[0].samples[kits.kits[0].body.noteMap[36]];
        EXPECT_NEAR(drum.values[0], 1000 * kSoundFontLevel * c.gain, 0.5);
        EXPECT_EQ(drum.header.volume, 64);
    }
}

} // namespace
} // namespace korven::test
