// Import of a TiMidity++ configuration into a patch set: each program of
// tone bank 0 plays its GUS patch directly, and drumset 0's patches become
// drum kit XIs written beside the patch set (NAME-drums1.xi, ...).
#pragma once

#include <string>
#include <vector>

#include "settings/Settings.h"

namespace korven {

inline constexpr const char* kTimidityImportTitle = "Importing TiMidity++ Configuration";

struct TimidityImportResult {
    std::string patchSetPath;
    int programs = 0; // programs mapped to an existing patch
    int drumKits = 0;
    int drumNotes = 0;
    std::vector<std::string> warnings;
};

// Reads cfgPath, writes the drum kits and the patch set at patchSetPath
// (".kvp" added when it has no dot), filling settings' patch set fields.
// False with error set when the configuration can't be read or a file
// can't be written.
bool ImportTimidity(const std::string& cfgPath, const std::string& patchSetPath, Settings& settings,
                    TimidityImportResult& result, std::string& error);

} // namespace korven
