// Unique temporary files. A temporary file is created in the directory of the
// file it will later replace, so that one rename can put it in that file's
// place (rename never crosses filesystems).
#pragma once

#include <string>

#include "BinaryFile.h"

namespace korven {

// Every temporary file's name starts with this prefix.
inline constexpr const char* kTempFilePrefix = "QZT";
// What follows the prefix in the names this program gives: "QZTkv<pid>_"
// and six random characters, so that a later save can tell its own
// temporary files, and whose they were, from any other "QZT" file.
inline constexpr const char* kTempFileMarker = "kv";

// A temporary file of this program left behind by a process that ended
// without removing it (killed during a save): older than a day, and its
// process no longer runs. Other names are never stale.
bool isStaleTempFile(const std::string& directory, const std::string& name);
// Removes the stale temporary files of dir; create() does so before it
// creates a new one there. Returns how many were removed.
int removeStaleTempFiles(const std::string& dir);

// A newly created file with a unique name (kTempFileMarker above), open for
// reading and writing, mode 0600. The object owns the file: it is closed and
// deleted when the object is destroyed, unless keep() was called. While it
// exists it is also deleted when the process is ended by SIGINT, SIGTERM or
// SIGHUP (the first create() installs handlers for those signals where the
// program has none, which delete every open temporary file and then end the
// process as the signal would have). A signal never falls between making a
// file and listing it for the handler (the signals are blocked on that
// thread meanwhile), the handler waits for creations under way on other
// threads, and none starts after it: no temporary file outlives a signalled
// run, whatever the number of threads that write.
// For the tests only: a function create() calls between making the file and
// listing it, the moment at which a signal used to lose the file. nullptr
// (the program's setting) calls nothing.
void setTempFileCreateHookForTesting(void (*hook)());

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
    void keep();
    // Closes the file and deletes it now, unless keep() was called.
    void remove();

private:
    std::string path_;
    BinaryFile file_;
    int fd_ = -1;
    bool keep_ = false;
    int signalSlot_ = -1; // its entry in the list that the signal handler deletes
};

} // namespace korven
