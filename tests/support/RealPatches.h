// The real GUS patches that the tests read when Debian's freepats is
// installed (tools/install-deps.sh); a test skips when they are absent.
#pragma once

#include <filesystem>
#include <vector>

namespace korven::test {

inline const std::filesystem::path kFreepatsDir = "/usr/share/midi/freepats";

// Every .pat file below dir (any case of the extension, symbolic links
// followed), sorted; empty when dir can't be read.
std::vector<std::filesystem::path> patchFilesUnder(const std::filesystem::path& dir);

} // namespace korven::test
