// Which samples of a conversion's instrument files go into the module, and
// how they are numbered there: over the instruments in the order of the
// instrument code list, within an instrument over its first 16 file samples,
// skipping every sample without data, a drum kit's silent sample 0, when
// unused drum samples are removed the drum samples no note used and, with
// PruneSamples, a program instrument's samples no played note reaches. This is the
// rule by which the instrument check makes one option word per written
// sample and the module writer applies them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ConversionStats.h"
#include "SampleOptions.h"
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

// The written samples of instrument `code`'s file, in file order; nothing
// when the file cannot be opened or is of no known format.
std::optional<std::vector<WrittenSample>> ReadWrittenSamples(const Settings& settings, const ConversionStats& stats,
                                                             uint8_t code);

// The name stored in instrument `code`'s file (at most kShownNameLength
// bytes), or the program's name when the file has none, as the module names
// the instrument; nothing when the file cannot be read.
std::optional<std::string> ReadInstrumentName(const Settings& settings, uint8_t code);

// For each module instrument, the module sample number of its first written
// sample. An instrument file that cannot be read ends the list after its own
// entry: how many samples it had, and so where the next instrument's start,
// is no longer known.
std::vector<uint16_t> FirstSampleNumbers(const Settings& settings, const ConversionStats& stats);

} // namespace korven
