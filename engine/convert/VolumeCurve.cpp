#include "VolumeCurve.h"

#include <algorithm>
#include <cmath>

#include "settings/Settings.h"

namespace korven {

namespace {

// The steps of the volume column for a velocity curve of another depth:
// the same product as below, with the velocity's square raised to depth / 100.
int64_t stepsAtDepth(int64_t v, int64_t V, int64_t E, int64_t boost, int depthPercent) {
    const double velocity = std::pow(double(v) / 127.0, 2.0 * depthPercent / 100.0);
    const double channel = double(V * V * E * E) / (127.0 * 127.0 * 127.0 * 127.0);
    return std::llround(velocity * channel * double(boost) / 100.0 * 64.0);
}

} // namespace

uint8_t gmCurveVolume(int velocity, int volume, int expression, int boostPercent, int velocityDepthPercent) {
    // (v * V * E)^2 / 127^6 of full volume, times (100 + boost) / 100, as 64
    // steps of the volume column: exact in 64 bits (127^6 * 64 * 200 < 2^56).
    constexpr int64_t kFull = int64_t(127) * 127 * 127 * 127 * 127 * 127;
    const int64_t v = std::clamp(velocity, 0, 127), V = std::clamp(volume, 0, 127), E = std::clamp(expression, 0, 127);
    const int64_t product = v * v * V * V * E * E;
    if (product == 0) return 0;
    const int64_t boost = std::clamp(boostPercent, 0, 100) + 100;
    if (velocityDepthPercent != 100 && velocityDepthPercent >= kVelocityDepthMin &&
        velocityDepthPercent <= kVelocityDepthMax)
        return uint8_t(std::clamp<int64_t>(stepsAtDepth(v, V, E, boost, velocityDepthPercent), 1, 64) * 2);
    const int64_t denominator = kFull * 100;
    const int64_t steps = (product * boost * 64 + denominator / 2) / denominator;
    return uint8_t(std::clamp<int64_t>(steps, 1, 64) * 2);
}

} // namespace korven
