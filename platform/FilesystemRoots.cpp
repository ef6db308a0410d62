/*
 * Turns the kernel's mount table into a short list of places to browse from, and finds the place
 * that holds a given path. The table's text is parsed into entries, these are filtered by type,
 * location and a directory test, and what remains gets a kind and is sorted behind the root and
 * home directories. Parsing and list building work on their arguments alone and ask the system
 * through the probes; filesystemRoots() supplies the real table, home directory and probes.
 */
#include "FilesystemRoots.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include <pwd.h>
#include <unistd.h>

namespace korven {

namespace {

namespace fs = std::filesystem;

// Kernel interfaces, memory filesystems, read-only system images and
// container layers: nothing a user keeps files on.
constexpr std::array<std::string_view, 25> kPseudoTypes = {
    "proc",       "sysfs",   "devtmpfs", "devpts",   "tmpfs",     "ramfs",    "cgroup",     "cgroup2",  "securityfs",
    "pstore",     "debugfs", "tracefs",  "mqueue",   "hugetlbfs", "configfs", "fusectl",    "binfmt_misc",
    "autofs",     "bpf",     "efivarfs", "nsfs",     "squashfs",  "rpc_pipefs", "selinuxfs", "overlay"};

constexpr std::array<std::string_view, 13> kRemoteTypes = {
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "9p", "davfs", "lustre", "sshfs"};
// FUSE mounts name their driver after "fuse.".
constexpr std::array<std::string_view, 7> kRemoteFuseDrivers = {
    "sshfs", "rclone", "s3fs", "glusterfs", "davfs2", "curlftpfs", "gvfsd-fuse"};

template <size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isPseudoType(const std::string& type) { return contains(kPseudoTypes, type); }

bool isRemoteType(const std::string& type) {
    constexpr std::string_view fusePrefix = "fuse.";
    // "fuse.sshfs" is looked up as "sshfs". A FUSE driver that isn't in its list is not remote,
    // and the plain type list is not consulted for it.
    if (type.compare(0, fusePrefix.size(), fusePrefix) == 0)
        return contains(kRemoteFuseDrivers, std::string_view(type).substr(fusePrefix.size()));
    return contains(kRemoteTypes, type);
}

bool isSystemLocation(const std::string& mountPoint) {
    // Has to come before the loop, whose "/run" would otherwise hide the media mounted below
    // /run/media.
    if (pathIsUnder(mountPoint, "/run/media")) return false;
    for (const char* hidden : {"/proc", "/sys", "/dev", "/run", "/snap"})
        if (pathIsUnder(mountPoint, hidden)) return true;
    return false;
}

RootKind kindOf(const MountEntry& mount, const RootProbes& probes) {
    // The type outranks the place: a cifs share mounted below /media is Remote, not Removable.
    if (isRemoteType(mount.type)) return RootKind::Remote;
    if (pathIsUnder(mount.mountPoint, "/media") || pathIsUnder(mount.mountPoint, "/run/media"))
        return RootKind::Removable;
    // This probe may be left unset; then the mount point alone can mark a medium as removable.
    if (probes.isRemovableDevice && probes.isRemovableDevice(mount.device)) return RootKind::Removable;
    return RootKind::Fixed;
}

// The mount that a path lives on: the deepest mount point holding it; of
// several mounts on one point the last is the one in effect.
const MountEntry* mountHolding(const std::vector<MountEntry>& mounts, const std::string& path) {
    const MountEntry* best = nullptr;
    for (const MountEntry& m : mounts) {
        if (!pathIsUnder(path, m.mountPoint)) continue;
        // The >= lets a later mount on the same point win: for "/home/u", the entries "/", "/home"
        // and "/home" leave the second "/home".
        if (!best || m.mountPoint.size() >= best->mountPoint.size()) best = &m;
    }
    return best;
}

RootKind kindOfPath(const std::vector<MountEntry>& mounts, const std::string& path, const RootProbes& probes) {
    const MountEntry* m = mountHolding(mounts, path);
    // A path that no entry holds, as with an empty table, counts as Fixed.
    return m ? kindOf(*m, probes) : RootKind::Fixed;
}

std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Decodes the \ooo escapes that the kernel writes for spaces, tabs,
// newlines and backslashes in mount points.
std::string decodeOctalEscapes(const std::string& field) {
    auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash without three octal digits behind it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. The digits are then skipped, so
            // decoded text is not decoded again: "\134040" becomes the four characters "\040".
            out.push_back(char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

bool probeIsDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string readFirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Looks the device up in sysfs; a partition's flag is on its disk.
bool probeIsRemovableDevice(const std::string& device) {
    if (device.compare(0, 5, "/dev/") != 0) return false;
    std::error_code ec;
    // Follows a link such as one in /dev/disk/by-uuid to the device node, whose file name is the
    // one that sysfs uses.
    const fs::path node = fs::canonical(device, ec);
    if (ec) return false;
    // The entry is a link into the device tree. It must be resolved before parent_path() is of
    // use: sdb1 ends in "sdb/sdb1", so its parent is the disk, while the parent of the link is
    // just the class directory.
    fs::path block = fs::canonical(fs::path("/sys/class/block") / node.filename(), ec);
    if (ec) return false;
    if (fs::exists(block / "partition", ec)) block = block.parent_path();
    // A file that can't be read gives an empty line, and so false.
    return readFirstLine(block / "removable") == "1";
}

std::string homeDirectory() {
    // An empty HOME counts as unset and falls through to the user database.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

std::string readTextFile(const char* path) {
    // Read up to the end of the stream, because files in /proc report a size of 0. A file that
    // doesn't open gives an empty string, which leaves only "/" and the home directory as roots.
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

bool pathIsUnder(const std::string& path, const std::string& root) {
    // The root needs its own case: the test below would look for a separator at path[1], which is
    // 'h' in "/home".
    if (root == "/") return !path.empty() && path.front() == '/';
    if (path.compare(0, root.size(), root) != 0) return false;
    // The character after the prefix keeps "/mediafiles" from counting as lying under "/media".
    return path.size() == root.size() || path[root.size()] == '/';
}

std::vector<MountEntry> parseMounts(const std::string& text) {
    std::vector<MountEntry> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        MountEntry m;
        // Splitting at white space is sound because blanks within a field are still escaped here,
        // so decoding has to wait until after it.
        if (!(fields >> m.device >> m.mountPoint >> m.type)) continue;
        m.device = decodeOctalEscapes(m.device);
        m.mountPoint = withoutTrailingSeparators(decodeOctalEscapes(m.mountPoint));
        // Drops entries whose mount point is not an absolute path.
        if (m.mountPoint.empty() || m.mountPoint.front() != '/') continue;
        mounts.push_back(std::move(m));
    }
    return mounts;
}

std::vector<FilesystemRoot> buildFilesystemRoots(const std::vector<MountEntry>& mounts, const std::string& home,
                                                 const RootProbes& probes) {
    std::vector<FilesystemRoot> roots;
    roots.push_back({"/", kindOfPath(mounts, "/", probes)});
    auto listed = [&roots](const std::string& path) {
        return std::any_of(roots.begin(), roots.end(), [&](const FilesystemRoot& r) { return r.path == path; });
    };
    const std::string homePath = withoutTrailingSeparators(home);
    // A home directory of "/" is already listed, and a relative or missing one is no place to
    // start from.
    if (!homePath.empty() && homePath.front() == '/' && !listed(homePath) && probes.isDirectory(homePath))
        roots.push_back({homePath, kindOfPath(mounts, homePath, probes)});

    std::vector<FilesystemRoot> mounted;
    for (const MountEntry& m : mounts) {
        // listed() sees "/" and the home directory, so a filesystem mounted on either is not added
        // a second time.
        if (isPseudoType(m.type) || isSystemLocation(m.mountPoint) || listed(m.mountPoint)) continue;
        if (std::any_of(mounted.begin(), mounted.end(), [&](const FilesystemRoot& r) { return r.path == m.mountPoint; }))
            continue;
        if (!probes.isDirectory(m.mountPoint)) continue;
        // Looks the path up again instead of judging m, since a later entry on the same point is
        // the one in effect.
        mounted.push_back({m.mountPoint, kindOfPath(mounts, m.mountPoint, probes)});
    }
    // Only the mounted part is sorted, which keeps "/" and the home directory in front.
    std::sort(mounted.begin(), mounted.end(),
              [](const FilesystemRoot& a, const FilesystemRoot& b) { return a.path < b.path; });
    roots.insert(roots.end(), mounted.begin(), mounted.end());
    return roots;
}

std::vector<FilesystemRoot> filesystemRoots() {
    const RootProbes probes{probeIsDirectory, probeIsRemovableDevice};
    return buildFilesystemRoots(parseMounts(readTextFile("/proc/self/mounts")), homeDirectory(), probes);
}

const FilesystemRoot* rootHolding(const std::vector<FilesystemRoot>& roots, const std::string& path) {
    const FilesystemRoot* best = nullptr;
    for (const FilesystemRoot& r : roots) {
        if (!pathIsUnder(path, r.path)) continue;
        // "/" holds every absolute path, so the longest match has to win: "/home/u/x" goes to
        // "/home/u" when that is listed.
        if (!best || r.path.size() > best->path.size()) best = &r;
    }
    return best;
}

} // namespace korven
