/*
 * Holds the patterns as one list whose positions serve as pattern numbers. Creating fills the list
 * with empty patterns; removing and joining renumber it, so positions kept elsewhere must be
 * adjusted to match.
 */
#include "PatternStore.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>

namespace korven {

Pattern::Pattern(uint16_t channels, uint16_t rows)
    : channels_(channels), rows_(rows), cells_(size_t(rows) * channels, PatternCell{}) {}

bool Pattern::sameCells(const Pattern& other) const {
    // The shapes are compared first, so memcmp reads the same number of bytes from both.
    return channels_ == other.channels_ && rows_ == other.rows_ &&
           std::memcmp(cells_.data(), other.cells_.data(), cells_.size() * sizeof(PatternCell)) == 0;
}

// Equal patterns hash alike, but the shape isn't hashed and unequal cells may collide, so a match
// still needs sameCells.
uint64_t Pattern::contentHash() const {
    std::string_view bytes(reinterpret_cast<const char*>(cells_.data()), cells_.size() * sizeof(PatternCell));
    return std::hash<std::string_view>{}(bytes);
}

bool PatternStore::create(uint16_t count, uint16_t channels) {
    clear();
    channels_ = channels;
    try {
        patterns_.reserve(count);
        for (uint16_t i = 0; i < count; ++i) patterns_.emplace_back(channels);
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    return true;
}

void PatternStore::clear() {
    patterns_.clear();
    // Clearing alone keeps the capacity; this asks for the memory to be given back.
    patterns_.shrink_to_fit();
}

void PatternStore::remove(size_t i) { patterns_.erase(patterns_.begin() + std::ptrdiff_t(i)); }

// Old pattern p ends up in joined pattern p / blocks.
bool PatternStore::join(int blocks) {
    if (blocks <= 1) return true;
    std::vector<Pattern> joined;
    try {
        // Rounds up for a short last run: 10 patterns in blocks of 4 give (10 + 3) / 4 = 3.
        joined.reserve((patterns_.size() + size_t(blocks) - 1) / size_t(blocks));
        for (size_t first = 0; first < patterns_.size(); first += size_t(blocks)) {
            const size_t end = std::min(patterns_.size(), first + size_t(blocks));
            uint16_t rows = 0;
            for (size_t p = first; p < end; ++p) rows = uint16_t(rows + patterns_[p].rows());
            Pattern& pattern = joined.emplace_back(channels_, rows);
            int row = 0;
            for (size_t p = first; p < end; ++p)
                for (int r = 0; r < patterns_[p].rows(); ++r, ++row)
                    for (int e = 0; e < channels_; ++e) pattern.cell(row, e) = patterns_[p].cell(r, e);
        }
    } catch (const std::bad_alloc&) { return false; }
    // Replaced only once every row is copied, so running out of memory above leaves the old list
    // whole.
    patterns_ = std::move(joined);
    return true;
}

} // namespace korven
