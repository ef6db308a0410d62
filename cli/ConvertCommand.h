// The batch conversion of korven-convert.
#pragma once

#include <vector>

#include "CliOptions.h"
#include "platform/Messages.h"

namespace korven::cli {

// Exit status values.
inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitAllFailed = 3;
inline constexpr int kExitNothingToConvert = 4; // the directories given hold no MIDI file

// The title of the message of a settings file that --settings names and that
// can't be read.
inline constexpr const char* kSettingsFileErrorTitle = "Settings File Error";

// The settings every conversion starts from: the settings file (or the
// defaults), the patch set, then the command line's overrides. False with a
// message on stderr when the named settings file does not exist. A named
// settings file that can't be read (over 1 MB, unreadable) and a patch set
// that could not be loaded (unless --no-patches asked for none) are errors
// of the run: their messages go to stderr and into runErrors.
bool prepareSettings(const CliRequest& request, Settings& settings, std::vector<Message>* runErrors);

int runConvert(const CliRequest& request);

} // namespace korven::cli
