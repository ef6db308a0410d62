/*
 * Packs a pattern into one run of bytes, each cell starting where the one before it ended.
 */
#include "PatternPacking.h"

namespace korven {

int packCell(const PatternCell& cell, uint8_t* out) {
    const bool hasNote = cell.note != 0;
    const bool hasInstrument = cell.instrument != 0;
    const bool hasVolume = cell.volume != 0;
    const bool hasEffect = cell.effect != 0;
    const bool hasParameter = cell.hasParameter != 0;
    // A cell with only note 49 and instrument 3 gives present = 3 and packs as 0x83, 49, 3; an
    // empty cell still takes one byte, 0x80.
    const uint8_t present = uint8_t((hasNote ? 1 : 0) | (hasInstrument ? 2 : 0) | (hasVolume ? 4 : 0) |
                                    (hasEffect ? 8 : 0) | (hasParameter ? 16 : 0));
    int n = 0;
    // Notes end at 97, so a first byte with the top bit set can only be a flag byte.
    if (present != 0x1F) out[n++] = uint8_t(0x80 | present); // all five: no flag byte
    if (hasNote) out[n++] = cell.note;
    if (hasInstrument) out[n++] = cell.instrument;
    if (hasVolume) out[n++] = cell.volume;
    if (hasEffect) out[n++] = cell.effect;
    if (hasParameter) out[n++] = cell.parameter;
    return n;
}

uint32_t packPattern(const Pattern& pattern, uint8_t* out) {
    uint32_t size = 0;
    for (int row = 0; row < pattern.rows(); ++row)
        for (int e = 0; e < pattern.channels(); ++e) size += uint32_t(packCell(pattern.cell(row, e), out + size));
    return size;
}

} // namespace korven
