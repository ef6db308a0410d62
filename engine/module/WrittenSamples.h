// Which samples of a conversion's instrument files go into the module, and
// how they are numbered there: over the instruments in the order of the
// instrument code list, within an instrument over its first 16 file samples,
// skipping every sample without data, a drum kit's silent sample 0 and, when
// unused drum samples are removed, the drum samples no note used. This is the
// rule by which the instrument check makes one option word per written
// sample and the module writer applies them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ConversionStats.h"
#include "settings/Settings.h"

namespace korven {

// Room the dialogs give instrument and sample names read from a file.
inline constexpr int kShownNameLength = 30;

struct WrittenSample {
    int fileIndex = 0;     // the sample's number in its instrument file
    std::string name;      // at most kShownNameLength bytes
    uint32_t length = 0;   // bytes of sample data
    bool is16Bit = false;
};

// The instrument codes of the module, one per XM instrument, in module order.
std::vector<uint8_t> ModuleInstrumentCodes(const ConversionStats& stats);

// Whether file sample `index` of instrument `code`, holding `length` bytes,
// is written into the module.
bool IsWrittenSample(const Settings& settings, const ConversionStats& stats, uint8_t code, int index,
                     uint32_t length);

// The written samples of instrument `code`'s file, in file order; nothing
// when the file cannot be opened or is of no known format.
std::optional<std::vector<WrittenSample>> ReadWrittenSamples(const Settings& settings, const ConversionStats& stats,
                                                             uint8_t code);

// The name stored in instrument `code`'s file (at most kShownNameLength
// bytes); nothing when the file cannot be read.
std::optional<std::string> ReadInstrumentName(const Settings& settings, uint8_t code);

// For each module instrument, the module sample number of its first written
// sample. An instrument file that cannot be read ends the list after its own
// entry: how many samples it had, and so where the next instrument's start,
// is no longer known.
std::vector<uint16_t> FirstSampleNumbers(const Settings& settings, const ConversionStats& stats);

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
