/*
 * Reads a tab-separated table into a vector in which the index equals the program number. Each
 * line is parsed on its own; the reader files the entries in 128 slots, so lines may come in any
 * order, and then copies the slots out in sequence. A malformed, repeated or absent program
 * throws, so the caller never gets a partial table.
 */
#include "ProgramTable.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace korven::gm {

namespace {

constexpr int kPrograms = 128;
constexpr size_t kMaxNameLength = 29;

std::optional<ProgramEntry> parseLine(const std::string& line) {
    std::istringstream fields(line);
    std::string number;
    ProgramEntry entry;
    // The name takes the rest of the line, so it may hold further tabs.
    if (!std::getline(fields, number, '\t') || !std::getline(fields, entry.instrument, '\t') ||
        !std::getline(fields, entry.name))
        return std::nullopt;
    size_t used = 0;
    try {
        entry.program = std::stoi(number, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // stoi stops at the first character it can't use: "12x" gives 12 with used = 2, and is refused
    // because the field has 3 characters.
    if (used != number.size() || entry.program < 0 || entry.program >= kPrograms || entry.instrument.empty() ||
        entry.name.empty() || entry.name.size() > kMaxNameLength)
        return std::nullopt;
    return entry;
}

} // namespace

std::vector<ProgramEntry> readProgramTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("can't open the program table " + path);
    std::vector<std::optional<ProgramEntry>> byProgram(kPrograms);
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        if (line.empty() || line[0] == '#') continue;
        const std::string where = path + ":" + std::to_string(lineNumber);
        std::optional<ProgramEntry> entry = parseLine(line);
        if (!entry) throw std::runtime_error(where + ": expected <program 0-127> TAB <instrument> TAB <name>");
        if (byProgram[size_t(entry->program)]) throw std::runtime_error(where + ": program listed twice");
        byProgram[size_t(entry->program)] = std::move(entry);
    }
    std::vector<ProgramEntry> table;
    for (int p = 0; p < kPrograms; ++p) {
        if (!byProgram[size_t(p)]) throw std::runtime_error(path + ": program " + std::to_string(p) + " is missing");
        table.push_back(*byProgram[size_t(p)]);
    }
    return table;
}

} // namespace korven::gm
