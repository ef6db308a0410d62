#include "SoundFontModulators.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace korven {

namespace {

// A source word: the controller index in the low 7 bits, then whether it is
// a MIDI controller, its direction, its polarity and its curve type.
constexpr uint16_t kSourceIndex = 0x7F;
constexpr uint16_t kMidiController = 0x80;
constexpr uint16_t kNegative = 0x100;
constexpr uint16_t kBipolar = 0x200;
constexpr int kCurveShift = 10;
enum Curve { Linear = 0, Concave = 1, Convex = 2, Switch = 3 };

// The general controllers (sources that are no MIDI controller).
enum GeneralSource : uint16_t {
    NoController = 0,
    NoteOnVelocity = 2,
    NoteOnKey = 3,
    PolyPressure = 10,
    ChannelPressure = 13,
    PitchWheel = 14,
    PitchWheelSensitivity = 16,
};
constexpr uint16_t kAbsoluteTransform = 2;

constexpr uint16_t source(uint16_t index, uint16_t flags, Curve curve) {
    return uint16_t(index | flags | (curve << kCurveShift));
}
constexpr uint16_t cc(uint16_t n) { return uint16_t(kMidiController | n); }

// The reference player's defaults. Its velocity-to-cutoff modulator has a
// velocity switch as its second source, and it plays no cutoff change for
// it at all: SoundFonts name that identity to turn the lowering off.
const Sf2Modulator kVelocityToAttenuation{source(NoteOnVelocity, kNegative, Concave), GenAttenuation, 960, 0, 0};
const Sf2Modulator kVelocityToCutoff{source(NoteOnVelocity, kNegative, Linear), GenFilterCutoff, -2400,
                                     source(NoteOnVelocity, 0, Switch), 0};

// Controllers a modulator may not take: bank select, data entry, the
// (N)RPN numbers and the channel mode messages.
bool controllerAllowed(int n) { return n != 0 && n != 6 && n != 32 && n != 38 && (n < 98 || n > 101) && n < 120; }

// Controllers whose modulators the converter plays itself (or leaves to the
// player): modulation wheel, volume, pan, expression, reverb and chorus.
bool controllerPlayed(int n) { return n == 1 || n == 7 || n == 10 || n == 11 || n == 91 || n == 93; }

// A controller's value before any event has set it.
int initialController(int n) {
    switch (n) {
    case 7: return 100;
    case 8:
    case 10: return 64;
    case 11: return 127;
    default: return n >= 70 && n <= 79 ? 64 : 0;
    }
}

// The source's value 0..127 for the note, or nothing when the modulator
// is not baked (a source the converter plays, a linked or unknown one).
std::optional<double> sourceInput(uint16_t word, int key, int velocity) {
    const int index = word & kSourceIndex;
    if (word & kMidiController) {
        if (!controllerAllowed(index) || controllerPlayed(index)) return std::nullopt;
        return initialController(index);
    }
    switch (index) {
    case NoteOnVelocity: return std::clamp(velocity, 0, 127);
    case NoteOnKey: return std::clamp(key, 0, 127);
    case PolyPressure:
    case ChannelPressure: return 0;
    default: return std::nullopt; // the pitch wheel, its sensitivity, links and unknown sources
    }
}

// The concave and convex curves over 0..127 (the convex one mirrors the
// concave), 0 at 0 and 1 at 127 as the format draws them.
// x is 127 times a mapped input: a whole number give or take rounding.
int curveIndex(double x) { return int(std::floor(x + 1e-6)); }

double concave(double x) {
    const int i = curveIndex(x);
    if (i <= 0) return 0;
    if (i >= 127) return 1;
    const double r = (127.0 - i) / 127.0;
    return -20.0 / 96.0 * std::log10(r * r);
}
double convex(double x) {
    const int i = curveIndex(x);
    if (i <= 0) return 0;
    if (i >= 127) return 1;
    const double r = i / 127.0;
    return 1 + 20.0 / 96.0 * std::log10(r * r);
}

double curveOf(Curve curve, double x) { return curve == Concave ? concave(127 * x) : convex(127 * x); }

// A source's input mapped by its direction, polarity and curve.
std::optional<double> mapped(uint16_t word, double input) {
    const int type = word >> kCurveShift;
    if (type > Switch) return std::nullopt;
    const Curve curve = Curve(type);
    double x = input / 127.0;
    if (word & kNegative) x = 1 - x;
    if (!(word & kBipolar)) {
        if (curve == Switch) return x >= 0.5 ? 1.0 : 0.0;
        return curve == Linear ? x : curveOf(curve, x);
    }
    if (curve == Switch) return x >= 0.5 ? 1.0 : -1.0;
    if (curve == Linear) return 2 * x - 1;
    return x > 0.5 ? curveOf(curve, 2 * (x - 0.5)) : -curveOf(curve, 2 * (0.5 - x));
}

bool isGeneralNone(uint16_t word) { return (word & (kMidiController | kSourceIndex)) == NoController; }

// The generators whose modulated values the importer reads.
bool baked(uint16_t gen) {
    switch (gen) {
    case GenVibLfoToPitch:
    case GenFilterCutoff:
    case GenFilterQ:
    case GenModEnvToFilterFc:
    case GenPan:
    case GenAttenuation:
    case GenCoarseTune:
    case GenFineTune: return true;
    default: return gen >= GenDelayVibLfo && gen <= GenKeyToVolEnvDecay; // vibrato, both envelopes
    }
}

// Puts m into list: in place of the modulator of its identity (or adding
// its amount to that one's), else at the end.
enum class Merge { Replace, Add };
void merge(std::vector<Sf2Modulator>& list, const Sf2Modulator& m, Merge how) {
    auto same = std::find_if(list.begin(), list.end(), [&](const Sf2Modulator& o) { return o.sameAs(m); });
    if (same == list.end()) {
        list.push_back(m);
        return;
    }
    if (how == Merge::Add) {
        same->amount += m.amount;
        return;
    }
    *same = m;
}

// A zone's modulators over those of its list's global zone.
std::vector<Sf2Modulator> zoneModulators(const Sf2Zone& global, const Sf2Zone& local) {
    std::vector<Sf2Modulator> out = global.modulators;
    for (const Sf2Modulator& m : local.modulators) merge(out, m, Merge::Replace);
    return out;
}

} // namespace

