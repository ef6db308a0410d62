#include "SafeReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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
    }
    return "unknown error";
}

SafeReplace::SafeReplace(const std::string& targetPath) : target_(resolveLinks(targetPath)) {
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

ReplaceStatus SafeReplace::commit() {
    if (done_) return status_;
    errno = 0;
    if (!temp_.sync()) return fail(ReplaceStatus::WriteFailed);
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

void SafeReplace::discard() {
    temp_.remove();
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
