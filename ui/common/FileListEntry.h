// One item of a file list: a root, a component of the current path, a
// subdirectory or a file, with its depth in the indented tree. The list box
// keeps the entry's coded text, "<kind><depth><name>", and the decoded fields.
#pragma once

#include <string>

namespace korven::ui {

enum class EntryKind : int {
    RemovableRoot = 1,
    FixedRoot = 2,
    RemoteRoot = 3,
    PathComponent = 4, // an open level of the current path
    Subdirectory = 5,  // a directory inside the current directory
    File = 6,          // a file of the current directory that the filter accepted
};

struct FileListEntry {
    EntryKind kind = EntryKind::File;
    int depth = 0;    // 0 for roots, 1 for the first level below the root, ...
    std::string name; // a root's path, otherwise a directory or file name
    std::string path; // the full path the entry stands for

    bool isRoot() const { return int(kind) <= int(EntryKind::RemoteRoot); }
    // The coded text: kind and depth in decimal, then the name.
    std::string text() const { return std::to_string(int(kind)) + std::to_string(depth) + name; }

    bool operator==(const FileListEntry&) const = default;
};

} // namespace korven::ui
