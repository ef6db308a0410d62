/*
 * Feeds a fixed mounts table through parseMounts and buildFilesystemRoots and compares the
 * resulting roots, their order and their kinds with the expected list. The questions about paths
 * and devices are answered by injected callables, so these results do not depend on the disks of
 * the machine running the tests. The test that calls filesystemRoots sees the real system and
 * therefore checks just that the root comes first. rootHolding is tried on a handmade list, apart
 * from any parsing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "platform/FilesystemRoots.h"

using namespace korven;

namespace {

// A machine with a root disk, a separate /home, a USB stick, a network share,
// the usual pseudo filesystems and a bind-mounted file.
const char* kMounts =
    "/dev/sda2 / ext4 rw,relatime 0 0\n"
    "proc /proc proc rw,nosuid 0 0\n"
    "sysfs /sys sysfs rw 0 0\n"
    "tmpfs /run tmpfs rw 0 0\n"
    "devpts /dev/pts devpts rw 0 0\n"
    "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
    "/dev/sda3 /home ext4 rw 0 0\n"
    "/dev/sdb1 /run/media/ann/MY\\040STICK vfat rw 0 0\n"
    "server:/export /mnt/share nfs4 rw 0 0\n"
    "/dev/sdc1 /data xfs rw 0 0\n"
    "/dev/sda2 /etc/hosts ext4 rw 0 0\n"
    "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
    "user@host:/ /mnt/remote fuse.sshfs rw 0 0\n"
    "garbage\n";

// The first probe answers yes for each path but /etc/hosts, the bind-mounted file; the second
// answers yes for the devices in the given set. The set is captured by value because the probes
// are used after this call has returned.
RootProbes probes(std::set<std::string> removableDevices = {}) {
    return RootProbes{[](const std::string& path) { return path != "/etc/hosts"; },
                      [removableDevices](const std::string& device) { return removableDevices.count(device) != 0; }};
}

std::vector<std::pair<std::string, RootKind>> flatten(const std::vector<FilesystemRoot>& roots) {
    std::vector<std::pair<std::string, RootKind>> out;
    for (const FilesystemRoot& r : roots) out.emplace_back(r.path, r.kind);
    return out;
}

} // namespace

TEST(FilesystemRoots, ParsesMountsAndDecodesEscapes) {
    const auto mounts = parseMounts(kMounts);
    ASSERT_EQ(mounts.size(), 13u); // the malformed line is skipped
    // The literal's doubled backslash leaves \040, the octal escape for a space. The pseudo
    // filesystems are still in the parsed table, which puts the stick at index 7.
    EXPECT_EQ(mounts[7].mountPoint, "/run/media/ann/MY STICK");
    EXPECT_EQ(mounts[7].device, "/dev/sdb1");
    EXPECT_EQ(mounts[8].type, "nfs4");
}

TEST(FilesystemRoots, RootThenHomeThenMountsInPathOrder) {
    const auto roots = buildFilesystemRoots(parseMounts(kMounts), "/home/ann/", probes());
    using P = std::pair<std::string, RootKind>;
    // /home/ann is second although it is no mount point, and its trailing slash is gone. Six of
    // the 13 parsed mounts remain; the pseudo filesystems, the squashfs image and /etc/hosts are
    // left out. The stick is Removable although probes() names no device, so that kind does not
    // depend on the probe.
    EXPECT_EQ(flatten(roots), (std::vector<P>{
                                  {"/", RootKind::Fixed},
                                  {"/home/ann", RootKind::Fixed},
                                  {"/data", RootKind::Fixed},
                                  {"/home", RootKind::Fixed},
                                  {"/mnt/remote", RootKind::Remote},
                                  {"/mnt/share", RootKind::Remote},
                                  {"/run/media/ann/MY STICK", RootKind::Removable},
                              }));
}

TEST(FilesystemRoots, RemovableBlockDevicesAndHomeOnAMountPoint) {
    const auto roots = buildFilesystemRoots(parseMounts(kMounts), "/data", probes({"/dev/sdc1"}));
    ASSERT_GE(roots.size(), 2u);
    EXPECT_EQ(roots[1].path, "/data"); // listed once, in the home directory's place
    EXPECT_EQ(roots[1].kind, RootKind::Removable);
    EXPECT_EQ(std::count_if(roots.begin(), roots.end(), [](const FilesystemRoot& r) { return r.path == "/data"; }), 1);
}

TEST(FilesystemRoots, WithoutAMountsTableThereIsStillTheRoot) {
    // An empty home directory adds no entry of its own.
    const auto roots = buildFilesystemRoots({}, "", probes());
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0].path, "/");
    EXPECT_EQ(roots[0].kind, RootKind::Fixed);
}

TEST(FilesystemRoots, ThisSystemHasTheRootFirst) {
    const auto roots = filesystemRoots();
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots[0].path, "/");
}

TEST(FilesystemRoots, RootHoldingComparesWholeComponents) {
    const std::vector<FilesystemRoot> roots = {{"/", RootKind::Fixed}, {"/home/ann", RootKind::Fixed},
                                               {"/media/usb", RootKind::Removable}};
    struct Case { const char* path; const char* root; };
    const Case cases[] = {
        {"/", "/"},
        {"/home/ann", "/home/ann"},
        {"/home/ann/midi", "/home/ann"},
        {"/home/anna", "/"}, // a prefix of the name is not a parent
        {"/media/usb/x/y", "/media/usb"},
        {"/tmp", "/"},
    };
    // "/" holds each of these paths, so the deeper root has to win where two match: /home/ann/midi
    // gives /home/ann.
    for (const Case& c : cases) {
        const FilesystemRoot* r = rootHolding(roots, c.path);
        ASSERT_NE(r, nullptr) << c.path;
        EXPECT_EQ(r->path, c.root) << c.path;
    }
    // A relative path lies under no root, not even "/", and the result is null.
    EXPECT_EQ(rootHolding(roots, "relative/path"), nullptr);
}
