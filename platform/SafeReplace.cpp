#include "SafeReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "FilesInUse.h"

namespace korven {

namespace {

namespace fs = std::filesystem;

// Follows a chain of symbolic links to the path that really holds the file.
// A dangling link gives the path it points to, which the rename then creates.
std::string resolveLinks(const std::string& path) {
    fs::path p = path;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
        fs::path link = fs::read_symlink(p, ec);
        if (ec) break;
        p = link.is_absolute() ? link : p.parent_path() / link;
    }
    return p.string();
}

std::string directoryOf(const std::string& path) {
    std::string dir = fs::path(path).parent_path().string();
    return dir.empty() ? "." : dir;
}

// The process's umask, read without changing it (umask() would change it for
// every thread for a moment).
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    }
    return 022;
}

// The permissions the new file should get: those of the file it replaces, or
// those that creating the file with open() would have given.
mode_t permissionsFor(const std::string& target) {
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    return 0666 & ~currentUmask();
}

// The descriptor of this process that path names: "/dev/stdout",
// "/dev/stderr", "/dev/fd/N" or "/proc/self/fd/N" with N open. Renaming over
// such a path would replace whatever the descriptor leads to (or fail);
// writing into the descriptor is what the name means.
std::optional<int> ownDescriptorNamedBy(const std::string& path) {
    int fd = -1;
    if (path == "/dev/stdout") fd = STDOUT_FILENO;
    else if (path == "/dev/stderr") fd = STDERR_FILENO;
    else {
        for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
            const std::string p = prefix;
            if (path.compare(0, p.size(), p) != 0 || path.size() == p.size() || path.size() > p.size() + 6) continue;
            fd = 0;
            for (size_t i = p.size(); i < path.size() && fd >= 0; ++i)
                fd = path[i] >= '0' && path[i] <= '9' ? fd * 10 + (path[i] - '0') : -1;
        }
    }
    if (fd < 0 || ::fcntl(fd, F_GETFD) < 0) return std::nullopt;
    return fd;
}

void syncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd); // durability only: the rename has already happened
    ::close(fd);
}

} // namespace

const char* replaceStatusText(ReplaceStatus status) {
    switch (status) {
    case ReplaceStatus::Ok: return "written";
    case ReplaceStatus::TargetNotWritable: return "the file is read-only";
    case ReplaceStatus::TempCreateFailed: return "could not create a temporary file beside it";
    case ReplaceStatus::WriteFailed: return "could not write it (disk full?)";
    case ReplaceStatus::RenameFailed: return "could not replace it with the new version";
    case ReplaceStatus::TargetInUse: return "it is a file this run reads";
    case ReplaceStatus::TargetNotAFile: return "it is a block device or a socket, not a file";
    }
    return "unknown error";
}

SafeReplace::SafeReplace(const std::string& targetPath) {
    if (const std::optional<int> fd = ownDescriptorNamedBy(targetPath)) {
        target_ = targetPath;
        if (!openInPlace(::fcntl(*fd, F_DUPFD_CLOEXEC, 0))) {
            error_ = errno;
            status_ = ReplaceStatus::TargetNotWritable;
            done_ = true;
        }
        return;
    }
    target_ = resolveLinks(targetPath);
    if (fileInUse(target_)) {
        status_ = ReplaceStatus::TargetInUse;
        done_ = true;
        return;
    }
    // A device or FIFO in the target's place stays: a character device or a
    // FIFO is written into (opening a FIFO waits for its reader, as a shell
    // redirection does), a block device or a socket is refused. Directories
    // take the ordinary path, whose rename fails.
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
            // ENXIO is what opening a socket gives; a disk is not this program's to write.
            error_ = S_ISSOCK(st.st_mode) ? ENXIO : EPERM;
            status_ = ReplaceStatus::TargetNotAFile;
        } else if (!openInPlace(::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY))) {
            error_ = errno;
            status_ = ReplaceStatus::TargetNotWritable;
        } else {
            return;
        }
        done_ = true;
        return;
    }
    // Renaming would succeed over a read-only file; keep the refusal that
    // opening it for writing would give.
    if (::faccessat(AT_FDCWD, target_.c_str(), F_OK, 0) == 0 &&
        ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
        error_ = errno;
        status_ = ReplaceStatus::TargetNotWritable;
        done_ = true;
        return;
    }
    if (!temp_.create(directoryOf(target_))) {
        error_ = errno;
        status_ = ReplaceStatus::TempCreateFailed;
        done_ = true;
    }
}

ReplaceStatus SafeReplace::fail(ReplaceStatus status) {
    error_ = errno;
    status_ = status;
    temp_.remove();
    done_ = true;
    return status_;
}

bool SafeReplace::openInPlace(int descriptor) {
    if (descriptor < 0) return false;
    if (!device_.adoptDescriptor(descriptor, BinaryFile::Mode::Write)) {
        const int saved = errno;
        ::close(descriptor);
        errno = saved;
        return false;
    }
    direct_ = true;
    return true;
}

ReplaceStatus SafeReplace::commitInPlace() {
    errno = 0;
    const bool flushed = device_.flush() && !device_.failed();
    const int flushErrno = errno;
    device_.close();
    done_ = true;
    error_ = flushed ? errno : flushErrno;
    status_ = flushed && !device_.failed() ? ReplaceStatus::Ok : ReplaceStatus::WriteFailed;
    if (status_ == ReplaceStatus::Ok) error_ = 0;
    return status_;
}

ReplaceStatus SafeReplace::commit() {
    if (done_) return status_;
    if (direct_) return commitInPlace();
    errno = 0;
    if (!synced_ && !temp_.sync()) return fail(ReplaceStatus::WriteFailed);
    // Failing to copy the permissions leaves the private 0600 of the
    // temporary file, which is safe, so it is not an error.
    ::fchmod(temp_.descriptor(), permissionsFor(target_));
    if (!temp_.close()) return fail(ReplaceStatus::WriteFailed);
    if (::rename(temp_.path().c_str(), target_.c_str()) != 0) return fail(ReplaceStatus::RenameFailed);
    temp_.keep(); // it is the target now
    syncDirectory(directoryOf(target_));
    status_ = ReplaceStatus::Ok;
    done_ = true;
    return status_;
}

bool SafeReplace::syncAhead() {
    if (done_) return false; // committed, discarded or failed: nothing is left to sync
    if (direct_ || synced_) return true;
    errno = 0;
    if (!temp_.sync()) {
        fail(ReplaceStatus::WriteFailed);
        return false;
    }
    synced_ = true;
    return true;
}

void SafeReplace::discard() {
    temp_.remove();
    device_.close(); // what was written into a device stays written
    done_ = true;
}

ReplaceStatus writeFileSafely(const std::string& path, const void* data, size_t size) {
    int error = 0;
    ReplaceStatus status;
    {
        SafeReplace replace(path);
        if (replace.isOpen() && size > 0) replace.file().write(data, size); // a short write makes commit() fail
        status = replace.isOpen() ? replace.commit() : replace.status();
        error = replace.error();
    }
    errno = status == ReplaceStatus::Ok ? 0 : error; // the clean-up may have changed it
    return status;
}

} // namespace korven
