// The MIDI file's own clock: the time at which each row's tick plays, from
// the tempo events' microseconds per quarter note at their own ticks (not
// from the rows per minute that the event store keeps, which are truncated
// and sit on rows).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/midi/MidiFile.h"

namespace korven {

class TempoMap {
public:
    TempoMap() = default;
    // changes: in any order (the last of one tick wins, as read); before the
    // first change, and when tempo events are not converted (empty list),
    // the tempo is defaultMicroseconds per quarter note.
    TempoMap(std::vector<MidiTempoChange> changes, uint16_t division, uint32_t ticksPerBlock,
             long double defaultMicroseconds);

    // Seconds from the start to the first tick of an absolute row (64 rows a
    // block). Rows are asked in increasing order; an earlier row starts the
    // walk again.
    long double secondsAtRow(uint32_t row);

private:
    void rewind();

    std::vector<MidiTempoChange> changes_; // by tick
    long double ticksPerRow_ = 1;
    long double secondsPerTickUnit_ = 0; // seconds per tick per microsecond of the quarter note
    long double defaultMicroseconds_ = 500000;
    // The segment the last row fell in: from segmentTick_ at segmentMicroseconds_.
    size_t next_ = 0;
    long double segmentTick_ = 0;
    long double segmentSeconds_ = 0;
    long double segmentMicroseconds_ = 500000;
};

} // namespace korven
