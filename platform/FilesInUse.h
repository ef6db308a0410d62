// The files that a run of this process reads while it writes others: its
// inputs, the settings file, the patch set and its instruments, a SoundFont.
// A safe replace (SafeReplace) refuses a target that is one of them, by
// device and inode, so that no output named like an input, by whatever link
// or spelling of its path, can take that input's place. Nothing is marked
// unless a front end marks it; the desktop application marks nothing.
#pragma once

#include <optional>
#include <string>

namespace korven {

// Marks the file that path names (links followed) as in use; what says what
// it is to the run ("the patch set"), for messages. A path that names no
// file marks nothing.
void markFileInUse(const std::string& path, const std::string& what);

// What the file that path names is to the run, with the path it was marked
// by ("the patch set set.kvp"); nullopt when it is not in use (or absent).
std::optional<std::string> fileInUse(const std::string& path);

// Forgets every mark (the tests, between cases).
void clearFilesInUse();

} // namespace korven
