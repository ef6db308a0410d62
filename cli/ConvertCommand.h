// The batch conversion of korven-convert.
#pragma once

#include "CliOptions.h"

namespace korven::cli {

// Exit status values.
inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitAllFailed = 3;

// The settings every conversion starts from: the settings file (or the
// defaults), the patch set, then the command line's overrides. False with a
// message on stderr when an explicitly named file can't be read.
bool prepareSettings(const CliRequest& request, Settings& settings);

int runConvert(const CliRequest& request);

} // namespace korven::cli
