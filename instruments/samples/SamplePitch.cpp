#include "SamplePitch.h"

#include <cmath>

namespace korven {

namespace {

constexpr long double kC4Rate = 8363.0L;
// Pitch units per octave: 12 semitones of 64 units.
constexpr long double kUnitsPerOctave = 768.0L;

long double log2Extended(long double x) { return std::log(x) / std::log(2.0L); }

// Pitch units are within +-32 octaves for any 32-bit rate, so they fit an
// int32 before being stored as the header's signed bytes (modulo 256).
int8_t storedByte(long double value) { return int8_t(int32_t(std::trunc(value))); }

SampleTuning tuningFromUnits(long double v) {
    const int32_t n = int32_t(std::trunc(v / 64.0L));
    return {int8_t(n), storedByte(2.0L * v - 128.0L * n)};
}

} // namespace

// A rate of 0 (or a root frequency of 0) has no pitch: such a sample is left
// untuned instead of producing an infinite logarithm.
SampleTuning tuningFromRateAndKey(uint32_t rate, int unityNote) {
    if (rate == 0) return {};
    const long double v = kUnitsPerOctave * log2Extended(rate / kC4Rate) + 3072.0L;
    const int32_t n = int32_t(std::trunc(v / 64.0L));
    return {int8_t(n - unityNote), storedByte(2.0L * v - 128.0L * n)};
}

SampleTuning tuningFromC4Speed(uint32_t c4Speed) {
    if (c4Speed == 0) return {};
    return tuningFromUnits(kUnitsPerOctave * log2Extended(c4Speed / kC4Rate));
}

SampleTuning tuningFromRootFrequency(uint32_t rate, uint32_t rootMilliHertz) {
    if (rate == 0 || rootMilliHertz == 0) return {};
    const long double c3 = std::pow(2.0L, 1.25L) * 55000.0L;
    return tuningFromUnits(kUnitsPerOctave * log2Extended((rate / kC4Rate) * (c3 / rootMilliHertz)));
}

} // namespace korven
