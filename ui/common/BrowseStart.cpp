#include "BrowseStart.h"

#include "platform/CurrentDirectory.h"
#include "platform/PathCase.h"

#include <filesystem>

#include <unistd.h>

namespace korven::ui {

namespace {

namespace fs = std::filesystem;

// Listing a directory needs both the right to enter it and to read it.
bool canEnter(const fs::path& directory) {
    std::error_code ec;
    return fs::is_directory(directory, ec) && ::access(directory.c_str(), R_OK | X_OK) == 0;
}

std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace

BrowseStart browseStart(const std::string& fileText) {
    const std::string text = chosenPathCase(fileText);
    const size_t separator = text.rfind('/');
    if (separator == std::string::npos) return {currentDirectory(), {}};

    // The directory part keeps its separator only at the root.
    const std::string directoryPart = text.substr(0, separator + 1);
    std::error_code ec;
    const fs::path directory = fs::absolute(directoryPart, ec).lexically_normal();
    if (ec || !canEnter(directory)) return {currentDirectory(), {}};

    const bool hasName = separator + 1 < text.size();
    return {withoutTrailingSeparators(directory.string()), hasName ? text : std::string()};
}

} // namespace korven::ui
