// An XI instrument built in memory (by an importer) and written in one go:
// the header fields, up to 16 sample headers and their 16-bit sample values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "instruments/formats/XiFormat.h"
#include "platform/SafeReplace.h"

namespace korven {

struct XiSample {
    SampleHeader header{};                // length, loop and type are set by writeXiInstrument
    std::vector<int16_t> values;          // absolute 16-bit values
    uint32_t loopStart = 0;               // frames
    uint32_t loopLength = 0;              // frames, 0 = no loop
    uint8_t loopType = SampleLoopForward; // the kind of loop when there is one
};

struct XiInstrument {
    std::string name; // cut to 22 characters
    InstrumentBody body{};
    std::vector<XiSample> samples; // at most kMaxXiSamples are written
};

// The file's bytes: header, sample headers (lengths, loops and the 16-bit
// bit from the values), delta-coded data.
std::vector<uint8_t> xiInstrumentBytes(const XiInstrument& instrument);
// Writes the XI by the safe replace, so a failure leaves any old file intact.
ReplaceStatus writeXiInstrument(const std::string& path, const XiInstrument& instrument);

} // namespace korven
