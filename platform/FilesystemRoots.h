// The places a user can start browsing from, standing for the drives of a
// disk-letter system: the root directory, the home directory and every
// mounted filesystem that holds user data.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace korven {

// Numbered as the drive types of the file lister's entries.
enum class RootKind : int { Removable = 1, Fixed = 2, Remote = 3 };

struct FilesystemRoot {
    std::string path; // absolute, without a trailing separator except for "/"
    RootKind kind = RootKind::Fixed;
};

// One line of a mounts table (the format of /proc/self/mounts).
struct MountEntry {
    std::string device;
    std::string mountPoint; // octal escapes such as \040 already decoded
    std::string type;
};

// Parses a mounts table; malformed lines are skipped.
std::vector<MountEntry> parseMounts(const std::string& text);

// What the roots are built from; the system probes by default, tests inject.
struct RootProbes {
    std::function<bool(const std::string& path)> isDirectory;
    // True when the block device (e.g. "/dev/sdb1") is a removable medium.
    std::function<bool(const std::string& device)> isRemovableDevice;
};

// The roots in listing order: "/" first, then the home directory (when it is
// not itself a root), then the mounted filesystems in path order. Pseudo
// filesystems (proc, sysfs, cgroups, ...), mounts under /proc, /sys, /dev and
// /run (except /run/media), squashfs images and mounts that are not
// directories (bind-mounted files) are left out.
std::vector<FilesystemRoot> buildFilesystemRoots(const std::vector<MountEntry>& mounts, const std::string& home,
                                                 const RootProbes& probes);

// The roots of this system, from /proc/self/mounts and $HOME.
std::vector<FilesystemRoot> filesystemRoots();

// The deepest root that holds `path` (by whole components), or nullptr when
// none does (only possible for a relative path).
const FilesystemRoot* rootHolding(const std::vector<FilesystemRoot>& roots, const std::string& path);

// True when `path` is `root` or lies below it, comparing whole components.
bool pathIsUnder(const std::string& path, const std::string& root);

} // namespace korven
