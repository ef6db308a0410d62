/*
 * Asks the filesystem library for the working directory without letting it throw, and strips
 * trailing slashes from the answer.
 */
#include "CurrentDirectory.h"

#include <filesystem>

namespace korven {

std::string currentDirectory() {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) return "/";
    std::string path = cwd.string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace korven
