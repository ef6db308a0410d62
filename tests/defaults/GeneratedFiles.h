// Where the build put the bundled instruments, the default patch set and the
// example MIDI file, and small readers for them.
#pragma once

#include <string>
#include <vector>

#include "instruments/formats/XiFormat.h"

namespace korven::test {

// The .xi files of the bundled instrument directory, sorted by name.
std::vector<std::string> generatedInstrumentFiles();
std::string generatedInstrumentPath(const std::string& stem);

struct DecodedSample {
    SampleHeader header{};
    std::vector<int32_t> values;   // absolute sample values
};

// An XI decoded straight from its bytes: header, samples, and whether the
// file ends exactly after the last sample's data.
struct DecodedXi {
    XiFileHeader header{};
    std::vector<DecodedSample> samples;
    bool endsAfterData = false;
};
bool decodeXi(const std::string& path, DecodedXi& xi);

} // namespace korven::test
