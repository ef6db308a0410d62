// The Patches page's Import beside the UltraSound files: a SoundFont (.sf2,
// .sf3) or a TiMidity++ configuration (.cfg) is imported into the cache, under the
// progress window, and the patch set it made is loaded like a LOAD.
#pragma once

#include <string>

#include "platform/Messages.h"
#include "settings/Settings.h"

namespace korven::ui {

// The Import dialog's filter: the SoundFonts first (the commonest sets
// today), then the TiMidity++ configurations and the two UltraSound files.
inline constexpr const char* kInstrumentSetImportFilter =
    "SoundFont (*.sf2)|*.sf2|TiMidity++ configuration (*.cfg)|*.cfg|ULTRAMID.INI|ultramid.ini|ULTRASND.INI|"
    "ultrasnd.ini|";
inline constexpr const char* kImportedTitle = "Patch Set Imported";
inline constexpr const char* kInstrumentSetImportErrorTitle = "Patch Set Import Error";

// True for a .sf2, .sf3 or .cfg file (any case): ImportInstrumentSet handles it.
bool isInstrumentSetFile(const std::string& path);

// Imports the SoundFont or configuration and loads the patch set into
// settings. False, with the message reported, when that fails (the record
// is then unchanged).
bool ImportInstrumentSet(Settings& settings, const std::string& path, const MessageCallback& report);

} // namespace korven::ui
