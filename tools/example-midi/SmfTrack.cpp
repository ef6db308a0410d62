/*
 * Collects MIDI events at absolute ticks and turns them into the body of a track chunk. The public
 * calls append to one event list and return the track, so they can be chained in any time order.
 * eventBytes sorts a copy of that list and writes the gap before each event, leaving the track
 * itself unchanged.
 */
#include "SmfTrack.h"

#include <algorithm>
#include <cmath>

namespace korven::example {

namespace {

uint8_t status(uint8_t kind, int channel) { return uint8_t(kind | ((channel - 1) & 0x0F)); }
uint8_t data(int value) { return uint8_t(value & 0x7F); }

// Variable-length quantity: 7 bits per byte, high groups first.
void putVariableLength(std::vector<uint8_t>& out, uint32_t value) {
    // Five groups of 7 bits hold any 32-bit value. They are collected lowest first and written in
    // reverse, with the top bit set on all but the last: 384 becomes 0x83 0x00.
    uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) out.push_back(uint8_t(groups[--count] | 0x80));
    out.push_back(groups[0]);
}

} // namespace

void SmfTrack::add(uint32_t tick, std::vector<uint8_t> bytes, bool noteOff) {
    events_.push_back({tick, noteOff, events_.size(), std::move(bytes)});
}

void SmfTrack::addMeta(uint32_t tick, uint8_t type, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> bytes = {0xFF, type};
    putVariableLength(bytes, uint32_t(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    add(tick, std::move(bytes));
}

SmfTrack& SmfTrack::name(const std::string& text) {
    addMeta(0, 0x03, std::vector<uint8_t>(text.begin(), text.end()));
    return *this;
}

SmfTrack& SmfTrack::tempo(uint32_t tick, double beatsPerMinute) {
    // The file stores microseconds per quarter note in three bytes: 100 beats per minute gives
    // 600000.
    const auto micros = uint32_t(std::lround(60'000'000.0 / beatsPerMinute));
    addMeta(tick, 0x51, {uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)});
    return *this;
}

SmfTrack& SmfTrack::timeSignature(uint32_t tick, uint8_t beats, uint8_t beatUnitPowerOfTwo) {
    addMeta(tick, 0x58, {beats, beatUnitPowerOfTwo, 24, 8});
    return *this;
}

SmfTrack& SmfTrack::program(uint32_t tick, int channel, int number) {
    add(tick, {status(0xC0, channel), data(number)});
    return *this;
}

SmfTrack& SmfTrack::controller(uint32_t tick, int channel, int number, int value) {
    add(tick, {status(0xB0, channel), data(number), data(value)});
    return *this;
}

SmfTrack& SmfTrack::pitchWheel(uint32_t tick, int channel, int value) {
    // Moves the centre from 0 to 8192 and sends the low 7 bits first: -4096 becomes 4096, sent as
    // 0 and 32. Clamping keeps +8192 from wrapping round.
    const int raw = std::clamp(value + 8192, 0, 16383);
    add(tick, {status(0xE0, channel), data(raw), data(raw >> 7)});
    return *this;
}

SmfTrack& SmfTrack::bendRange(uint32_t tick, int channel, int semitones) {
    // Controllers 101 and 100 select the bend range and 6 sets it, so their order matters; on one
    // tick the sort keeps it.
    return controller(tick, channel, 101, 0).controller(tick, channel, 100, 0).controller(tick, channel, 6, semitones);
}

SmfTrack& SmfTrack::note(uint32_t tick, uint32_t length, int channel, int number, int velocity) {
    add(tick, {status(0x90, channel), data(number), data(velocity)});
    add(tick + length, {status(0x80, channel), data(number), 64}, true);
    return *this;
}

std::vector<uint8_t> SmfTrack::eventBytes() const {
    std::vector<Event> sorted = events_;
    // On the same tick note-offs come first, so a repeated note is not cut by the end of the one
    // before. The insertion number settles the other ties, since std::sort does not keep equal
    // items in order.
    std::sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.noteOff != b.noteOff) return a.noteOff;
        return a.order < b.order;
    });
    std::vector<uint8_t> out;
    uint32_t time = 0;
    for (const Event& e : sorted) {
        putVariableLength(out, e.tick - time);
        time = e.tick;
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    // The end-of-track event, with no gap before it, must come last in the chunk.
    out.insert(out.end(), {0x00, 0xFF, 0x2F, 0x00});
    return out;
}

} // namespace korven::example
