#include "SampleOptions.h"

#include <algorithm>
#include <cstdint>

namespace korven {

uint16_t ResamplePercent(uint16_t word) {
    const uint16_t p = word & kOptionPercentMask;
    return p == 0 ? 100 : p;
}

// In samples rather than bytes, so that a 16-bit sample keeps an even size;
// 64-bit products, so that no sample is too long for the percentage.
uint32_t ResampledLength(uint32_t bytes, unsigned shift, uint16_t percent) {
    const uint64_t samples = uint64_t(bytes >> shift) * percent / 100;
    return uint32_t(std::min<uint64_t>(samples << shift, UINT32_MAX));
}

uint32_t OptimizedSampleBytes(uint32_t length, bool is16Bit, uint16_t word) {
    unsigned shift = is16Bit ? 1 : 0;
    uint32_t bytes = length >> shift << shift; // whole samples, as the writer reads the header
    if (is16Bit && (word & kOptionTo8Bit)) {
        bytes /= 2;
        shift = 0;
    }
    if (word & kOptionResample) bytes = ResampledLength(bytes, shift, ResamplePercent(word));
    return bytes;
}

uint16_t WithConversionFlags(uint16_t word, bool resample, bool to8Bit) {
    return uint16_t((word & 0x00FF) | (resample ? kOptionResample : 0) | (to8Bit ? kOptionTo8Bit : 0));
}

uint16_t WithResamplePercent(uint16_t word, int percent) { return uint16_t((word & 0xFF00) | (percent & 0xFF)); }

} // namespace korven
