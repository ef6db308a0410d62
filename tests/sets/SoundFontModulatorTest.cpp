// SoundFont modulators: how they are read, which ones a region plays with,
// what each gives a note of known key and velocity, and how the samples of
// an import sound with them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "SoundFontTestHelpers.h"
#include "fixtures/TempDir.h"
#include "sets/SoundFontEnvelope.h"
#include "sets/SoundFontInstrument.h"
#include "sets/SoundFontModulators.h"

namespace korven::test {
namespace {

// Source words: index, then 0x80 MIDI controller, 0x100 negative, 0x200
// bipolar, curve type from bit 10 (1 concave, 2 convex, 3 switch).
constexpr uint16_t kVelocity = 2, kKey = 3, kPitchWheel = 14;
constexpr uint16_t kNegative = 0x100, kBipolar = 0x200, kConcave = 1 << 10, kConvex = 2 << 10, kSwitch = 3 << 10;
constexpr uint16_t cc(uint16_t n) { return uint16_t(0x80 | n); }
// The default velocity-to-attenuation modulator's source, and the velocity
// switch that the reference player's default velocity-to-cutoff one has.
constexpr uint16_t kVelocityAttenuationSource = kVelocity | kNegative | kConcave;
constexpr uint16_t kVelocitySwitch = kVelocity | kSwitch;

Sf2Modulator mod(uint16_t source, uint16_t destination, int32_t amount, uint16_t amountSource = 0,
                 uint16_t transform = 0) {
    return {source, destination, amount, amountSource, transform};
}

TEST(SoundFontModulators, EachGivesTheValueItsSourcesHaveForTheNote) {
    struct Case {
        const char* what;
        Sf2Modulator m;
        int key, velocity;
        double expected;
    };
    // Inputs count from 0 to 127; the concave curve is -20/96 log10(((127 - x) / 127)^2).
    const double concave27 = -20.0 / 96 * std::log10(std::pow(100.0 / 127, 2));
    const std::vector<Case> cases = {
        {"velocity, linear", mod(kVelocity, GenModEnvToFilterFc, 6500), 60, 100, 6500 * 100 / 127.0},
        {"velocity, negative", mod(kVelocity | kNegative, GenFilterCutoff, -2400), 60, 100, -2400 * 27 / 127.0},
        {"velocity, negative concave at 100", mod(kVelocityAttenuationSource, GenAttenuation, 960), 60, 100,
         960 * concave27},
        {"velocity, negative concave at 127", mod(kVelocityAttenuationSource, GenAttenuation, 960), 60, 127, 0},
        {"velocity, negative concave at 0", mod(kVelocityAttenuationSource, GenAttenuation, 960), 60, 0, 960},
        {"velocity, convex at 127", mod(kVelocity | kConvex, GenFilterQ, 100), 60, 127, 100},
        {"velocity, switch below half", mod(kVelocity | kSwitch, GenFilterQ, 100), 60, 63, 0},
        {"velocity, switch at half", mod(kVelocity | kSwitch, GenFilterQ, 100), 60, 64, 100},
        {"key, bipolar at 0", mod(kKey | kBipolar, GenFilterCutoff, 1929), 0, 100, -1929},
        {"key, bipolar at 127", mod(kKey | kBipolar, GenFilterCutoff, 1929), 127, 100, 1929},
        {"key scaled by velocity", mod(kKey | kNegative, GenReleaseVolEnv, 1901, kVelocity), 27, 127,
         1901 * 100 / 127.0},
        {"absolute transform", mod(kKey | kBipolar, GenFilterCutoff, 1000, 0, 2), 0, 100, 1000},
        {"a controller at its initial value (balance, 64)", mod(cc(8), GenPan, 127), 60, 100, 64},
        {"a controller initially 0", mod(cc(21), GenFilterCutoff, 3000), 60, 100, 0},
        {"a sound controller, initially 64", mod(cc(74), GenFilterCutoff, 127), 60, 100, 64},
        {"no primary source", mod(0, GenFilterCutoff, 3000), 60, 100, 0},
        {"volume: the converter plays it", mod(cc(7) | kNegative | kConcave, GenAttenuation, 960), 60, 100, 0},
        {"modulation wheel: the converter plays it", mod(cc(1) | kNegative, GenVibLfoToPitch, 50), 60, 100, 0},
        {"pitch wheel: the converter plays it", mod(kPitchWheel | kBipolar, GenFineTune, 12700), 60, 100, 0},
        {"the reference default velocity-to-cutoff",
         mod(kVelocity | kNegative, GenFilterCutoff, -2400, kVelocitySwitch), 60, 20, 0},
        {"an unknown transform", mod(kVelocity, GenFilterCutoff, 1000, 0, 7), 60, 100, 0},
        {"an unknown curve", mod(kVelocity | (5 << 10), GenFilterCutoff, 1000), 60, 100, 0},
        {"bank select, which no modulator may take", mod(cc(0), GenFilterCutoff, 1000), 60, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(modulatorValue(c.m, c.key, c.velocity), c.expected, 1e-9);
    }
}

TEST(SoundFontModulators, InstrumentsReplaceTheDefaultsAndPresetsAddToThem) {
    auto zone = [](std::vector<Sf2Modulator> mods) {
        Sf2Zone z;
        z.modulators = std::move(mods);
        return z;
    };
    const Sf2Modulator velAtt = mod(kVelocityAttenuationSource, GenAttenuation, 0);
    const Sf2Modulator keyCut = mod(kKey | kBipolar, GenFilterCutoff, 1000);
    auto amountOf = [](const std::vector<Sf2Modulator>& list, const Sf2Modulator& m) {
        int found = 0;
        int32_t amount = 0;
        for (const Sf2Modulator& o : list)
            if (o.sameAs(m)) {
                ++found;
                amount = o.amount;
            }
        EXPECT_LE(found, 1) << "one entry per identity";
        return found ? amount : -99999;
    };
    const size_t defaults = sf2DefaultModulators().size();
    EXPECT_EQ(amountOf(sf2DefaultModulators(), velAtt), 960);

    // The instrument's global zone, its local zone over it, the preset's two adding.
    auto withAmount = [](Sf2Modulator m, int32_t a) {
        m.amount = a;
        return m;
    };
    const std::vector<Sf2Modulator> list =
        resolveModulators(zone({velAtt, withAmount(keyCut, 300)}), zone({withAmount(keyCut, 500)}),
                          zone({withAmount(velAtt, 800)}), zone({withAmount(velAtt, 700), withAmount(keyCut, 50)}));
    EXPECT_EQ(list.size(), defaults + 1);
    EXPECT_EQ(amountOf(list, velAtt), 700);      // 0 from the instrument, then the preset's local 700 added
    EXPECT_EQ(amountOf(list, keyCut), 500 + 50); // local over global, the preset's added

    // A preset modulator of an identity nobody else has joins the list.
    const std::vector<Sf2Modulator> joined = resolveModulators({}, {}, {}, zone({keyCut}));
    EXPECT_EQ(joined.size(), defaults + 1);
    EXPECT_EQ(amountOf(joined, keyCut), 1000);
}

TEST(SoundFontModulators, AModulatedRegionCarriesTheValuesOnceAndTheAttenuationOnlyItsDeparture) {
    Sf2Region r;
    r.gen[GenFilterCutoff] = 6237;
    r.gen[GenAttenuation] = 100;
    r.modulators = sf2DefaultModulators();
    r.modulators.push_back(mod(kVelocity, GenModEnvToFilterFc, 6500));
    const Sf2Region plain = modulatedRegion(r, 60, 100);
    EXPECT_EQ(plain.gen[GenModEnvToFilterFc], std::lround(6500 * 100 / 127.0));
    EXPECT_EQ(plain.gen[GenFilterCutoff], 6237);
    EXPECT_EQ(plain.gen[GenAttenuation], 100); // the default velocity curve is the converter's
    EXPECT_TRUE(plain.modulators.empty());
    EXPECT_EQ(modulatedRegion(plain, 60, 100).gen, plain.gen);

    // The default curve replaced by one of 700: 260/960 of its value at velocity 100
    // comes off, in the generator's units (players scale it by 0.4, not what modulators add).
    r.modulators[0].amount = 700;
    const double departure = -260 * (-20.0 / 96 * std::log10(std::pow(100.0 / 127, 2)));
    EXPECT_EQ(modulatedRegion(r, 60, 100).gen[GenAttenuation], std::lround(100 + departure / 0.4));
}

// A font of one looped 2756 Hz sine (8 frames a period at 22050 Hz), played
// at its own pitch by every zone (each zone sets its root key).
struct Zone {
    Sf2Generators generators;
    Sf2Modulators modulators;
};
struct Modulated {
    Modulated(std::vector<Zone> z = {}, Sf2Modulators ig = {}, Sf2Modulators pg = {}, Sf2Modulators p = {})
        : zones(std::move(z)), instrumentGlobal(std::move(ig)), presetGlobal(std::move(pg)), preset(std::move(p)) {}
    std::vector<Zone> zones;
    Sf2Modulators instrumentGlobal, presetGlobal, preset;
};

Sf2Fixture sineFont(const Modulated& m) {
    Sf2Fixture f;
    f.samples.push_back(highSineSample());
    Sf2FixtureInstrument inst;
    f.instrumentGlobalModulators = {m.instrumentGlobal};
    for (const Zone& z : m.zones) {
        Sf2Generators gens = z.generators;
        gens.push_back({GenSampleModes, 1});
        inst.zones.push_back({gens, 0, z.modulators});
    }
    f.instruments.push_back(inst);
    Sf2FixturePreset p;
    f.presetGlobalModulators = {m.presetGlobal};
    p.zones.push_back({{}, 0, m.preset});
    f.presets.push_back(p);
    return f;
}

class SoundFontModulatorImport : public ::testing::Test {
protected:
    XiInstrument melodic(const Sf2Fixture& fixture, int16_t* velocityDepth = nullptr) {
        const std::string path = dir.file("font.sf2");
        writeFile(path, fixture.bytes());
        EXPECT_EQ(ReadSoundFont(path, font), SoundFontError::None);
        EXPECT_TRUE(samples.open(path, font));
        XiInstrument xi;
        EXPECT_TRUE(buildMelodicInstrument(font, font.presets[0], samples, xi, nullptr, velocityDepth));
        return xi;
    }
    // How much of the sine's level a sample keeps over its loop.
    static double keptOfSine(const XiSample& s) {
        double sum = 0;
        for (size_t i = s.loopStart; i < s.values.size(); ++i) sum += double(s.values[i]) * s.values[i];
        const double rms = std::sqrt(sum / double(s.values.size() - s.loopStart)) * s.header.volume / 64.0;
        return rms / (16000 * kSoundFontLevel / std::sqrt(2.0));
    }

    TempDir dir;
    SoundFont font;
    SoundFontSamples samples;
};

TEST_F(SoundFontModulatorImport, VelocityModulatorsOpenAndCloseTheFilterAsTheyStack) {
    // A velocity-to-cutoff modulator of the older form (no second source)
    // lowers the cutoff by its amount times 27/127 at velocity 100.
    const Sf2FixtureModulator lower{kVelocity | kNegative, GenFilterCutoff, -4800, 0, 0};
    const Sf2FixtureModulator lowerMore{kVelocity | kNegative, GenFilterCutoff, -9600, 0, 0};
    const Sf2FixtureModulator lowerNone{kVelocity | kNegative, GenFilterCutoff, 0, 0, 0};
    const Sf2Generators open = {{GenFilterCutoff, 11500}, {GenRootKey, 60}}; // 6.3 kHz
    struct Case {
        const char* what;
        Modulated font;
        bool bright;
    };
    const std::vector<Case> cases = {
        {"a cutoff of 300 Hz", {{{{{GenFilterCutoff, 6237}}, {}}}}, false},
        // The piano of a common General MIDI SoundFont: a closed filter that the
        // modulation envelope opens by as much as the velocity gives it.
        {"300 Hz, opened by velocity through the modulation envelope",
         {{{{{GenFilterCutoff, 6237}}, {}}}, {}, {}, {{kVelocity, GenModEnvToFilterFc, 6500, 0, 0}}},
         true},
        {"6.3 kHz", {{{open, {}}}}, true},
        {"lowered by 2040 cents (an instrument zone)", {{{open, {lowerMore}}}}, false},
        {"lowered by 1020 cents (a preset zone)", {{{open, {}}}, {}, {}, {lower}}, true},
        {"1020 cents from the instrument, 1020 added by the preset", {{{open, {lower}}}, {}, {}, {lower}}, false},
        {"the instrument's global lowering replaced by its zone's 0", {{{open, {lowerNone}}}, {lowerMore}}, true},
        {"the preset's global lowering replaced by its zone's 0", {{{open, {}}}, {}, {lowerMore}, {lowerNone}}, true},
        // The reference player's default (a velocity switch as second source)
        // lowers nothing, whatever amount a zone gives it.
        {"the default's identity",
         {{{open, {{kVelocity | kNegative, GenFilterCutoff, -9600, kVelocitySwitch, 0}}}}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const XiInstrument xi = melodic(sineFont(c.font));
        ASSERT_EQ(xi.samples.size(), 1u);
        EXPECT_EQ(keptOfSine(xi.samples[0]) > 0.75, c.bright) << keptOfSine(xi.samples[0]);
        EXPECT_EQ(keptOfSine(xi.samples[0]) < 0.55, !c.bright) << keptOfSine(xi.samples[0]);
    }
}

TEST_F(SoundFontModulatorImport, AKeyToCutoffModulatorDarkensTheLowKeysAndBrightensTheHighOnes) {
    // Two zones; their samples are built at keys 47 and 72, where the key's
    // bipolar modulator moves a 3.3 kHz cutoff by -1247 and +643 cents.
    const Sf2FixtureModulator byKey{kKey | kBipolar, GenFilterCutoff, 4800, 0, 0};
    Modulated m;
    m.zones = {{{{GenKeyRange, sf2Range(0, 59)}, {GenRootKey, 47}, {GenFilterCutoff, 10500}}, {byKey}},
               {{{GenKeyRange, sf2Range(60, 127)}, {GenRootKey, 72}, {GenFilterCutoff, 10500}}, {byKey}}};
    const XiInstrument xi = melodic(sineFont(m));
    ASSERT_EQ(xi.samples.size(), 2u);
    const double low = keptOfSine(xi.samples[xi.body.noteMap[47]]);
    const double high = keptOfSine(xi.samples[xi.body.noteMap[72]]);
    EXPECT_LT(low, 0.5);
    EXPECT_GT(high, 0.85);
}

TEST_F(SoundFontModulatorImport, AVelocityCurveOtherThanTheDefaultIsThePresetsVelocityDepth) {
    // A zone's own velocity-to-attenuation amount becomes the program's
    // velocity depth (percent of the default's 960 cB), which the converter
    // plays; the sample is built for that curve, so that at velocity 100 it
    // keeps only what the depth's rounding (and any other velocity
    // modulator) departs from it.
    const double concave27 = -20.0 / 96 * std::log10(std::pow(100.0 / 127, 2));
    struct Case {
        const char* what;
        Sf2Modulators instrument, preset;
        int depth;        // the preset's velocity depth, 0 = the default curve
        double centibels; // what the modulators add to the level of the depth's curve
    };
    const std::vector<Case> cases = {
        {"the default", {}, {}, 0, 0},
        {"turned off: the shallowest depth",
         {{kVelocityAttenuationSource, GenAttenuation, 0, 0, 0}},
         {},
         1,
         -9.6 * concave27},
        {"turned off by the instrument, 700 from the preset",
         {{kVelocityAttenuationSource, GenAttenuation, 0, 0, 0}},
         {{kVelocityAttenuationSource, GenAttenuation, 700, 0, 0}},
         73,
         (700 - 700.8) * concave27},
        {"a linear curve besides the default",
         {{kVelocity | kNegative, GenAttenuation, 96, 0, 0}},
         {},
         0,
         96 * 27 / 127.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Modulated m;
        m.zones = {{{}, c.instrument}};
        m.preset = c.preset;
        int16_t depth = -1;
        const XiInstrument xi = melodic(sineFont(m), &depth);
        ASSERT_EQ(xi.samples.size(), 1u);
        EXPECT_EQ(depth, c.depth);
        EXPECT_NEAR(keptOfSine(xi.samples[0]), std::pow(10.0, -c.centibels / 200), 0.005);
    }
}

// Reading: the modulators of every zone, and the damaged tables.
Sf2Fixture readerFont() {
    Modulated m;
    m.zones = {{{{GenKeyRange, sf2Range(0, 63)}},
                {{kVelocity, GenModEnvToFilterFc, 6500, 0, 0}, {kVelocity, GenModEnvToFilterFc, 100, 0, 0}}},
               {{{GenKeyRange, sf2Range(64, 127)}}, {}}};
    m.instrumentGlobal = {{kKey | kBipolar, GenFilterCutoff, 1929, 0, 0}};
    m.preset = {{kVelocityAttenuationSource, GenAttenuation, 700, 0, 0}};
    return sineFont(m);
}

TEST(SoundFontModulatorReader, KeepsEachZonesModulatorsAndAGlobalZoneOfModulatorsAlone) {
    SoundFontError error;
    const SoundFont font = parsed(readerFont(), &error);
    ASSERT_EQ(error, SoundFontError::None);
    ASSERT_EQ(font.instruments.size(), 1u);
    const Sf2ZoneList& inst = font.instruments[0];
    ASSERT_EQ(inst.zones.size(), 2u);
    // A repeat of a modulator in one zone is ignored.
    EXPECT_EQ(inst.zones[0].modulators, (std::vector<Sf2Modulator>{mod(kVelocity, GenModEnvToFilterFc, 6500)}));
    EXPECT_TRUE(inst.zones[1].modulators.empty());
    EXPECT_EQ(inst.global.modulators, (std::vector<Sf2Modulator>{mod(kKey | kBipolar, GenFilterCutoff, 1929)}));
    EXPECT_EQ(font.presets[0].zones.at(0).modulators,
              (std::vector<Sf2Modulator>{mod(kVelocityAttenuationSource, GenAttenuation, 700)}));
    EXPECT_TRUE(font.warnings.empty());
}

TEST(SoundFontModulatorReader, DamagedModulatorTablesAreRefusedOrLeftOutAsTheirDamageAllows) {
    const std::vector<uint8_t> good = readerFont().bytes();
    struct Case {
        const char* what;
        const char* bag;      // the bag table whose modulator index is damaged, or nullptr
        const char* resize;   // the modulator table whose size is damaged, or nullptr
        SoundFontError error; // then: modulators left out with a warning
    };
    const std::vector<Case> cases = {
        {"an instrument zone's modulators past the table", "ibag", nullptr, SoundFontError::BadStructure},
        {"a preset zone's modulators past the table", "pbag", nullptr, SoundFontError::BadStructure},
        {"an imod size of no whole records", nullptr, "imod", SoundFontError::None},
        {"a pmod size of no whole records", nullptr, "pmod", SoundFontError::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = good;
        if (c.bag) {
            const size_t bag = chunkData(b, c.bag);
            b.at(bag + 2) = 0xF0; // the first zone's modulators begin beyond the table
        } else {
            // One byte fewer: the last byte reads as the pad of an odd chunk, so
            // the chunk that follows still starts where it did.
            const size_t data = chunkData(b, c.resize);
            b.at(data - 4) = uint8_t(b.at(data - 4) - 1);
        }
        SoundFont font;
        const SoundFontError e = ParseSoundFont(b.data(), b.size(), font);
        EXPECT_EQ(e, c.error);
        if (e != SoundFontError::None) continue;
        for (const Sf2ZoneList& i : font.instruments) EXPECT_TRUE(i.global.modulators.empty());
        for (const Sf2ZoneList& i : font.instruments)
            for (const Sf2Zone& z : i.zones) EXPECT_TRUE(z.modulators.empty());
        for (const Sf2Preset& p : font.presets)
            for (const Sf2Zone& z : p.zones) EXPECT_TRUE(z.modulators.empty());
        ASSERT_EQ(font.warnings.size(), 1u);
        EXPECT_NE(font.warnings[0].find("modulator"), std::string::npos);
    }
}

TEST(SoundFontModulatorReader, AZoneKeepsAtMostItsShareOfModulators) {
    Modulated m;
    m.zones = {{{}, {}}};
    for (uint16_t i = 0; i < kMaxZoneModulators + 5; ++i)
        m.zones[0].modulators.push_back({cc(uint16_t(20 + i)), GenFilterCutoff, 100, 0, 0});
    SoundFontError error;
    const SoundFont font = parsed(sineFont(m), &error);
    ASSERT_EQ(error, SoundFontError::None);
    EXPECT_EQ(font.instruments.at(0).zones.at(0).modulators.size(), kMaxZoneModulators);
    ASSERT_EQ(font.warnings.size(), 1u);
    EXPECT_NE(font.warnings[0].find(": 5"), std::string::npos);
}

// A General MIDI SoundFont of Debian's whose pianos have a closed filter
// (about 300 Hz) that a velocity-to-modulation-envelope modulator opens.
constexpr const char* kMuseScoreLite = "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3";

double energyDb(const XiSample& s) {
    double sum = 0;
    for (int16_t v : s.values) sum += double(v) * v;
    const double rms = std::sqrt(sum / double(std::max<size_t>(s.values.size(), 1))) * s.header.volume / 64.0;
    return 20 * std::log10(rms + 1e-9);
}

TEST(SoundFontModulatorReal, TheMuseScorePianosSoundThroughTheFilterTheirModulatorsOpen) {
    struct stat st {};
    if (::stat(kMuseScoreLite, &st) != 0)
        GTEST_SKIP() << kMuseScoreLite << " is not installed (musescore-general-soundfont-small)";
    SoundFont font;
    ASSERT_EQ(ReadSoundFont(kMuseScoreLite, font), SoundFontError::None);
    SoundFontSamples samples;
    ASSERT_TRUE(samples.open(kMuseScoreLite, font));
    // The same presets with every modulator taken out: the filter stays shut.
    SoundFont unmodulated = font;
    auto clear = [](Sf2ZoneList& list) {
        list.global.modulators.clear();
        for (Sf2Zone& z : list.zones) z.modulators.clear();
    };
    for (Sf2ZoneList& list : unmodulated.instruments) clear(list);
    for (Sf2Preset& p : unmodulated.presets) clear(p);
    for (int program : {0, 3}) {
        SCOPED_TRACE(program);
        size_t index = font.presets.size();
        for (size_t i = 0; i < font.presets.size(); ++i)
            if (font.presets[i].bank == 0 && font.presets[i].program == program) index = i;
        ASSERT_LT(index, font.presets.size());
        XiInstrument open, shut;
        ASSERT_TRUE(buildMelodicInstrument(font, font.presets[index], samples, open));
        ASSERT_TRUE(buildMelodicInstrument(unmodulated, unmodulated.presets[index], samples, shut));
        ASSERT_EQ(open.samples.size(), shut.samples.size());
        // Middle C, well above the shut filter's 300 Hz in most of its energy.
        const XiSample& a = open.samples.at(open.body.noteMap[60]);
        const XiSample& b = shut.samples.at(shut.body.noteMap[60]);
        EXPECT_GT(energyDb(a), energyDb(b) + 12) << energyDb(a) << " " << energyDb(b);
        EXPECT_GT(energyDb(a), 20 * std::log10(32767 * kSoundFontLevel) - 40); // no quieter than -40 dB
    }
}

} // namespace
} // namespace korven::test
