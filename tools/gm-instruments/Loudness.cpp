/*
 * Measures how loud a rendered tone's loop is and lowers a volume envelope to match a common
 * target.
 */
#include "Loudness.h"

#include <algorithm>
#include <cmath>

namespace korven::gm {

namespace {

constexpr double kTargetLoopLevel = 0.25;

} // namespace

double loopLevel(const PcmSample& sample) {
    size_t from = 0, to = sample.values.size();
    if (sample.loop) from = sample.loop->start, to = sample.loop->end;
    if (to <= from) return 0;
    const double fullScale = sample.bits == 16 ? 32767.0 : 127.0;
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(sample.values[i]) * sample.values[i];
    return std::sqrt(sum / double(to - from)) / fullScale;
}

EnvelopeShape balancedEnvelope(const EnvelopeShape& envelope, double level) {
    EnvelopeShape balanced = envelope;
    if (level <= kTargetLoopLevel) return balanced;
    const double scale = kTargetLoopLevel / level;
    // At level .5 the scale is .5, so 64 becomes 32. Points above 0 stay at least 1, so that
    // rounding never silences them, and points at 0 stay 0.
    for (EnvelopeShape::Point& point : balanced.points)
        if (point.level > 0) point.level = uint8_t(std::max(1L, std::lround(point.level * scale)));
    return balanced;
}

} // namespace korven::gm
