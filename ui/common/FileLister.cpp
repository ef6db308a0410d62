/*
 * Turns a directory path into the rows of a file list and carries out the opening of the selected
 * row. The entries are built first as plain values and then put into the widget, which also gets a
 * callback that lists the same directory again. Opening a directory changes the caller's path
 * buffer before the refill reads it; opening a file only returns its path. A map kept per thread
 * records the directory listed under a root, so that the root can later reopen there.
 */
#include "FileLister.h"

#include "FileList.h"

#include "platform/CurrentDirectory.h"
#include "platform/Progress.h"

#include <QCursor>

#include <algorithm>
#include <filesystem>
#include <map>

#include <unistd.h>

namespace korven::ui {

namespace {

namespace fs = std::filesystem;

// The directory each root was last listed at, as a disk-letter system keeps
// a current directory per drive.
thread_local std::map<std::string, std::string> tRootDirectories;

// An empty path becomes "/", and a relative one is completed from the process's current directory.
// Trailing separators go, but the last character stays, so "/a/b//" gives "/a/b" and "/" remains
// "/".
std::string normalisedDirectory(const std::string& path) {
    std::string p = path;
    if (p.empty() || p.front() != '/') {
        std::error_code ec;
        p = fs::absolute(p.empty() ? "/" : p, ec).string();
    }
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Both rights are needed: read to list the names, search (X_OK) to examine the entries behind
// them. A missing path answers false instead of throwing, because of the error code.
bool canOpenDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec) && ::access(path.c_str(), R_OK | X_OK) == 0;
}

// Components of `path` below `root`, as open levels 1, 2, ...; returns the
// depth of the directory's contents.
int appendPathComponents(std::vector<FileListEntry>& entries, const std::string& root, const std::string& path) {
    int depth = 1;
    std::string current = root;
    // The root "/" already contains its separator, so the scan starts after it; for any other root
    // it starts at the separator that follows. With root "/" the path "/home/me" gives "home" at
    // depth 1 and "me" at depth 2, and 3 is returned.
    size_t pos = root == "/" ? 1 : root.size();
    while (pos < path.size()) {
        if (path[pos] == '/') {
            ++pos;
            continue;
        }
        // The last component has no separator after it: find() then gives npos, which the minimum
        // turns into the end of the path.
        const size_t end = std::min(path.find('/', pos), path.size());
        const std::string name = path.substr(pos, end - pos);
        current = joinPath(current, name);
        entries.push_back({EntryKind::PathComponent, depth++, name, current});
        pos = end;
    }
    return depth;
}

struct DirectoryNames {
    std::vector<std::string> directories;
    std::vector<std::string> files;
};

// Visible subdirectories and regular files (symbolic links followed);
// entries that cannot be examined are left out.
DirectoryNames readDirectory(const std::string& path) {
    DirectoryNames names;
    std::error_code ec;
    fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
    // An error in opening or advancing ends the loop; the names gathered until then are kept.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        // A separate error code keeps one entry that cannot be examined from ending the loop,
        // which tests `ec`.
        std::error_code statusError;
        const fs::file_status status = fs::status(it->path(), statusError);
        if (statusError) continue;
        if (fs::is_directory(status)) names.directories.push_back(std::move(name));
        else if (fs::is_regular_file(status)) names.files.push_back(std::move(name));
    }
    std::sort(names.directories.begin(), names.directories.end());
    std::sort(names.files.begin(), names.files.end());
    return names;
}

void appendDirectoryContents(std::vector<FileListEntry>& entries, const std::string& path, int depth,
                             const FileFilter& filter) {
    const DirectoryNames names = readDirectory(path);
    for (const std::string& name : names.directories)
        entries.push_back({EntryKind::Subdirectory, depth, name, joinPath(path, name)});
    for (const std::string& name : names.files) {
        const std::string full = joinPath(path, name);
        // An empty filter accepts every file; calling it untested would throw.
        if (!filter || filter(full)) entries.push_back({EntryKind::File, depth, name, full});
    }
}

// The wait cursor over the list while it is refilled; one message is pumped
// first so that it shows.
class WaitCursor {
public:
    explicit WaitCursor(FileList& list) : list_(list) {
        list_.viewport()->setCursor(Qt::WaitCursor);
        PumpMessage();
    }
    // Done in the destructor, so that the cursor is also restored when a refill throws.
    ~WaitCursor() { list_.viewport()->unsetCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    FileList& list_;
};

void refill(FileList& list, const std::string& path, const FileFilter& filter,
            const std::vector<FilesystemRoot>& roots) {
    FileLister(list, path, filter, roots);
}

// The result is empty in every case, since a root is never a file; success shows only in
// `pathBuffer` and the list.
std::optional<std::string> openRoot(FileList& list, int row, std::string& pathBuffer, const FileFilter& filter,
                                    const std::vector<FilesystemRoot>& roots) {
    const FileListEntry root = list.entry(row);
    // The open root is followed by its path components or contents, a closed one by the next root
    // or by nothing. Choosing an open root goes up to the root itself, not to its remembered
    // directory.
    const bool shown = list.hasEntry(row + 1) && !list.entry(row + 1).isRoot();
    std::string target = root.path;
    if (!shown) {
        target = rootStartDirectory({root.path, RootKind(int(root.kind))}, roots);
        // The remembered directory may have been removed since, so the root itself is tried next.
        if (!canOpenDirectory(target)) target = root.path;
        if (!canOpenDirectory(target)) return std::nullopt; // no medium, no access: stay where we are
    }
    pathBuffer = target;
    refill(list, pathBuffer, filter, roots);
    return std::nullopt;
}

} // namespace

