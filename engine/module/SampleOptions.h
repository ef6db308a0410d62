// The option word of a written sample (one per sample, made by the
// instrument check, edited in the sample options dialog, applied by the
// module writer) and the size a sample takes under it.
#pragma once

#include <cstdint>

namespace korven {

// Bits of a sample option word.
inline constexpr uint16_t kOptionPercentMask = 0x7F;
inline constexpr uint16_t kOptionResample = 0x4000;
inline constexpr uint16_t kOptionTo8Bit = 0x8000;

// The resampling percentage of an option word (bits 0-6); 0 would divide by
// zero, so it means no change of rate.
uint16_t ResamplePercent(uint16_t word);

// The length in bytes of `bytes` of sample data (samples of 1 << shift bytes)
// resampled to `percent`: whole samples, truncated, at most UINT32_MAX. The
// module writer sizes a resampled sample and its loop by it.
uint32_t ResampledLength(uint32_t bytes, unsigned shift, uint16_t percent);

// The size in bytes of a sample of `length` bytes as the module writer writes
// it under the option word `word`: converted to 8 bits when bit 15 is set and
// the sample is 16-bit, then resampled to the word's percentage when bit 14 is set.
uint32_t OptimizedSampleBytes(uint32_t length, bool is16Bit, uint16_t word);

// The word with its resample and 8-bit flags set from the two boxes, the
// percentage kept.
uint16_t WithConversionFlags(uint16_t word, bool resample, bool to8Bit);
// The word with its low byte set to the percentage, the flags kept.
uint16_t WithResamplePercent(uint16_t word, int percent);

} // namespace korven
