// The process's current directory, where the dialogs start browsing and the
// settings file is written.
#pragma once

#include <string>

namespace korven {

// The current directory as an absolute path without a trailing separator, or
// "/" when it can't be read (removed, or not reachable any more), so that a
// dialog that starts there starts at the root instead.
std::string currentDirectory();

} // namespace korven
