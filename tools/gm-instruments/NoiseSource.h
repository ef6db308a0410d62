// A seeded white-noise generator (xorshift32). The same seed always gives the
// same sequence on every platform, so the synthesised instruments are the
// same bytes on every build.
#pragma once

#include <cstdint>

namespace korven::gm {

class NoiseSource {
public:
    explicit NoiseSource(uint32_t seed) : state_(seed != 0 ? seed : 0x9E3779B9u) {}

    // The next value, uniform in [-1, 1).
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return double(state_) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state_;
};

} // namespace korven::gm
