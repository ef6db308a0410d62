/*
 * Opens a path, checks type and size on the resulting descriptor, and only then hands it to a
 * BinaryFile; the whole-file reader builds on that and enforces the same limit again while it
 * reads.
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korven {

RegularFileStatus openRegularFile(const std::string& path, BinaryFile& file, uint64_t maxBytes) {
    file.close();
    // The type is known only after the open, so O_NOCTTY keeps a terminal named by path from
    // becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return RegularFileStatus::CantOpen;
    struct stat st {};
    RegularFileStatus status = RegularFileStatus::Ok;
    // Asking the descriptor, not the path, ties the checks to the very file that is read, even if
    // path is renamed meanwhile.
    if (::fstat(fd, &st) != 0) status = RegularFileStatus::CantOpen;
    else if (!S_ISREG(st.st_mode)) status = RegularFileStatus::NotRegular;
    else if (uint64_t(st.st_size) > maxBytes) status = RegularFileStatus::TooLarge;
    // Reads of a regular file never wait; the flag only mattered for the open.
    if (status == RegularFileStatus::Ok) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) status = RegularFileStatus::CantOpen;
    }
    if (status == RegularFileStatus::Ok && !file.adoptDescriptor(fd, BinaryFile::Mode::Read))
        status = RegularFileStatus::CantOpen;
    // On success file owns fd; on every other path it is still ours to close.
    if (status != RegularFileStatus::Ok) ::close(fd);
    return status;
}

RegularFileStatus readRegularFile(const std::string& path, uint64_t maxBytes, std::string& out) {
    out.clear();
    BinaryFile file;
    if (RegularFileStatus s = openRegularFile(path, file, maxBytes); s != RegularFileStatus::Ok) return s;
    // Read to the end rather than to the size seen at the open, and never
    // past the limit: the file may grow meanwhile.
    char block[65536];
    for (size_t n; (n = file.read(block, sizeof block)) > 0;) {
        // Exactly maxBytes passes: with a limit of 100000, blocks of 65536 and 34465 bytes make
        // 100001, and out is emptied.
        if (out.size() + n > maxBytes) {
            out.clear();
            return RegularFileStatus::TooLarge;
        }
        out.append(block, n);
    }
    return RegularFileStatus::Ok;
}

// Pass the limit given to the open, since the TooLarge text quotes it.
std::string regularFileStatusText(RegularFileStatus status, uint64_t maxBytes) {
    switch (status) {
    case RegularFileStatus::Ok: return "no error";
    case RegularFileStatus::CantOpen: return "can't open the file";
    case RegularFileStatus::NotRegular: return "not a regular file (a FIFO, a device or a directory)";
    case RegularFileStatus::TooLarge: return "larger than " + std::to_string(maxBytes) + " bytes";
    }
    return "?";
}

} // namespace korven
