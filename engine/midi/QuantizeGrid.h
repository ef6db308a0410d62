// The row grid of a conversion: how many rows a quarter note spans. It is
// read from Settings.Quantize in this one place, so that the MIDI reader,
// the conversion's tempo and the Quantization page all see the same grid; a
// value outside 0..2 (from a hand-edited settings file) means the nearest
// grid offered.
#pragma once

#include <cstdint>

#include "settings/Settings.h"

namespace korven {

class QuantizeGrid {
public:
    // Settings.Quantize: 0 = 1/64, 1 = 1/32, 2 = 1/16.
    static constexpr int16_t kFinest = 0;
    static constexpr int16_t kCoarsest = 2;

    constexpr QuantizeGrid() = default;
    static constexpr QuantizeGrid fromSetting(int16_t quantize) {
        return QuantizeGrid(quantize < kFinest ? kFinest : quantize > kCoarsest ? kCoarsest : quantize);
    }
    static QuantizeGrid of(const Settings& settings) { return fromSetting(settings.Quantize); }

    // The Settings.Quantize value of this grid, 0..2.
    constexpr int16_t setting() const { return shift_; }
    // 16, 8 or 4.
    constexpr uint32_t rowsPerQuarter() const { return 16u >> shift_; }
    // 64, 32 or 16: the grid's name, "1/64" and so on.
    constexpr uint32_t rowsPerWholeNote() const { return 64u >> shift_; }
    // The ticks of one 64-row block, 4 << shift quarter notes. Wide enough for
    // every division up to 32767 (at most 2097088 ticks).
    constexpr uint32_t ticksPerBlock(uint16_t division) const { return (4u << shift_) * uint32_t(division); }

    constexpr bool coarsest() const { return shift_ == kCoarsest; }
    // The next coarser grid (the coarsest stays).
    constexpr QuantizeGrid coarser() const { return QuantizeGrid(coarsest() ? shift_ : int16_t(shift_ + 1)); }

    constexpr bool operator==(const QuantizeGrid&) const = default;

private:
    explicit constexpr QuantizeGrid(int16_t shift) : shift_(shift) {}
    int16_t shift_ = 0;
};

} // namespace korven
