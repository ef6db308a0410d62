// Import of a TiMidity++ configuration into a patch set: each program of
// tone bank 0 plays its GUS patch directly; a program or drum note that
// names a SoundFont preset ("%font" lines) becomes an XI built from that
// preset, and "soundfont" lines import the SoundFont's programs and drum
// kit as import-sf2 does. Drumset 0's sounds become drum kit XIs. Every
// file is written beside the patch set (NAME-drums1.xi, ...).
#pragma once

#include <string>
#include <vector>

#include "settings/Settings.h"

namespace korven {

inline constexpr const char* kTimidityImportTitle = "Importing TiMidity++ Configuration";

struct TimidityImportResult {
    std::string patchSetPath;
    int programs = 0; // programs mapped to an existing patch or an imported preset
    int drumKits = 0;
    int drumNotes = 0;
    std::vector<std::string> warnings;
};

// Reads cfgPath, writes the instruments and the patch set at patchSetPath
// (".kvp" added when it has no dot), filling settings' patch set fields.
// False with error set when the configuration can't be read, a file can't
// be written or it gives neither a program nor a drum kit.
bool ImportTimidity(const std::string& cfgPath, const std::string& patchSetPath, Settings& settings,
                    TimidityImportResult& result, std::string& error);

} // namespace korven
