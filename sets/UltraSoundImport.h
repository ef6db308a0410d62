// Import of a Gravis UltraSound General MIDI set ("ULTRAMID.INI" or
// "ULTRASND.INI") into the program entries of the current patch set. The
// drum channel and drum XI files are left alone and nothing is written.
#pragma once

#include <string>

#include "platform/Messages.h"
#include "settings/Settings.h"

namespace korven {

inline constexpr const char* kImportTitle = "Import Patch Set";
inline constexpr const char* kImportFilter = "ULTRAMID.INI|ultramid.ini|ULTRASND.INI|ultrasnd.ini|";

enum class ImportResult {
    Imported, // the program entries were replaced (missing patches reported one by one)
    Stopped,  // a message was reported and nothing changed
};

// Imports from the file the user chose, reporting every message through report.
ImportResult ImportUltraSound(Settings& settings, const std::string& chosenPath, const MessageCallback& report);

} // namespace korven
