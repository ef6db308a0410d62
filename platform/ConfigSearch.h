// Finding configuration files by a bare name, and resolving DOS-era names.
//
// Linux names are case-sensitive, but names that come from DOS-era files and
// conventions ("KORVEN.INI", "ULTRASND.INI", patch names) are matched against
// a directory ignoring case, after an exact match has been tried.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korven {

// The places a bare configuration file name is looked for, taken from the
// process (fromProcess) or set by a test.
struct ConfigSearchEnvironment {
    std::string currentDir;    // the current directory
    std::string xdgConfigHome; // $XDG_CONFIG_HOME, empty when unset
    std::string home;          // $HOME (or the password database's home)
    std::string executableDir; // directory of /proc/self/exe
    std::string path;          // $PATH, directories separated by ':'
    std::string systemConfigDir = "/etc/xdg";

    static ConfigSearchEnvironment fromProcess();
};

// The directories searched, in order: the current directory,
// $XDG_CONFIG_HOME/korven (~/.config/korven when unset, empty or relative),
// /etc/xdg/korven, the executable's directory, then each $PATH directory.
// Empty entries are left out, and a directory is listed once.
std::vector<std::string> configSearchDirectories(const ConfigSearchEnvironment& env);

// The first regular file called name (matched exactly first, then ignoring
// case) in the search directories; nullopt when there is none.
std::optional<std::string> findConfigFile(const std::string& name, const ConfigSearchEnvironment& env);
std::optional<std::string> findConfigFile(const std::string& name);

// The path of the entry called name in dir: the exact name when it exists,
// otherwise the entry whose name equals it ignoring ASCII case (the first in
// byte order when several do); nullopt when none. dir "" is the current
// directory. The result is dir joined with the entry's real name.
std::optional<std::string> resolveCaseInsensitive(const std::string& dir, const std::string& name);

// Resolves every component of path that does not exist as written by
// resolveCaseInsensitive; nullopt when a component is not found either way.
std::optional<std::string> resolvePathCaseInsensitive(const std::string& path);

// Where a configuration file is written: the directory followed by the name,
// with a '/' between them unless the directory already ends with one ("/"
// gives "/KORVEN.INI"). An empty directory gives the bare name (the current
// directory), never the root.
std::string configWritePath(const std::string& startDir, const std::string& name);

} // namespace korven
