// Removal of duplicate patterns by rewriting the order table.
#pragma once

#include <cstdint>

#include "engine/module/PatternStore.h"

namespace korven {

// Every song position whose pattern equals the pattern of an earlier
// position is pointed at that earlier pattern, and the copy is removed from
// the store; the patterns behind it move one place down. The first
// occurrence of each distinct pattern stays, in the order of first use; the
// song length does not change. Returns the number of patterns removed.
uint16_t RemoveDuplicatePatterns(PatternStore& store, uint8_t* order, uint16_t songLength);

} // namespace korven
