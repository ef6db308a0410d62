#include "TempFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace korven {

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)), file_(std::move(other.file_)), fd_(std::exchange(other.fd_, -1)),
      keep_(other.keep_) {
    other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::move(other.path_);
        other.path_.clear();
        file_ = std::move(other.file_);
        fd_ = std::exchange(other.fd_, -1);
        keep_ = other.keep_;
    }
    return *this;
}

bool TempFile::create(const std::string& dir) {
    remove();
    keep_ = false;
    std::string name = dir;
    if (!name.empty() && name.back() != '/') name += '/';
    name += TempFilePrefix;
    name += "XXXXXX";
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    if (!file_.adoptDescriptor(fd, BinaryFile::Mode::ReadWrite)) {
        int saved = errno;
        ::close(fd);
        ::unlink(name.c_str());
        errno = saved;
        return false;
    }
    fd_ = fd;
    path_ = std::move(name);
    return true;
}

bool TempFile::sync() {
    if (!file_.isOpen()) return false;
    if (!file_.flush() || file_.failed()) return false;
    // A full disk on a network filesystem may only show here.
    return ::fsync(fd_) == 0;
}

bool TempFile::close() {
    if (!file_.isOpen()) return !file_.failed();
    file_.close();
    fd_ = -1;
    return !file_.failed();
}

void TempFile::remove() {
    if (path_.empty() || keep_) return;
    file_.close();
    fd_ = -1;
    ::unlink(path_.c_str());
    path_.clear();
}

} // namespace korven
