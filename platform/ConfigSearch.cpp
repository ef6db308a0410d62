/*
 * Looks up configuration files over an ordered list of directories and matches names regardless of
 * ASCII case. findConfigFile takes a snapshot of the process environment, turns it into the
 * directory list and asks resolveCaseInsensitive for one candidate in each until a regular file
 * turns up. resolvePathCaseInsensitive applies the same matching to a path, one component at a
 * time. File system queries use the error_code forms, so an unreadable directory counts as having
 * no match instead of throwing.
 */
#include "ConfigSearch.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace korven {

namespace fs = std::filesystem;

namespace {

std::string environmentValue(const char* name) {
    // getenv gives null for an unset variable, which a std::string can't be built from; unset and
    // empty look the same from here on.
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string homeDirectory() {
    std::string home = environmentValue("HOME");
    if (!home.empty()) return home;
    // getpwuid is not thread-safe, but this runs once per settings load.
    if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_dir ? pw->pw_dir : "";
    return "";
}

std::string executableDirectory() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // An empty result is skipped when the directory list is built.
    return ec ? "" : exe.parent_path().string();
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    // The sizes are compared first because this form of std::equal would read past the end of a
    // shorter b. Bytes outside A-Z, such as those of UTF-8 letters, must match exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return fold(x) == fold(y);
           });
}

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool entryExists(const std::string& path) {
    std::error_code ec;
    // symlink_status doesn't follow links, so a dangling link counts as an existing entry.
    return fs::exists(fs::symlink_status(path, ec));
}

} // namespace

ConfigSearchEnvironment ConfigSearchEnvironment::fromProcess() {
    ConfigSearchEnvironment env;
    std::error_code ec;
    env.currentDir = fs::current_path(ec).string();
    if (ec) env.currentDir = ".";
    env.xdgConfigHome = environmentValue("XDG_CONFIG_HOME");
    env.home = homeDirectory();
    env.executableDir = executableDirectory();
    env.path = environmentValue("PATH");
    return env;
}

std::vector<std::string> configSearchDirectories(const ConfigSearchEnvironment& env) {
    std::vector<std::string> dirs;
    auto add = [&](const std::string& dir) {
        // Duplicates are found by comparing text, so "/opt" and "/opt/" are both kept. The first
        // occurrence fixes the place in the order.
        if (!dir.empty() && std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
    };
    add(env.currentDir);
    // A relative $XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
    if (!env.xdgConfigHome.empty() && env.xdgConfigHome.front() == '/')
        add(joinPath(env.xdgConfigHome, "korven"));
    else if (!env.home.empty())
        add(joinPath(joinPath(env.home, ".config"), "korven"));
    add(joinPath(env.systemConfigDir, "korven"));
    add(env.executableDir);
    std::string_view rest = env.path;
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        // Without a colon, substr takes the whole remainder. "/bin::/usr/bin:" adds "/bin" and
        // "/usr/bin"; the empty entry between the colons is dropped by add and does not stand for
        // the current directory.
        add(std::string(rest.substr(0, colon)));
        rest.remove_prefix(colon == rest.npos ? rest.size() : colon + 1);
    }
    return dirs;
}

std::optional<std::string> findConfigFile(const std::string& name, const ConfigSearchEnvironment& env) {
    for (const std::string& dir : configSearchDirectories(env)) {
        std::optional<std::string> found = resolveCaseInsensitive(dir, name);
        std::error_code ec;
        // is_regular_file follows links, so a directory or a dangling link with the right name is
        // passed over and the search goes on in the next directory.
        if (found && fs::is_regular_file(*found, ec)) return found;
    }
    return std::nullopt;
}

std::optional<std::string> findConfigFile(const std::string& name) {
    return findConfigFile(name, ConfigSearchEnvironment::fromProcess());
}

std::optional<std::string> resolveCaseInsensitive(const std::string& dir, const std::string& name) {
    std::string exact = joinPath(dir, name);
    if (entryExists(exact)) return exact;
    std::optional<std::string> best;
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        // Directory order is arbitrary, so the smallest name is kept to make the result
        // repeatable: with "korven.ini" and "KORVEN.INI" present, "Korven.ini" finds "KORVEN.INI",
        // as capitals sort first.
        if (equalIgnoringAsciiCase(entry, name) && (!best || entry < *best)) best = entry;
    }
    if (!best) return std::nullopt;
    return joinPath(dir, *best);
}

std::optional<std::string> resolvePathCaseInsensitive(const std::string& path) {
    if (entryExists(path)) return path;
    std::string resolved;
    bool first = true;
    // Each component is looked up in the directory resolved so far. With "/foo/bar.pat" on disk,
    // "/Foo/BAR.pat" goes from "/" to "/foo" to "/foo/bar.pat". A relative path starts from "",
    // the current directory.
    for (const fs::path& part : fs::path(path)) {
        std::string component = part.string();
        if (first && component == "/") {
            resolved = "/";
        } else if (component.empty()) {
            continue; // from a trailing '/'
        } else {
            std::optional<std::string> next = resolveCaseInsensitive(resolved, component);
            if (!next) return std::nullopt;
            resolved = *next;
        }
        first = false;
    }
    return resolved;
}

std::string configWritePath(const std::string& startDir, const std::string& name) {
    // The name is used as spelled, with no search for an entry that differs only in case.
    return joinPath(startDir, name);
}

} // namespace korven
