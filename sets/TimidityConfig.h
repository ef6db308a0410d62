// A TiMidity++ configuration as the patch set import needs it: which patch
// file or SoundFont preset each program of tone bank 0 and each note of
// drumset 0 plays, and the SoundFonts its "soundfont" lines name. The "dir"
// and "source" lines are followed as TiMidity++ follows them: a file name is
// looked for in the directories in the reverse order of their "dir" lines
// (the last one first), as given and with ".pat" added, and relative names
// of sourced files are found the same way. Each directory is listed once.
//
// Only regular files are read, each of at most kMaxTimidityFileBytes and
// all of them together at most kMaxTimidityTotalBytes: a FIFO or a device
// named as a configuration is refused at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korven {

inline constexpr uint64_t kMaxTimidityFileBytes = uint64_t(4) << 20;
inline constexpr uint64_t kMaxTimidityTotalBytes = uint64_t(16) << 20;

struct TimidityPatch {
    int number = 0;          // program (tone bank) or note (drumset)
    std::string name;        // as written in the configuration (the SoundFont's for %font lines)
    std::string path;        // the file found (absolute), empty when none was
    int amplification = 100; // the amp= option, percent
    bool hasPan = false;     // a pan= option was given:
    int pan = 0;             // -100 (left) .. 100 (right)
    // A "%font FILE BANK PROGRAM [KEY]" line: path is the SoundFont's, and
    // the patch is that preset (at that key, for a drum note).
    bool soundFont = false;
    int fontBank = 0, fontProgram = 0;
    int fontKey = -1; // -1: the note's own key
    int bank = 0;     // the tone bank (TimidityConfig::otherBanks)
};

// A "soundfont FILE [order=N]" line: the SoundFont's programs and drum kit.
// order 0 (the default) puts them before the patch lines, 1 after them.
struct TimiditySoundFont {
    std::string name; // as written
    std::string path; // the file found, empty when none was
    int order = 0;
};

struct TimidityConfig {
    std::vector<TimidityPatch> programs;       // tone bank 0, in file order
    std::vector<TimidityPatch> drums;          // drumset 0
    std::vector<TimidityPatch> otherBanks;     // tone banks 1..128 (found files only), for a set without bank 0
    std::vector<TimiditySoundFont> soundFonts; // in file order
    std::vector<std::string> warnings;         // unreadable sourced files, unresolved patches
};

// Reads the configuration at path (and what it sources). False, with why
// set when given, when path itself can't be read.
bool ReadTimidityConfig(const std::string& path, TimidityConfig& out, std::string* why = nullptr);
// The same over a configuration's text, with dir as its first directory.
void ParseTimidityConfig(const std::string& text, const std::string& dir, TimidityConfig& out);

} // namespace korven
