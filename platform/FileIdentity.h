// Whether two paths name the same file: the file itself (its device and
// inode, links followed), not its name, so that a hard link, a symbolic link
// or another spelling of a path is recognised.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace korven {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file that path names; nullopt when there is none.
std::optional<FileIdentity> fileIdentity(const std::string& path);

// True when both paths name one existing file.
bool sameFile(const std::string& a, const std::string& b);

} // namespace korven
