// The tempo search: the XM speed and BPM that play a number of rows per
// minute, in the narrow or the wide range.
#include "TempoConversion.h"

#include <algorithm>
#include <cmath>

#include "ExactTempo.h"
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

namespace {

// The larger change, in rows, that one row at either of the two shared BPMs
// around the tempo at speed s makes to the clock: 0 when a shared BPM is the
// tempo, negative when none lies on either side of it.
long double sharedBpmStep(int32_t s, long double exactRowsPerMinute) {
    const long double bpm = exactRowsPerMinute * s / 24;
    for (int i = 0; i < kSharedBpmCount; ++i)
        if (std::fabs(bpm - kSharedBpms[i]) <= 1e-9L * bpm) return 0;
    for (int i = 0; i + 1 < kSharedBpmCount; ++i) {
        const long double slower = kSharedBpms[i], faster = kSharedBpms[i + 1];
        if (bpm > slower && bpm < faster) return std::max(bpm / slower - 1, 1 - bpm / faster);
    }
    return -1;
}

} // namespace

uint16_t exactTempoSpeed(uint16_t searchedSpeed, long double exactRowsPerMinute, bool narrowRange) {
    const TempoRange& range = narrowRange ? kNarrow : kWide;
    if (sharedBpmStep(searchedSpeed, exactRowsPerMinute) >= 0) return searchedSpeed;
    int32_t best = 0;
    long double bestStep = 0;
    for (int32_t s = range.minSpeed; s <= range.maxSpeed; ++s) {
        const long double step = sharedBpmStep(s, exactRowsPerMinute);
        if (step >= 0 && (best == 0 || step < bestStep)) {
            best = s;
            bestStep = step;
        }
    }
    if (best != 0) return uint16_t(best);
    // No speed reaches the tempo with shared BPMs: the nearest speed at which
    // the two whole BPMs around it fit 32..255.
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
