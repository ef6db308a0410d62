/*
 * Keeps each pattern as one flat array of cells, so that whole patterns can be hashed and compared
 * as raw bytes.
 */
#include "PatternStore.h"

#include <cstring>
#include <functional>
#include <new>
#include <string_view>

namespace korven {

Pattern::Pattern(uint16_t channels)
    : channels_(channels), cells_(size_t(kPatternRows) * channels, PatternCell{}) {}

bool Pattern::sameCells(const Pattern& other) const {
    // Equal channel counts mean equal array sizes, so the comparison stays within both.
    return channels_ == other.channels_ &&
           std::memcmp(cells_.data(), other.cells_.data(), cells_.size() * sizeof(PatternCell)) == 0;
}

uint64_t Pattern::contentHash() const {
    std::string_view bytes(reinterpret_cast<const char*>(cells_.data()), cells_.size() * sizeof(PatternCell));
    // Equal patterns have equal hashes, but unequal ones may share a hash, so sameCells must
    // confirm a match.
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
    patterns_.shrink_to_fit();
}

void PatternStore::remove(size_t i) { patterns_.erase(patterns_.begin() + std::ptrdiff_t(i)); }

} // namespace korven
