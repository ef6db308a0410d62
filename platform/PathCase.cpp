/*
 * Decides the stored case of a chosen path by probing the filesystem itself. chosenPathCase relies
 * on filesystemFoldsCase, which climbs from the path towards the root until it meets an existing
 * entry with letters in its name, then checks whether the case-swapped name leads to the same
 * entry. If nothing can be probed, the answer is false and the path stays unchanged.
 */
#include "PathCase.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>

namespace korven {

std::string asciiLower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

namespace {

std::string swapCase(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        auto u = static_cast<unsigned char>(c);
        if (std::islower(u)) c = char(std::toupper(u));
        else if (std::isupper(u)) c = char(std::tolower(u));
    }
    return out;
}

// Device and inode together identify an entry, so two separate files whose names differ only in
// case do not match.
bool sameEntry(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

bool filesystemFoldsCase(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(path.empty() ? fs::path(".") : fs::path(path), ec);
    if (ec) return false;
    // Walk up to an existing entry whose name has letters, and ask whether
    // the same name in swapped case opens it too.
    for (; !p.empty() && p != p.root_path(); p = p.parent_path()) {
        if (!fs::exists(p, ec)) continue;
        std::string name = p.filename().string();
        std::string swapped = swapCase(name);
        // A name such as "2024" reads the same when swapped and proves nothing, so its parent is
        // tried.
        if (swapped == name) continue;
        return sameEntry(p.string(), (p.parent_path() / swapped).string());
    }
    return false;
}

std::string chosenPathCase(const std::string& path) {
    return filesystemFoldsCase(path) ? asciiLower(path) : path;
}

} // namespace korven
