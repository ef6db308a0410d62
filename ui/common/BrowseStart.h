// Where a file browser dialog opens: the directory of the file it is given,
// with that file still chosen, or the process's current directory with no
// file chosen when the given text names no usable directory.
#pragma once

#include <string>

namespace korven::ui {

struct BrowseStart {
    std::string directory; // absolute, without a trailing separator except for "/"
    std::string file;      // the file that stays chosen; empty when none does
};

// The start for the initial text of a browser's file box. The text is taken
// in the case rule of chosen paths (lower case only where the filesystem
// folds case). A text without a directory part, or whose directory cannot be
// entered, starts in the current directory with no file; a text that ends in
// a separator (a directory alone) starts there with no file.
BrowseStart browseStart(const std::string& fileText);

} // namespace korven::ui
