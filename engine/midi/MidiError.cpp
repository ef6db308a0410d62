/*
 * Keeps the last MIDI error separately for each thread and turns its code into text.
 */
#include <cstdio>

#include "MidiFile.h"

namespace korven {

constinit thread_local int16_t MidiError = 0;
constinit thread_local uint16_t MidiErrorFormat = 0;

const char* MidiErrorText() {
    // Used by the format message alone; the other texts are literals. The next format message on
    // this thread overwrites it, so a caller that keeps the text must copy it.
    thread_local char text[80];
    switch (MidiError) {
    case MidiErrOpen: return "Can't open the file";
    case MidiErrNotMidi: return "The file is not a MIDI file";
    case MidiErrFormat:
        std::snprintf(text, sizeof(text), "KORVEN does not recognize format %d MIDI files", int(MidiErrorFormat));
        return text;
    case MidiErrTrackExpected: return "A track was expected";
    case MidiErrAllTracksRead: return "All tracks have been read";
    case MidiErrEndOfFile: return "Unexpected end of file";
    case MidiErrMemory: return "Insufficient memory to load the file";
    case MidiErrDivision: return "The file uses a time division that KORVEN can't convert";
    default: return "?";
    }
}

} // namespace korven
