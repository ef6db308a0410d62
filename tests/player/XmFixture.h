// A minimal valid XM module built in memory: one 64-row pattern with a few
// notes on the first of two channels and one instrument with a short looped
// square-wave sample, so that it sounds for the whole pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korven::test {

struct XmFixture {
    uint16_t rows = 64;
    uint16_t speed = 6;
    uint16_t bpm = 125;
};

std::vector<uint8_t> BuildXm(const XmFixture& fixture = {});

// Offsets of the header fields the tests change.
inline constexpr size_t kXmVersionOffset = 58;
inline constexpr size_t kXmHeaderSizeOffset = 60;
inline constexpr size_t kXmPatternCountOffset = 70;
inline constexpr size_t kXmInstrumentCountOffset = 72;
inline constexpr size_t kXmFirstPatternOffset = 60 + 276;

} // namespace korven::test
