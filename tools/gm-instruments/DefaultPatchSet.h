// The default patch set file gm.kvp: every program mapped to its bundled
// instrument under its General MIDI name, modulation sensitivity 2, drums
// on channel 10 from the bundled kits. Instrument paths are absolute, so
// the patch set works from any current directory.
#pragma once

#include <string>
#include <vector>

#include "ProgramTable.h"

namespace korven::gm {

// Longest path a patch set file keeps: longer ones are cut when it is read.
inline constexpr size_t kMaxPatchPathLength = 79;

// Writes the patch set to patchSetPath, naming the instruments as files
// <stem>.xi in instrumentDir (made absolute). Throws std::runtime_error when
// an instrument path would be too long for the file or the write fails.
void writeDefaultPatchSet(const std::string& patchSetPath, const std::vector<ProgramEntry>& programs,
                          const std::string& instrumentDir);

} // namespace korven::gm
