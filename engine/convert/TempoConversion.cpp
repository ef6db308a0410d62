// The tempo search: the XM speed and BPM that play a number of rows per
// minute, in the narrow or the wide range.
#include "TempoConversion.h"

#include <algorithm>
#include <cmath>

#include "engine/module/ConversionErrorCodes.h"

namespace korven {
namespace {
struct TempoRange {
    int32_t minRows, maxRows;
    int32_t minSpeed, maxSpeed;
};
constexpr TempoRange kNarrow{86, 3060, 2, 9};
constexpr TempoRange kWide{32, 6120, 1, 24};
} // namespace

TempoChoice chooseSpeedAndBpm(int32_t rowsPerMinute, bool narrowRange) {
    const TempoRange& range = narrowRange ? kNarrow : kWide;
    TempoChoice choice;
    if (rowsPerMinute > range.maxRows) {
        choice.error = ConvErrTooFast;
        return choice;
    }
    if (rowsPerMinute < range.minRows) {
        choice.error = ConvErrTooSlow;
        return choice;
    }
    // The remainder of 24 * BPM is the error of the row rate; search the
    // smallest remainder first. The range check guarantees a speed whose
    // product lies in the BPM window, so some remainder below 24 is found.
    for (int32_t remainder = 0; remainder < 24; ++remainder) {
        for (int32_t s = range.minSpeed; s <= range.maxSpeed; ++s) {
            int32_t d = rowsPerMinute * s;
            if (d % 24 == remainder && d >= kMinScaledBpm && d <= kMaxScaledBpm) {
                choice.speed = uint16_t(s);
                choice.bpm = uint16_t(d / 24);
                return choice;
            }
        }
    }
    choice.error = ConvErrTooSlow; // unreachable after the range check
    return choice;
}

uint16_t exactTempoSpeed(uint16_t searchedSpeed, long double exactRowsPerMinute, bool narrowRange) {
    const TempoRange& range = narrowRange ? kNarrow : kWide;
    auto fits = [exactRowsPerMinute](int32_t s) {
        const long double bpm = exactRowsPerMinute * s / 24;
        return std::floor(bpm) * 24 >= kMinScaledBpm && std::ceil(bpm) * 24 <= kMaxScaledBpm;
    };
    if (fits(searchedSpeed)) return searchedSpeed;
    for (int32_t d = 1; d < range.maxSpeed; ++d) {
        for (int32_t s : {int32_t(searchedSpeed) - d, int32_t(searchedSpeed) + d})
            if (s >= range.minSpeed && s <= range.maxSpeed && fits(s)) return uint16_t(s);
    }
    return searchedSpeed;
}

} // namespace korven
