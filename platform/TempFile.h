// Unique temporary files. A temporary file is created in the directory of the
// file it will later replace, so that one rename can put it in that file's
// place (rename never crosses filesystems).
#pragma once

#include <string>

#include "BinaryFile.h"

namespace korven {

// Every temporary file's name starts with this prefix.
inline constexpr const char* TempFilePrefix = "QZT";

// A newly created file with a unique name ("QZT" and six random characters),
// open for reading and writing, mode 0600. The object owns the file: it is
// closed and deleted when the object is destroyed, unless keep() was called.
class TempFile {
public:
    TempFile() = default;
    ~TempFile() { remove(); }
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates the file in dir ("" means the current directory). On failure
    // returns false and errno tells why; the object stays empty.
    bool create(const std::string& dir);

    bool isOpen() const { return file_.isOpen(); }
    // Path of the file: dir joined with the unique name. Empty before create().
    const std::string& path() const { return path_; }
    BinaryFile& file() { return file_; }
    // The open descriptor under file(), -1 once closed.
    int descriptor() const { return fd_; }

    // Writes buffered data out and forces it to the disk. False when any
    // earlier write, the flush or the sync failed.
    bool sync();
    // Closes the file (it stays on disk until the object is destroyed).
    // False when any write or the close failed.
    bool close();
    // Leaves the file on disk when the object is destroyed.
    void keep() { keep_ = true; }
    // Closes the file and deletes it now, unless keep() was called.
    void remove();

private:
    std::string path_;
    BinaryFile file_;
    int fd_ = -1;
    bool keep_ = false;
};

} // namespace korven
