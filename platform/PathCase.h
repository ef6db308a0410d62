// Case rules for paths that the user chose.
//
// Paths chosen in dialogs are stored in lower case where the filesystem folds
// case, as a DOS-era program did everywhere. On a case-sensitive filesystem
// lower-casing would name another file, so there the path is kept as chosen.
#pragma once

#include <string>

namespace korven {

// ASCII lower case of the whole text.
std::string asciiLower(std::string text);

// True when the filesystem that holds path (or its nearest existing parent)
// finds the same entry under a name of another case.
bool filesystemFoldsCase(const std::string& path);

// The path in lower case where the filesystem folds case, unchanged elsewhere.
std::string chosenPathCase(const std::string& path);

} // namespace korven
