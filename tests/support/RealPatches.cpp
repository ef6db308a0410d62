/*
 * Walks a directory tree and collects the patch files by their lower-cased extension.
 */
#include "RealPatches.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace korven::test {

namespace fs = std::filesystem;

std::vector<fs::path> patchFilesUnder(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    // An error ends the walk through ec instead of an exception, and the files found so far are
    // returned.
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::follow_directory_symlink, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (it->is_regular_file() && ext == ".pat") files.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes it repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace korven::test
