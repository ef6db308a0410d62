#include "FilesInUse.h"

#include <mutex>
#include <vector>

#include "FileIdentity.h"

namespace korven {

namespace {

struct FileInUse {
    FileIdentity id;
    std::string description;
};

// Marked before the work starts and read by every thread that writes.
std::mutex gMutex;
std::vector<FileInUse> gFiles;

} // namespace

void markFileInUse(const std::string& path, const std::string& what) {
    const std::optional<FileIdentity> id = fileIdentity(path);
    if (!id) return;
    std::lock_guard<std::mutex> lock(gMutex);
    for (const FileInUse& f : gFiles)
        if (f.id == *id) return; // the first mark names it
    gFiles.push_back({*id, what + " " + path});
}

std::optional<std::string> fileInUse(const std::string& path) {
    const std::optional<FileIdentity> id = fileIdentity(path);
    if (!id) return std::nullopt;
    std::lock_guard<std::mutex> lock(gMutex);
    for (const FileInUse& f : gFiles)
        if (f.id == *id) return f.description;
    return std::nullopt;
}

void clearFilesInUse() {
    std::lock_guard<std::mutex> lock(gMutex);
    gFiles.clear();
}

} // namespace korven
