// The text of a note number as trackers show it: C0 to B7, 48 being C4.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korven {

// Name of the note within its octave followed by the octave number ("C#5").
// The text lives in one buffer per thread that the next call overwrites:
// copy or show it at once. A negative number, which no note can have, gives
// "?" followed by the number.
const char* NoteName(int16_t note);

// The note number of a note name: the pitch (C, C#, D, ... B, upper or lower
// case), optionally the tracker's "-" in place of a sharp ("C-4" is C4), then
// the octave 0..7; "A-4" is 57, "C#5" 61. Empty for any other text.
std::optional<int16_t> ParseNoteName(std::string_view text);

} // namespace korven
