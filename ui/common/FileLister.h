// The in-dialog file browser's listing and navigation.
//
// A listing shows every filesystem root; under the root that holds the
// current directory it shows the components of the path, then the
// subdirectories of the directory, then its files that pass the owner's
// filter, each group in byte order of the names. Names starting with a dot
// are hidden, like anything that is not a directory or a regular file.
#pragma once

#include "FileListEntry.h"

#include "platform/FilesystemRoots.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korven::ui {

class FileList;

// Receives a file's full path; true lists the file. A filter that cannot
// open the file answers false.
using FileFilter = std::function<bool(const std::string& path)>;

// The entries for directory `path` (absolute; a trailing separator is
// ignored), in list order.
std::vector<FileListEntry> listFileEntries(const std::string& path, const FileFilter& filter,
                                           const std::vector<FilesystemRoot>& roots);

// Refills `list` for directory `path`, keeping the selection when an entry
// with the same text is listed again. Shows the wait cursor meanwhile.
void FileLister(FileList& list, const std::string& path, const FileFilter& filter);
void FileLister(FileList& list, const std::string& path, const FileFilter& filter,
                const std::vector<FilesystemRoot>& roots);

// Opens the selected entry: a root, path component or subdirectory changes
// `pathBuffer` and refills the list; a file is returned as a full path (the
// list is left as it is). Opening the directory shown, or a root that
// cannot be read, changes nothing.
std::optional<std::string> OpenFileListEntry(FileList& list, std::string& pathBuffer, const FileFilter& filter);
std::optional<std::string> OpenFileListEntry(FileList& list, std::string& pathBuffer, const FileFilter& filter,
                                             const std::vector<FilesystemRoot>& roots);

// The directory a root opens at when it is chosen while another root is
// shown: the last directory listed under it, else the process's current
// directory when that lies under it, else the root itself.
std::string rootStartDirectory(const FilesystemRoot& root, const std::vector<FilesystemRoot>& roots);
// Forgets the directories remembered per root (for a fresh start in tests).
void forgetRootDirectories();

// `path` with `name` appended after one separator.
std::string joinPath(const std::string& directory, const std::string& name);

} // namespace korven::ui
