#include "XiReplace.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "instruments/formats/FileErrorText.h"
#include "platform/BinaryFile.h"
#include "platform/ErrorState.h"

namespace korven {

namespace {

int failWith(int16_t code, const std::string& name) {
    if (code == FileError::CantCreate) setLastSystemError(code, name, errno);
    else setLastError(code, name);
    return 0;
}

// The file a rename replaces: the target of a symbolic link, not the link.
std::string realTarget(const std::string& path) {
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(path, ec);
    return ec ? path : real.string();
}

} // namespace

int ReplaceFileFromTemp(const std::string& xiPath, const std::string& tempPath) {
    if (!BinaryFile(tempPath, BinaryFile::Mode::Read).isOpen()) return failWith(FileError::CantOpen, tempPath);
    const std::string target = realTarget(xiPath);
    struct stat existing;
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // A rename would replace a read-only XI; keep the refusal that opening it
    // for writing gives. The temporary file stays, as for a failed rename.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return failWith(FileError::CantCreate, xiPath);
    // The temporary file is private (0600); the XI keeps its own permissions.
    if (exists) ::chmod(tempPath.c_str(), existing.st_mode & 07777);
    if (::rename(tempPath.c_str(), target.c_str()) != 0) return failWith(FileError::TempNotCopied, tempPath);
    return 1;
}

} // namespace korven
