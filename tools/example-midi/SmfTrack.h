// One track of a Standard MIDI File under construction. Events are added at
// absolute tick times in any order; the bytes come out sorted by time, with
// note-offs first among events of the same tick (so that a note ending where
// the same note starts again never cuts the new one) and the rest in the
// order they were added.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korven::example {

class SmfTrack {
public:
    // Channels are 1..16.
    SmfTrack& name(const std::string& text);
    SmfTrack& tempo(uint32_t tick, double beatsPerMinute);
    SmfTrack& timeSignature(uint32_t tick, uint8_t beats, uint8_t beatUnitPowerOfTwo);
    SmfTrack& program(uint32_t tick, int channel, int program);
    SmfTrack& controller(uint32_t tick, int channel, int number, int value);
    // value -8192..8191, 0 = centre.
    SmfTrack& pitchWheel(uint32_t tick, int channel, int value);
    // The registered parameter 0 (pitch bend sensitivity) in semitones.
    SmfTrack& bendRange(uint32_t tick, int channel, int semitones);
    SmfTrack& note(uint32_t tick, uint32_t length, int channel, int note, int velocity);

    // The event bytes of the track chunk, ending with an end-of-track event
    // at the latest time used.
    std::vector<uint8_t> eventBytes() const;

private:
    struct Event {
        uint32_t tick;
        bool noteOff;
        size_t order;
        std::vector<uint8_t> bytes;
    };
    void add(uint32_t tick, std::vector<uint8_t> bytes, bool noteOff = false);
    void addMeta(uint32_t tick, uint8_t type, const std::vector<uint8_t>& body);

    std::vector<Event> events_;
};

} // namespace korven::example
