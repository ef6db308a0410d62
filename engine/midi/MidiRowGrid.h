// Where a tick of a track falls on the row grid: block = t / ticksPerBlock,
// row = (t mod ticksPerBlock) x 64 / ticksPerBlock, with t = ticks + half a row
// in wrapping 32-bit arithmetic. Loading spends most of its time here, so the
// position is advanced from the previous event instead of being divided out
// anew, and the row division is a multiplication by a reciprocal.
#pragma once

#include <cstdint>

namespace korven {

class MidiRowGrid {
public:
    // ticksPerBlock: 1 to 2097088 (64 x 32767). half: added to every tick (0 when rounding down).
    MidiRowGrid(uint32_t ticksPerBlock, uint32_t half)
        : perBlock_(ticksPerBlock), reciprocal_(((uint64_t(1) << kShift) + ticksPerBlock - 1) / ticksPerBlock),
          t_(half) {
        locate();
    }

    // The track's clock moves on by delta ticks.
    void advance(uint32_t delta) {
        uint32_t before = t_;
        t_ += delta;
        if (t_ < before || uint64_t(offset_) + delta >= perBlock_) {
            locate(); // a new block, or the 32-bit clock wrapped
        } else {
            offset_ += delta;
            row_ = rowOf(offset_);
        }
    }

    uint32_t block() const { return block_; }
    uint32_t row() const { return row_; }

    // offset x 64 / ticksPerBlock, exact for every offset below ticksPerBlock:
    // offset x 64 has at most 27 bits and ticksPerBlock at most 21, so a
    // reciprocal rounded up with 48 fractional bits never errs (and the
    // product stays below 2^54).
    uint32_t rowOf(uint32_t offset) const { return uint32_t((uint64_t(offset) * 64 * reciprocal_) >> kShift); }

private:
    static constexpr unsigned kShift = 48;

    void locate() {
        block_ = t_ / perBlock_;
        offset_ = t_ - block_ * perBlock_;
        row_ = rowOf(offset_);
    }

    uint32_t perBlock_;
    uint64_t reciprocal_;
    uint32_t t_;
    uint32_t block_ = 0;
    uint32_t offset_ = 0;
    uint32_t row_ = 0;
};

} // namespace korven
