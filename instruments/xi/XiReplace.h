// The last step of every rewrite of an XI: the complete temporary file takes
// the XI's place.
#pragma once

#include <string>

namespace korven {

// Puts the complete file tempPath in the place of xiPath with one rename.
// Codes: 2 (tempPath can't be opened), 1 (xiPath may not be written; the
// temporary file stays), 13 (the rename failed; the temporary file stays and
// LastErrorName names it).
int ReplaceFileFromTemp(const std::string& xiPath, const std::string& tempPath);

} // namespace korven
