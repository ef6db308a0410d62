// A synthesised sound as integer PCM, ready to be written as a WAVE file.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Signal.h"

namespace korven::gm {

struct SampleLoop {
    uint32_t start = 0; // first sample of the loop
    uint32_t end = 0;   // one past its last sample
};

struct PcmSample {
    uint32_t rate = 0;
    uint16_t bits = 8;             // 8 or 16
    std::vector<int16_t> values;   // signed, full scale of `bits`
    std::optional<SampleLoop> loop;
};

// Rounds the signal (full scale -1..1, clipped beyond) to `bits`-bit values.
PcmSample toPcm(const Signal& signal, uint32_t rate, uint16_t bits, std::optional<SampleLoop> loop = {});

} // namespace korven::gm
