/*
 * Compares files by the device and inode that stat() reports at the time of the call.
 */
#include "FileIdentity.h"

#include <sys/stat.h>

namespace korven {

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

bool sameFile(const std::string& a, const std::string& b) {
    const std::optional<FileIdentity> x = fileIdentity(a);
    // Without the test of x, two missing paths would compare equal as nullopt.
    return x && x == fileIdentity(b);
}

} // namespace korven
