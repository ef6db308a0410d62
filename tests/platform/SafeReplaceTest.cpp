/*
 * Checks saving through a temporary file: content is written beside the target and takes its name
 * only on commit, so a failed or abandoned save leaves the old content readable. TempFile is
 * tested on its own, writeFileSafely as the save in one call, and SafeReplace as the streamed
 * form: open, write, optionally sync ahead, then commit or discard. Besides the returned status,
 * the tests read the target back and look for leftover names starting with QZT. Pipes and
 * character devices are the exception, as they are written into directly.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "platform/FilesInUse.h"
#include "platform/SafeReplace.h"
#include "platform/TempFile.h"

using namespace korven;
using korven::test::readTextFile;
using korven::test::TempDir;
using korven::test::writeTextFile;
namespace fs = std::filesystem;

namespace {

// Looks at one directory only, not below it, so a test whose file lies in a subdirectory has to
// ask for that one too. The order of the names is unspecified, which is why callers compare a
// count, emptiness or a single name.
std::vector<std::string> tempFilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: "QZTab" gives 0, "aQZT" gives npos.
        if (name.rfind("QZT", 0) == 0) names.push_back(name);
    }
    return names;
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
    // becomes 0644.
    return st.st_mode & 07777;
}

// Sets the umask for one scope. The umask belongs to the whole process, so without the restore it
// would leak into later tests; umask() returns the old mask, so one call both sets and saves it.
struct UmaskGuard {
    mode_t previous;
    explicit UmaskGuard(mode_t m) : previous(::umask(m)) {}
    ~UmaskGuard() { ::umask(previous); }
};

} // namespace

TEST(TempFile, CreatesUniqueFilesStartingWithQztInTheDirectory) {
    TempDir dir;
    TempFile a, b;
    ASSERT_TRUE(a.create(dir.path().string()));
    ASSERT_TRUE(b.create(dir.path().string()));
    EXPECT_NE(a.path(), b.path());
    EXPECT_EQ(fs::path(a.path()).parent_path(), dir.path());
    EXPECT_EQ(fs::path(a.path()).filename().string().rfind("QZT", 0), 0u);
    EXPECT_EQ(modeOf(a.path()), 0600u);
    ASSERT_TRUE(a.file().writeAll("abc", 3));
    // The check below reads through the path, not through a's own handle, so the bytes must have
    // left any buffer first.
    EXPECT_TRUE(a.sync());
    EXPECT_EQ(readTextFile(a.path()), "abc");
    // Copied before keep(), so the comparison does not depend on what b reports afterwards.
    std::string kept = b.path();
    b.keep();
    a.remove();
    EXPECT_EQ(tempFilesIn(dir.path()), std::vector<std::string>{fs::path(kept).filename().string()});
    {
        TempFile scoped;
        ASSERT_TRUE(scoped.create(dir.path().string()));
        EXPECT_EQ(tempFilesIn(dir.path()).size(), 2u);
    }
    EXPECT_EQ(tempFilesIn(dir.path()).size(), 1u); // removed on destruction, the kept one stays
}

TEST(TempFile, FailsInAMissingDirectory) {
    TempDir dir;
    TempFile t;
    EXPECT_FALSE(t.create(dir.file("no/such/dir")));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(t.isOpen());
    EXPECT_TRUE(t.path().empty());
}

TEST(WriteFileSafely, CreatesANewFileWithTheUsualPermissions) {
    TempDir dir;
    // With this mask an ordinary new file gets 0666 & ~022 = 0644; the result must not be left
    // with the 0600 of a temporary file.
    UmaskGuard mask(022);
    std::string path = dir.file("out.xm");
    EXPECT_EQ(writeFileSafely(path, "new content"), ReplaceStatus::Ok);
    EXPECT_EQ(readTextFile(path), "new content");
    EXPECT_EQ(modeOf(path), 0644u);
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
}

TEST(WriteFileSafely, ReplacesAndKeepsThePermissions) {
    TempDir dir;
    std::string path = dir.file("KORVEN.INI");
    // Longer than the replacement, so a tail left over from the old content would show.
    writeTextFile(path, "a much longer original content");
    ::chmod(path.c_str(), 0640);
    EXPECT_EQ(writeFileSafely(path, "short"), ReplaceStatus::Ok);
    EXPECT_EQ(readTextFile(path), "short");
    EXPECT_EQ(modeOf(path), 0640u);
    EXPECT_EQ(writeFileSafely(path, ""), ReplaceStatus::Ok);
    EXPECT_EQ(readTextFile(path), "");
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
}

TEST(WriteFileSafely, MissingDirectoryCannotCreateTheTemporary) {
    TempDir dir;
    EXPECT_EQ(writeFileSafely(dir.file("gone/KORVEN.INI"), "x"), ReplaceStatus::TempCreateFailed);
}

TEST(WriteFileSafely, FailedRenameRemovesTheTemporary) {
    TempDir dir;
    std::string target = dir.file("taken");
    // A regular file cannot be renamed over a directory, so commit fails at its last step, when
    // the temporary file is already made and written.
    fs::create_directory(target);
    writeTextFile(dir.file("taken/inside"), "keep me");
    SafeReplace replace(target);
    ASSERT_TRUE(replace.isOpen());
    replace.file().writeAll("x", 1);
    EXPECT_EQ(replace.commit(), ReplaceStatus::RenameFailed);
    EXPECT_NE(replace.error(), 0);
    EXPECT_EQ(readTextFile(dir.file("taken/inside")), "keep me");
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
}

TEST(WriteFileSafely, ReadOnlyFileIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    TempDir dir;
    std::string path = dir.file("locked.kvp");
    writeTextFile(path, "original");
    ::chmod(path.c_str(), 0444);
    // The directory itself is writable, so a rename would succeed here; the refusal has to come
    // from looking at the target's own permissions.
    EXPECT_EQ(writeFileSafely(path, "new"), ReplaceStatus::TargetNotWritable);
    EXPECT_EQ(readTextFile(path), "original");
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
}

// A file-size limit makes the write of the temporary fail part-way, as a full
// disk would. It is set in a child process so the test runner keeps no limit.
TEST(WriteFileSafely, ShortWriteLeavesTheOriginalIntact) {
    TempDir dir;
    std::string path = dir.file("song.xm");
    writeTextFile(path, "the original module");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ would kill the child at the limit; ignored, it lets the write return
        // an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string big(100000, 'x');
        // _exit runs no destructors, so the child's copy of dir does not delete the directory that
        // the parent still checks. The status travels back as the exit code, of which only the low
        // 8 bits arrive.
        _exit(int(writeFileSafely(path, big)));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), int(ReplaceStatus::WriteFailed));
    EXPECT_EQ(readTextFile(path), "the original module");
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
}

TEST(SafeReplace, StreamedContentReplacesOnlyOnCommit) {
    TempDir dir;
    std::string path = dir.file("drums.xi");
    writeTextFile(path, "old");
    {
        SafeReplace replace(path);
        ASSERT_TRUE(replace.isOpen());
        EXPECT_EQ(fs::path(replace.tempPath()).parent_path(), dir.path());
        replace.file().writeAll("half", 4);
        EXPECT_EQ(readTextFile(path), "old");
    } // destroyed without commit
    EXPECT_EQ(readTextFile(path), "old");
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());

    SafeReplace discarded(path);
    discarded.file().writeAll("gone", 4);
    discarded.discard();
    EXPECT_EQ(readTextFile(path), "old");

    SafeReplace replace(path);
    replace.file().writeAll("new ", 4);
    replace.file().writeAll("data", 4);
    EXPECT_EQ(replace.commit(), ReplaceStatus::Ok);
    EXPECT_EQ(readTextFile(path), "new data");
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
}

TEST(SafeReplace, ContentSyncedAheadReplacesOnlyOnCommitAndNotAfterAFailure) {
    TempDir dir;
    const std::string path = dir.file("piano.xi");
    writeTextFile(path, "old");
    {
        SafeReplace replace(path);
        replace.file().writeAll("synced", 6);
        EXPECT_TRUE(replace.syncAhead());
        EXPECT_EQ(readTextFile(path), "old");
    } // synced, then destroyed without commit
    EXPECT_EQ(readTextFile(path), "old");
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());

    SafeReplace replace(path);
    replace.file().writeAll("new", 3);
    EXPECT_TRUE(replace.syncAhead());
    EXPECT_TRUE(replace.syncAhead()); // once is enough; again changes nothing
    EXPECT_EQ(replace.commit(), ReplaceStatus::Ok);
    EXPECT_EQ(readTextFile(path), "new");
    EXPECT_FALSE(replace.syncAhead()); // committed: nothing is left to sync
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());

    // A rename that fails after the sync removes the temporary file.
    fs::create_directory(dir.file("folder.xi"));
    SafeReplace blocked(dir.file("folder.xi"));
    blocked.file().writeAll("x", 1);
    EXPECT_TRUE(blocked.syncAhead());
    EXPECT_EQ(blocked.commit(), ReplaceStatus::RenameFailed);
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
}

TEST(SafeReplace, SymbolicLinkIsFollowedAndKept) {
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    std::string real = dir.file("real/KORVEN.INI");
    writeTextFile(real, "old");
    std::string link = dir.file("KORVEN.INI");
    // A relative link target is resolved from the link's own directory, so this leads to
    // real/KORVEN.INI.
    fs::create_symlink("real/KORVEN.INI", link);
    EXPECT_EQ(writeFileSafely(link, "new"), ReplaceStatus::Ok);
    // Renaming onto the link's own path would have turned it into a regular file and left the real
    // one old.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readTextFile(real), "new");
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
    EXPECT_TRUE(tempFilesIn(dir.path() / "real").empty());
}

// A file marked in use is never replaced, by whatever name it is reached;
// once the marks are gone it is an ordinary target again.
TEST(SafeReplace, AFileInUseIsRefusedByAnyName) {
    TempDir dir;
    const std::string input = dir.file("input.mid");
    writeTextFile(input, "the input");
    // The hard link shares no path with the input, so comparing names, even resolved ones, would
    // miss it; the two share only the file's identity.
    fs::create_hard_link(input, dir.file("hard"));
    fs::create_symlink("input.mid", dir.file("soft"));
    markFileInUse(input, "the MIDI file");
    // The answer carries the path that was marked, not the one asked about.
    EXPECT_EQ(fileInUse(dir.file("soft")), "the MIDI file " + input);
    for (const char* name : {"input.mid", "hard", "soft"}) {
        EXPECT_EQ(writeFileSafely(dir.file(name), std::string_view("new")), ReplaceStatus::TargetInUse) << name;
        EXPECT_EQ(readTextFile(input), "the input") << name;
    }
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
    EXPECT_EQ(writeFileSafely(dir.file("other"), std::string_view("new")), ReplaceStatus::Ok);
    // The marks outlive single saves, so they must be cleared before the hard link can be
    // replaced.
    clearFilesInUse();
    EXPECT_EQ(writeFileSafely(dir.file("hard"), std::string_view("new")), ReplaceStatus::Ok);
}

// A path naming one of the process's descriptors is written into it.
TEST(SafeReplace, APathOfAnOwnDescriptorIsWrittenIntoIt) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string path = "/dev/fd/" + std::to_string(fds[1]);
    {
        SafeReplace replace(path);
        ASSERT_TRUE(replace.isOpen());
        EXPECT_TRUE(replace.writesInPlace());
        EXPECT_TRUE(replace.tempPath().empty());
        ASSERT_TRUE(replace.file().writeAll("through", 7));
        EXPECT_EQ(replace.commit(), ReplaceStatus::Ok);
    }
    ::close(fds[1]);
    char text[16] = {};
    // Seven bytes fit in the pipe's buffer, so writing before anyone reads does not block. The
    // zeroed array supplies the terminator for the string comparison.
    EXPECT_EQ(::read(fds[0], text, sizeof text), 7);
    EXPECT_STREQ(text, "through");
    ::close(fds[0]);
}

// A character device is written into, never replaced, and a failed write
// into it is reported (/dev/full: the disk-full error of every write).
TEST(SafeReplace, ACharacterDeviceIsWrittenIntoAndItsErrorsReported) {
    struct stat before {};
    ASSERT_EQ(::stat("/dev/full", &before), 0);
    // Cleared so that the ENOSPC below cannot be left over from an earlier call.
    errno = 0;
    EXPECT_EQ(writeFileSafely("/dev/full", std::string_view("into the device")), ReplaceStatus::WriteFailed);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(writeFileSafely("/dev/null", std::string_view("into the device")), ReplaceStatus::Ok);
    struct stat after {};
    ASSERT_EQ(::stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    // The same inode, still a character device, shows that no file was renamed over the node,
    // which root would be able to do.
    EXPECT_EQ(after.st_ino, before.st_ino);
}
