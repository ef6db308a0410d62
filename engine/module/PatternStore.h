// The unpacked patterns of a conversion: one 64-row pattern per block of the
// MIDI event store, in song order until duplicates are removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korven {

inline constexpr int kPatternRows = 64;     // rows of one block, and of a pattern unless blocks are joined
inline constexpr int kMaxPatternRows = 256; // the most rows an XM pattern holds
inline constexpr uint8_t kKeyOffNote = 97;

// Volume-column values.
inline constexpr uint8_t kVolumeSetBase = 0x10;      // 0x10..0x50: set volume 0..64
inline constexpr uint8_t kVolumeVibrato = 0xB0;      // vibrato continuing
inline constexpr uint8_t kVolumePanningBase = 0xC0;  // 0xC0..0xCF: set panning

// XM effects written by the conversion.
enum XmEffect : uint8_t {
    FxNone = 0,
    FxPortamentoUp = 1,
    FxPortamentoDown = 2,
    FxVibrato = 4,
    FxSetPanning = 8,
    FxSetSpeedOrBpm = 15,
};

// One cell. Every field is 0 when empty. The parameter is kept apart from
// its presence flag so that every parameter 0..255 survives (an effect
// without a parameter, such as a continued vibrato, packs without one).
struct PatternCell {
    uint8_t note;          // 1..96 XM note, 97 key off
    uint8_t instrument;    // XM instrument number
    uint8_t volume;        // volume column (see the values above)
    uint8_t effect;        // XmEffect
    uint8_t parameter;     // effect parameter, valid when hasParameter
    uint8_t hasParameter;  // 1 when the effect carries a parameter

    bool hasNote() const { return note != 0; }          // a key off counts as a note
    bool effectFree() const { return effect == FxNone; }
    bool volumeFree() const { return volume == 0; }
    void setEffect(uint8_t fx, uint8_t param) {
        effect = fx;
        parameter = param;
        hasParameter = 1;
    }
    void setEffectWithoutParameter(uint8_t fx) {
        effect = fx;
        parameter = 0;
        hasParameter = 0;
    }
    void clear() { *this = PatternCell{}; }
};
static_assert(sizeof(PatternCell) == 6, "cells are compared as raw bytes");

// 64 rows (or the rows of joined blocks) x N channels, row-major: the cell
// of row r and channel e is at r * N + e.
class Pattern {
public:
    explicit Pattern(uint16_t channels, uint16_t rows = kPatternRows);

    PatternCell& cell(int row, int channel) { return cells_[size_t(row) * channels_ + size_t(channel)]; }
    const PatternCell& cell(int row, int channel) const {
        return cells_[size_t(row) * channels_ + size_t(channel)];
    }
    uint16_t channels() const { return channels_; }
    uint16_t rows() const { return rows_; }
    const std::vector<PatternCell>& cells() const { return cells_; }

    // Byte-for-byte comparison of the two patterns' cells.
    bool sameCells(const Pattern& other) const;
    // A hash of the cells, for ruling out most unequal pairs at once.
    uint64_t contentHash() const;

private:
    uint16_t channels_;
    uint16_t rows_;
    std::vector<PatternCell> cells_;
};

class PatternStore {
public:
    // Replaces the store with count zeroed patterns of the given width.
    // False when memory runs out (the store is then empty).
    bool create(uint16_t count, uint16_t channels);
    void clear();

    size_t size() const { return patterns_.size(); }
    bool empty() const { return patterns_.empty(); }
    uint16_t channels() const { return channels_; }

    // Pattern at list position i (constant time).
    Pattern& PatternAt(size_t i) { return patterns_[i]; }
    const Pattern& PatternAt(size_t i) const { return patterns_[i]; }
    PatternCell& cell(size_t pattern, int row, int channel) { return patterns_[pattern].cell(row, channel); }
    const PatternCell& cell(size_t pattern, int row, int channel) const {
        return patterns_[pattern].cell(row, channel);
    }

    // Removes the pattern at list position i; the ones behind it move one place down.
    void remove(size_t i);
    // Joins each run of `blocks` consecutive patterns into one (the last
    // takes what is left). False when memory runs out (the store is unchanged).
    bool join(int blocks);

    // Patterns in list order, the order in which the module stores them.
    std::vector<Pattern>::const_iterator begin() const { return patterns_.begin(); }
    std::vector<Pattern>::const_iterator end() const { return patterns_.end(); }

private:
    std::vector<Pattern> patterns_;
    uint16_t channels_ = 0;
};

} // namespace korven