// The separator is added only where it is lacking: "/" and "etc" give "/etc", not "//etc".
std::string joinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + '/' + name;
}

std::vector<FileListEntry> listFileEntries(const std::string& path, const FileFilter& filter,
                                           const std::vector<FilesystemRoot>& roots) {
    const std::string directory = normalisedDirectory(path);
    const FilesystemRoot* holder = rootHolding(roots, directory);
    std::vector<FileListEntry> entries;
    for (const FilesystemRoot& root : roots) {
        // The cast relies on the root kinds having the same numbers as the first three entry
        // kinds; openRoot casts back the same way.
        entries.push_back({EntryKind(int(root.kind)), 0, root.path, root.path});
        // `holder` points into `roots`, so the comparison is by address and the loop must not copy
        // the elements. Without a holder, only the roots are listed.
        if (&root != holder) continue;
        const int depth = appendPathComponents(entries, root.path, directory);
        appendDirectoryContents(entries, directory, depth, filter);
    }
    return entries;
}

void FileLister(FileList& list, const std::string& path, const FileFilter& filter) {
    FileLister(list, path, filter, filesystemRoots());
}

void FileLister(FileList& list, const std::string& path, const FileFilter& filter,
                const std::vector<FilesystemRoot>& roots) {
    WaitCursor wait(list);
    const int selected = list.selectedRow();
    // Taken before clear() destroys the items. The text holds kind, depth and name: "51docs" is
    // found again on a refresh, but once that directory is opened it is listed as "41docs", and
    // the selection is cleared.
    const QString previous = selected >= 0 ? list.codedText(selected) : QString();
    list.clear();
    for (const FileListEntry& entry : listFileEntries(path, filter, roots)) list.addEntry(entry);
    if (!previous.isEmpty()) list.selectText(previous);

    const std::string directory = normalisedDirectory(path);
    // The callback is stored in the list it refers to, so only the list is captured by reference.
    // The directory, filter and roots are copies, because the caller's may be gone when the list
    // refreshes.
    list.setListing(directory, [&list, directory, filter, roots] { FileLister(list, directory, filter, roots); });
    if (const FilesystemRoot* holder = rootHolding(roots, directory)) tRootDirectories[holder->path] = directory;
}

std::optional<std::string> OpenFileListEntry(FileList& list, std::string& pathBuffer, const FileFilter& filter) {
    return OpenFileListEntry(list, pathBuffer, filter, filesystemRoots());
}

// `pathBuffer` must name the directory the list shows, since subdirectory and file names are
// joined to it.
std::optional<std::string> OpenFileListEntry(FileList& list, std::string& pathBuffer, const FileFilter& filter,
                                             const std::vector<FilesystemRoot>& roots) {
    const int row = list.selectedRow();
    if (row < 0) return std::nullopt;
    const FileListEntry entry = list.entry(row);
    switch (entry.kind) {
    case EntryKind::RemovableRoot:
    case EntryKind::FixedRoot:
    case EntryKind::RemoteRoot:
        return openRoot(list, row, pathBuffer, filter, roots);
    case EntryKind::PathComponent:
        // The level is chosen by its place in the path, so repeated names
        // (a/x/a) go to the right one; the last level is the one shown.
        if (entry.path == normalisedDirectory(pathBuffer)) return std::nullopt;
        pathBuffer = entry.path;
        refill(list, pathBuffer, filter, roots);
        return std::nullopt;
    case EntryKind::Subdirectory:
        pathBuffer = joinPath(pathBuffer, entry.name);
        refill(list, pathBuffer, filter, roots);
        return std::nullopt;
    case EntryKind::File:
        return joinPath(pathBuffer, entry.name);
    }
    return std::nullopt;
}

std::string rootStartDirectory(const FilesystemRoot& root, const std::vector<FilesystemRoot>& roots) {
    auto heldByRoot = [&](const std::string& dir) {
        const FilesystemRoot* holder = rootHolding(roots, dir);
        // Compared by path, not by address, because openRoot passes a root it has just built.
        return holder && holder->path == root.path;
    };
    // The remembered directory is checked against the present roots and passed over if another
    // root holds it now.
    if (const auto it = tRootDirectories.find(root.path); it != tRootDirectories.end() && heldByRoot(it->second))
        return it->second;
    // currentDirectory() is "/" when the current directory can't be read:
    // held only by the root "/", whose own path is the answer then anyway.
    if (const std::string cwd = currentDirectory(); heldByRoot(cwd)) return cwd;
    return root.path;
}

void forgetRootDirectories() { tRootDirectories.clear(); }

} // namespace korven::ui
