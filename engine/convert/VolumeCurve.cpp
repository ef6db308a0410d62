#include "VolumeCurve.h"

#include <algorithm>

namespace korven {

uint8_t gmCurveVolume(int velocity, int volume, int expression, int boostPercent) {
    // (v * V * E)^2 / 127^6 of full volume, times (100 + boost) / 100, as 64
    // steps of the volume column: exact in 64 bits (127^6 * 64 * 200 < 2^56).
    constexpr int64_t kFull = int64_t(127) * 127 * 127 * 127 * 127 * 127;
    const int64_t v = std::clamp(velocity, 0, 127), V = std::clamp(volume, 0, 127), E = std::clamp(expression, 0, 127);
    const int64_t product = v * v * V * V * E * E;
    if (product == 0) return 0;
    const int64_t boost = std::clamp(boostPercent, 0, 100) + 100;
    const int64_t denominator = kFull * 100;
    const int64_t steps = (product * boost * 64 + denominator / 2) / denominator;
    return uint8_t(std::clamp<int64_t>(steps, 1, 64) * 2);
}

} // namespace korven
