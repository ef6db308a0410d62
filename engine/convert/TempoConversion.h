// MIDI tempo (rows per minute) to XM speed (ticks per row) and BPM, where one
// row lasts 2.5 * speed / BPM seconds, so the row rate is 24 * BPM / speed per minute.
#pragma once

#include <cstdint>

namespace korven {

// 24 * BPM for the XM BPM range 32..255.
inline constexpr int32_t kMinScaledBpm = 768;
inline constexpr int32_t kMaxScaledBpm = 6120;

struct TempoChoice {
    int16_t error = 0;  // 0, or the conversion error: 6 too fast, 7 too slow
    uint16_t speed = 0;
    uint16_t bpm = 0;
};

// narrowRange: pitch wheel or modulation is converted. Portamento and
// vibrato need at least one tick after the first of a row and stop working
// well at high speeds, so only speeds 2..9 (86..3060 rows per minute) are
// allowed; otherwise speeds 1..24 (32..6120 rows per minute).
// Prefers an exact BPM, and among equally exact choices the smallest speed.
TempoChoice chooseSpeedAndBpm(int32_t rowsPerMinute, bool narrowRange);

// The speed for the exact tempo, which alternates the BPMs that every player
// plays alike: the searched one while two of them lie around
// exactRowsPerMinute x speed / 24, else the allowed speed at which the two
// around it are nearest (the smallest of equals). When no speed has one on
// either side, the nearest speed to the searched one at which the two whole
// BPMs around the tempo fit 32..255 (the searched one when none).
uint16_t exactTempoSpeed(uint16_t searchedSpeed, long double exactRowsPerMinute, bool narrowRange);

} // namespace korven
