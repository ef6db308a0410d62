// Which notes of each instrument a finished song plays, read from its
// patterns in song order, so that a program instrument's samples that no
// note reaches can be left out of the module.
#pragma once

#include "ConversionStats.h"
#include "PatternStore.h"
#include "XmHeader.h"

namespace korven {

// Fills stats.playedNotes from the patterns of the order table's first
// stats.songLength entries. A note cell without an instrument number plays
// the channel's last instrument, as a player takes it; key offs play nothing.
void recordPlayedNotes(const XmHeader& header, const PatternStore& patterns, ConversionStats& stats);

} // namespace korven
