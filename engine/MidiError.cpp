/*
 * Gives each thread its own MIDI error state, initially zero.
 */
#include "MidiFile.h"

namespace korven {

thread_local int16_t MidiError = 0;
thread_local uint16_t MidiErrorFormat = 0;

} // namespace korven
