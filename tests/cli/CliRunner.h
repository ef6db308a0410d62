// Runs the korven-convert executable as a user would, with the settings
// search and the locale neutralised: the working directory, HOME and
// XDG_CONFIG_HOME are inside a temporary directory, LC_ALL is C, and the
// bundled data directory points at an empty folder, so that only files the
// test put there can be found.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korven::test {

struct CliResult {
    int exitCode = -1; // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs korven-convert with args in directory cwd; home holds HOME and
// XDG_CONFIG_HOME (cwd itself when empty); extraEnv ("NAME=value") is added
// to its environment.
CliResult runCli(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                 const std::filesystem::path& home = {}, const std::vector<std::string>& extraEnv = {});

// The lines of a text.
std::vector<std::string> linesOf(const std::string& text);

} // namespace korven::test
