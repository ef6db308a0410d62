// The refusal every subcommand makes before it writes: an output that is one
// of the files the run reads (marked with markFileInUse) is not written.
#pragma once

#include <string>

#include "CliOptions.h"

namespace korven::cli {

// Marks the settings file the request reads (--settings, or the one the
// search finds unless --no-settings) as in use.
void markSettingsFileInUse(const CliRequest& request);

// True, with "korven-convert: WHAT OUTPUT would replace <the file in use>"
// on stderr, when output names a file marked in use (by device and inode).
bool refuseOutputInUse(const std::string& output, const std::string& what);

} // namespace korven::cli
