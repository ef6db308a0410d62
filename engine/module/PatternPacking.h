// XM pattern packing: each cell becomes a flag byte followed by the fields
// that are present, or the five fields alone when all are present.
#pragma once

#include <cstdint>
#include <vector>

#include "PatternStore.h"

namespace korven {

// Appends the packed bytes of one cell; returns how many were added.
int packCell(const PatternCell& cell, uint8_t* out);

// Packs 64 rows of a pattern (row by row, channel 0 to N - 1 within a row).
// out must hold at least 64 * N * 5 bytes; returns the packed size.
uint32_t packPattern(const Pattern& pattern, uint8_t* out);

} // namespace korven