const std::vector<Sf2Modulator>& sf2DefaultModulators() {
    static const std::vector<Sf2Modulator> defaults = {
        kVelocityToAttenuation,
        kVelocityToCutoff,
        {source(ChannelPressure, 0, Linear), GenVibLfoToPitch, 50, 0, 0},
        {source(cc(1), 0, Linear), GenVibLfoToPitch, 50, 0, 0},
        {source(cc(7), kNegative, Concave), GenAttenuation, 960, 0, 0},
        {source(cc(10), kBipolar, Linear), GenPan, 500, 0, 0},
        {source(cc(11), kNegative, Concave), GenAttenuation, 960, 0, 0},
        {source(cc(91), 0, Linear), 16, 200, 0, 0}, // reverb send
        {source(cc(93), 0, Linear), 15, 200, 0, 0}, // chorus send
        {source(PitchWheel, kBipolar, Linear), GenFineTune, 12700, source(PitchWheelSensitivity, 0, Linear), 0},
    };
    return defaults;
}

std::vector<Sf2Modulator> resolveModulators(const Sf2Zone& instrumentGlobal, const Sf2Zone& instrumentZone,
                                            const Sf2Zone& presetGlobal, const Sf2Zone& presetZone) {
    std::vector<Sf2Modulator> out = sf2DefaultModulators();
    if (instrumentGlobal.modulators.empty() && instrumentZone.modulators.empty() && presetGlobal.modulators.empty() &&
        presetZone.modulators.empty())
        return out;
    for (const Sf2Modulator& m : zoneModulators(instrumentGlobal, instrumentZone)) merge(out, m, Merge::Replace);
    for (const Sf2Modulator& m : zoneModulators(presetGlobal, presetZone)) merge(out, m, Merge::Add);
    return out;
}

double modulatorValue(const Sf2Modulator& m, int key, int velocity) {
    if (m.sameAs(kVelocityToCutoff)) return 0;
    if (m.transform != 0 && m.transform != kAbsoluteTransform) return 0;
    // Without a primary source a modulator does nothing; without a second one its amount counts whole.
    if (isGeneralNone(m.source)) return 0;
    const std::optional<double> in1 = sourceInput(m.source, key, velocity);
    const std::optional<double> v1 = in1 ? mapped(m.source, *in1) : std::nullopt;
    if (!v1) return 0;
    double v2 = 1;
    if (!isGeneralNone(m.amountSource)) {
        const std::optional<double> in2 = sourceInput(m.amountSource, key, velocity);
        const std::optional<double> mapped2 = in2 ? mapped(m.amountSource, *in2) : std::nullopt;
        if (!mapped2) return 0;
        v2 = *mapped2;
    } else if (m.amountSource & kBipolar) {
        return 0; // a bipolar "no controller" is no valid source
    }
    const double value = m.amount * *v1 * v2;
    return m.transform == kAbsoluteTransform ? std::fabs(value) : value;
}

double velocityAttenuationAmount(const Sf2Region& region) {
    double amount = 0;
    for (const Sf2Modulator& m : region.modulators)
        if (m.sameAs(kVelocityToAttenuation)) amount += m.amount;
    return amount;
}

Sf2Region modulatedRegion(const Sf2Region& region, int key, int velocity, double playedVelocityAmount) {
    Sf2Region out = region;
    out.modulators.clear();
    std::array<double, kSf2GenCount> added{};
    for (const Sf2Modulator& m : region.modulators) {
        if (m.destination >= kSf2GenCount || !baked(m.destination)) continue;
        double value = modulatorValue(m, key, velocity);
        // The converter plays the velocity curve: only the region's departure from it is baked.
        if (m.sameAs(kVelocityToAttenuation)) {
            Sf2Modulator played = kVelocityToAttenuation;
            played.amount = int32_t(std::lround(playedVelocityAmount));
            value -= modulatorValue(played, key, velocity);
        }
        added[m.destination] += value;
    }
    for (uint16_t g = 0; g < kSf2GenCount; ++g) {
        if (added[g] == 0) continue;
        // Players scale the attenuation generator by 0.4 (sampleAmplitude does) but not what
        // modulators add to it: the sum is stored in the generator's units.
        const double inUnits = g == GenAttenuation ? added[g] / 0.4 : added[g];
        out.gen[g] = int32_t(std::lround(double(out.gen[g]) + inUnits)); // |inUnits| < 2^24: amounts are 16 bits
    }
    return out;
}

} // namespace korven
