// Pitch wheel arithmetic: a MIDI wheel value becomes an XM portamento amount
// per tick, one semitone being 16 units of the linear frequency table.
#pragma once

#include <cstdint>

namespace korven {

inline constexpr int32_t kMaxBendPerTick = 255;

// Wheel units that make one portamento unit per tick over the speed - 1
// ticks of a row: ((speed - 1) * 8192) / (bendRange * 16). 0 when the bend
// range is 0 semitones (the wheel then moves nothing) or the speed is 1.
int32_t wheelUnitsPerStep(uint16_t speed, uint8_t bendRange);

// wheel + q / 2 for wheel >= 0, wheel - q / 2 below: the numerator that
// rounds wheel / q to the nearest integer, halves away from zero.
int32_t roundedWheel(int32_t wheel, int32_t q);

// The bend position a wheel value asks for: roundedWheel / q, or 0 when q is 0.
int32_t bendTarget(int32_t wheel, uint16_t speed, uint8_t bendRange);

struct NoteStartBend {
    int32_t position = 0;   // the whole bend as portamento per tick
    int32_t semitones = 0;  // whole semitones played as a transposed note
    int32_t start = 0;      // portamento per tick left for the start of the note
};

// The bend of a note struck while the wheel is off centre. cellNote is the
// note written (1..96); the transposition is made only when allowed and the
// transposed note stays within 1..95.
NoteStartBend noteStartBend(int32_t wheel, uint16_t speed, uint8_t bendRange, uint8_t cellNote,
                            bool allowTranspose);

} // namespace korven
