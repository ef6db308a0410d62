/*
 * Turns a row into seconds by walking the tempo changes in tick order and adding up the segments
 * passed. The position is kept between calls, so a later row only adds what lies past the previous
 * one.
 */
#include "TempoMap.h"

#include <algorithm>

namespace korven {

TempoMap::TempoMap(std::vector<MidiTempoChange> changes, uint16_t division, uint32_t ticksPerBlock,
                   long double defaultMicroseconds)
    : changes_(std::move(changes)), ticksPerRow_(ticksPerBlock / 64.0L),
      secondsPerTickUnit_(division > 0 ? 1.0L / (division * 1e6L) : 0), defaultMicroseconds_(defaultMicroseconds) {
    // Two changes on one tick enclose a segment of length 0, so the later in order sets the tempo;
    // an unstable sort could swap them.
    std::stable_sort(changes_.begin(), changes_.end(),
                     [](const MidiTempoChange& a, const MidiTempoChange& b) { return a.tick < b.tick; });
    rewind();
}

void TempoMap::rewind() {
    next_ = 0;
    segmentTick_ = 0;
    segmentSeconds_ = 0;
    segmentMicroseconds_ = defaultMicroseconds_;
}

long double TempoMap::secondsAtRow(uint32_t row) {
    const long double tick = row * ticksPerRow_;
    if (tick < segmentTick_) rewind();
    while (next_ < changes_.size() && changes_[next_].tick <= tick) {
        const long double at = changes_[next_].tick;
        // With division 96, 96 ticks at 500000 add 96 * 500000 / 96e6 = 0.5 seconds.
        segmentSeconds_ += (at - segmentTick_) * segmentMicroseconds_ * secondsPerTickUnit_;
        segmentTick_ = at;
        segmentMicroseconds_ = changes_[next_].microsecondsPerQuarter;
        ++next_;
    }
    return segmentSeconds_ + (tick - segmentTick_) * segmentMicroseconds_ * secondsPerTickUnit_;
}

} // namespace korven
