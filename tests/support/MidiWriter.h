// Builds Standard MIDI File bytes for test fixtures.
//
//   MidiWriter midi(96);                      // format 1, 96 ticks per quarter
//   midi.track().name("Piano").tempo(500000)
//       .noteOn(1, 60, 100).wait(96).noteOff(1, 60);
//   midi.track().at(48).controller(2, 10, 32);
//   std::vector<uint8_t> bytes = midi.bytes();
//
// Channels are 1 to 16, as the user sees them. Every event takes the delta
// time set by wait() or at() since the previous event (0 when none was set).
// A track that was not ended explicitly gets an end-of-track event when the
// bytes are produced, unless unterminated() was called. Nothing is validated:
// out-of-range values are written as given, so that broken files are as easy
// to build as good ones.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace korven::test {

// The variable-length number of a MIDI file (7 bits per byte, most
// significant group first, bit 7 set on every byte but the last).
std::vector<uint8_t> encodeVlq(uint32_t value);

class MidiTrackWriter {
public:
    // Timing of the next event.
    MidiTrackWriter& wait(uint32_t ticks);       // adds to the pending delta time
    MidiTrackWriter& at(uint32_t absoluteTick);  // delta = absoluteTick - current time
    uint32_t now() const { return time_ + pendingDelta_; }

    // Channel messages (channel 1..16).
    MidiTrackWriter& noteOn(int channel, int note, int velocity);
    MidiTrackWriter& noteOff(int channel, int note, int velocity = 0);
    MidiTrackWriter& polyPressure(int channel, int note, int pressure);
    MidiTrackWriter& controller(int channel, int number, int value);
    MidiTrackWriter& program(int channel, int program);
    MidiTrackWriter& channelPressure(int channel, int pressure);
    // value 0..16383, 8192 = centre.
    MidiTrackWriter& pitchWheel(int channel, int value);
    MidiTrackWriter& pitchWheel(int channel, int lsb, int msb);
    // Controllers 101 = 0, 100 = 0, 6 = semitones (pitch bend sensitivity).
    MidiTrackWriter& bendRange(int channel, int semitones);
    // Any channel message from its status byte and data bytes.
    MidiTrackWriter& message(uint8_t status, std::initializer_list<uint8_t> data);

    // Meta and system exclusive events.
    MidiTrackWriter& tempo(uint32_t microsecondsPerQuarter); // meta 0x51, 3 bytes
    MidiTrackWriter& name(const std::string& text);          // meta 3
    MidiTrackWriter& text(const std::string& text);          // meta 1
    MidiTrackWriter& meta(uint8_t type, const std::vector<uint8_t>& body);
    MidiTrackWriter& sysex(const std::vector<uint8_t>& body);       // F0 <len> body
    MidiTrackWriter& sysexEscape(const std::vector<uint8_t>& body); // F7 <len> body
    MidiTrackWriter& end();                                          // meta 0x2F

    // Omit a status byte that repeats the previous channel message's status.
    MidiTrackWriter& runningStatus(bool on = true);
    // Raw bytes appended as they are (no delta time is written for them).
    MidiTrackWriter& raw(const std::vector<uint8_t>& bytes);
    // A delta time alone, followed by raw(): for hand-made events.
    MidiTrackWriter& delta(uint32_t ticks);

    // Chunk details for broken files.
    MidiTrackWriter& chunkType(const std::string& fourChars); // default "MTrk"
    MidiTrackWriter& chunkLength(uint32_t length);            // default: the real length
    MidiTrackWriter& unterminated();                          // no automatic end of track

    bool ended() const { return ended_; }
    // Event bytes of the chunk (without the chunk header and without the automatic end).
    const std::vector<uint8_t>& body() const { return body_; }
    // The whole chunk, header included.
    std::vector<uint8_t> chunk() const;

private:
    void writeDelta();
    void writeStatus(uint8_t status);
    void writeMetaEvent(uint8_t type, const std::vector<uint8_t>& body);
    static uint8_t channelStatus(uint8_t kind, int channel);

    std::vector<uint8_t> body_;
    uint32_t time_ = 0;
    uint32_t pendingDelta_ = 0;
    bool running_ = false;
    int lastStatus_ = -1;
    bool ended_ = false;
    bool autoEnd_ = true;
    std::string type_ = "MTrk";
    std::optional<uint32_t> length_;
};

class MidiWriter {
public:
    explicit MidiWriter(uint16_t division = 96, uint16_t format = 1);

    MidiWriter& format(uint16_t value);
    MidiWriter& division(uint16_t value);  // raw 16 bits: SMPTE values have bit 15 set
    MidiWriter& trackCount(uint16_t value); // default: the number of tracks added
    MidiWriter& headerLength(uint32_t value); // default 6 (the 6 header bytes are always written)

    // Adds a track; the reference stays valid while the writer lives.
    MidiTrackWriter& track();
    MidiTrackWriter& track(size_t index) { return tracks_.at(index); }
    size_t tracks() const { return tracks_.size(); }

    // Bytes appended after the last track (another chunk, garbage).
    MidiWriter& trailer(const std::vector<uint8_t>& bytes);

    std::vector<uint8_t> header() const; // the 14-byte "MThd" chunk
    std::vector<uint8_t> bytes() const;
    void save(const std::string& path) const;

private:
    uint16_t division_;
    uint16_t format_;
    std::optional<uint16_t> trackCount_;
    uint32_t headerLength_ = 6;
    std::deque<MidiTrackWriter> tracks_;
    std::vector<uint8_t> trailer_;
};

} // namespace korven::test
