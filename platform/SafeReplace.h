// Replacing a user's file without ever leaving a truncated or half-written
// file behind: the new content goes to a temporary file in the same directory,
// is flushed and synced, and is then renamed over the original in one step.
// On any failure the temporary file is deleted and the original is untouched.
//
// A target that is not a file is never replaced: a character device (a
// terminal, /dev/null) or a FIFO is written into, as a shell redirection
// would; a path naming one of the process's own descriptors ("/dev/stdout",
// "/dev/fd/N", "/proc/self/fd/N") is written into that descriptor; a block
// device or a socket is refused. A file that the run marked as in use
// (FilesInUse.h) is refused too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "BinaryFile.h"
#include "TempFile.h"

namespace korven {

// Why a replace failed, so that each caller can show its own message.
enum class ReplaceStatus {
    Ok,
    TargetNotWritable, // the file exists and may not be written (read-only)
    TempCreateFailed,  // no temporary file could be created beside the target
    WriteFailed,       // a write, flush, sync or close of the temporary failed (disk full, size limit)
    RenameFailed,      // the temporary could not be renamed over the target
    TargetInUse,       // the target is a file the run reads (FilesInUse.h)
    TargetNotAFile,    // the target is a block device or a socket
};

// A short English description, for logs and the command line.
const char* replaceStatusText(ReplaceStatus status);

// Streams new content for one file. Create it with the target's path, write
// through file(), then commit(); an object destroyed without commit() discards
// the new content.
class SafeReplace {
public:
    // Creates the temporary file beside the target. A symbolic link as target
    // is followed, so the file it points to is replaced and the link stays.
    explicit SafeReplace(const std::string& targetPath);
    ~SafeReplace() { discard(); }
    SafeReplace(const SafeReplace&) = delete;
    SafeReplace& operator=(const SafeReplace&) = delete;

    // True while the temporary file (or the device written into) is open.
    bool isOpen() const { return direct_ ? device_.isOpen() : temp_.isOpen(); }
    BinaryFile& file() { return direct_ ? device_ : temp_.file(); }
    // True when the target is a device, FIFO or descriptor written into
    // in place (no temporary file; tempPath() is empty).
    bool writesInPlace() const { return direct_; }
    // The file that commit() replaces (symbolic links resolved).
    const std::string& targetPath() const { return target_; }
    const std::string& tempPath() const { return temp_.path(); }
    // The status so far: TargetNotWritable or TempCreateFailed right after
    // construction, the result once committed.
    ReplaceStatus status() const { return status_; }
    // errno of the failure (0 when none).
    int error() const { return error_; }

    // Flushes, syncs and closes the temporary file, gives it the target's
    // permissions (or those of a newly created file) and renames it over the
    // target. On failure the temporary file is deleted. Once committed or
    // discarded, it does nothing more and returns status(). A target written
    // in place is flushed and closed (what was written stays written).
    ReplaceStatus commit();
    // Flushes and syncs the temporary file ahead of commit(), which then
    // only closes and renames it: the slow part of a replace can run on
    // another thread while the commits keep their order. False (the replace
    // failed, status() says how, the temporary file is deleted) when the
    // data can't be written or the replace is already over. Nothing to do
    // for a target written in place.
    bool syncAhead();
    // Deletes the temporary file; the target stays as it was.
    void discard();

private:
    ReplaceStatus fail(ReplaceStatus status);
    bool openInPlace(int descriptor);
    ReplaceStatus commitInPlace();

    std::string target_;
    TempFile temp_;
    BinaryFile device_; // the target itself, when it is written in place
    bool direct_ = false;
    ReplaceStatus status_ = ReplaceStatus::Ok;
    int error_ = 0;
    bool done_ = false;
    bool synced_ = false; // by syncAhead()
};

// Replaces (or creates) path with exactly these bytes. On failure errno is
// the system's reason (SafeReplace::error()).
ReplaceStatus writeFileSafely(const std::string& path, const void* data, size_t size);
inline ReplaceStatus writeFileSafely(const std::string& path, std::string_view bytes) {
    return writeFileSafely(path, bytes.data(), bytes.size());
}

} // namespace korven
