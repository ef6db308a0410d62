// A TiMidity++ configuration as the patch set import needs it: which patch
// file each program of tone bank 0 and each note of drumset 0 plays. The
// "dir" and "source" lines are followed as TiMidity++ follows them: a file
// name is looked for in the directories in the reverse order of their "dir"
// lines (the last one first), as given and with ".pat" added, and relative
// names of sourced files are found the same way.
#pragma once

#include <string>
#include <vector>

namespace korven {

struct TimidityPatch {
    int number = 0;          // program (tone bank) or note (drumset)
    std::string name;        // as written in the configuration
    std::string path;        // the file found, empty when none was
    int amplification = 100; // the amp= option, percent
};

struct TimidityConfig {
    std::vector<TimidityPatch> programs; // tone bank 0, in file order
    std::vector<TimidityPatch> drums;    // drumset 0
    std::vector<std::string> warnings;   // unreadable sourced files, unresolved patches
};

// Reads the configuration at path (and what it sources). False when path
// itself can't be read.
bool ReadTimidityConfig(const std::string& path, TimidityConfig& out);
// The same over a configuration's text, with dir as its first directory.
void ParseTimidityConfig(const std::string& text, const std::string& dir, TimidityConfig& out);

} // namespace korven
