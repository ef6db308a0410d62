// Writes a PcmSample as a mono RIFF WAVE file: "fmt ", then a "cue " chunk
// with the loop's start and end when it has a loop, then "data". The cue
// chunk goes before the data so that no chunk follows an odd-sized one.
#pragma once

#include <string>

#include "PcmSample.h"

namespace korven::gm {

// False when the file can't be created or written completely.
bool writeWaveFile(const std::string& path, const PcmSample& sample);

} // namespace korven::gm
