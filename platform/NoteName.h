// The text of a note number as trackers show it: C0 to B7, 48 being C4.
#pragma once

#include <cstdint>

namespace korven {

// Name of the note within its octave followed by the octave number ("C#5").
// The text lives in one buffer per thread that the next call overwrites:
// copy or show it at once. A negative number, which no note can have, gives
// "?" followed by the number.
const char* NoteName(int16_t note);

} // namespace korven
