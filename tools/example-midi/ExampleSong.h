// The example song bundled with KORVEN: thirteen bars in C major on five
// instruments, written so that a conversion exercises what the converter
// renders: several programs, drums on channel 10, a pitch bend, tempo
// changes, the hold pedal, volume, expression, pan and modulation.
#pragma once

#include <cstdint>
#include <vector>

#include "SmfTrack.h"

namespace korven::example {

inline constexpr uint16_t kTicksPerQuarter = 96;

// The conductor track first, then piano, bass, strings, lead and drums.
std::vector<SmfTrack> exampleSong();

} // namespace korven::example
