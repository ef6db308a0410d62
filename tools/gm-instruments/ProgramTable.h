// The table of the default patch set (resources/gm/programs.tsv): for each
// General MIDI program its instrument stem and its name. Lines starting with
// '#' and empty lines are comments.
#pragma once

#include <string>
#include <vector>

namespace korven::gm {

struct ProgramEntry {
    int program = 0;
    std::string instrument;   // stem of the instrument file
    std::string name;         // General MIDI name, at most 29 characters
};

// All 128 programs, in program order. Throws std::runtime_error naming the
// file and line when the table is malformed, incomplete or repeats a program.
std::vector<ProgramEntry> readProgramTable(const std::string& path);

} // namespace korven::gm
