// Reads the track chunks of a MIDI file into a MIDIfile's event store, one
// chunk per ReadTrack call: quantises each event's time to its block and row,
// filters the messages and turns tempo meta events into rows per minute.
#pragma once

#include <cstdint>

#include "MidiEventScanner.h"
#include "MidiRowGrid.h"

namespace korven {

class MIDIfile;
class ProgInt;

class MidiTrackReader {
public:
    MidiTrackReader(MIDIfile& file, MidiMemoryCursor& cursor, ProgInt& progress);

    // 1 after a complete track; 0 with MidiError set: 5 when every track of
    // the header has been read, another code on a damaged file.
    int ReadTrack();

private:
    struct Position {
        uint32_t block = 0;
        uint32_t row = 0;
        uint32_t tick = 0; // since the start of the track
    };

    // Ticks since the start of the track and where they fall on the grid.
    struct TrackClock {
        uint32_t total;
        MidiRowGrid grid;
    };

    bool readChunkHeader();
    // One event: false when the file ends inside it.
    bool readEvent(TrackClock& clock);
    void reportProgress();
    void handleChannelMessage(const MidiMessage& m, Position at);
    void trackParameterNumber(const MidiMessage& m);
    // False when the file ends inside the meta event.
    bool handleMetaEvent(const MidiMessage& m, Position at);
    bool readTrackName(uint16_t length);
    bool readTempo(Position at);
    int fail(int16_t code);

    MIDIfile& file_;
    MidiMemoryCursor& cursor_;
    ProgInt& progress_;
    MidiEventScanner<MidiMemoryCursor> scanner_;
    bool endOfTrack_ = false;
};

} // namespace korven
