/*
 * Turns chained calls into the bytes of a Standard MIDI File. An event call writes the waiting
 * delta time, then its status or type byte and its data, straight into body_, so events land in
 * the order of the calls. MidiWriter joins header, track chunks and trailer only when bytes() or
 * save() is called. Counts and lengths are worked out then unless a caller has set them, so tracks
 * may grow until that point.
 */
#include "MidiWriter.h"

#include <fstream>
#include <stdexcept>

namespace korven::test {

namespace {

void appendBe16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void appendBe32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

const std::vector<uint8_t> kEndOfTrackEvent = {0xFF, 0x2F, 0x00}; // after its delta time

} // namespace

// Groups are peeled off from the low end and written in reverse: 200 (0xC8) splits into 0x48 and 1
// and comes out as 0x81 0x48. The loop tests after its first pass, so 0 still gives one byte. Five
// groups cover all 32 bits.
std::vector<uint8_t> encodeVlq(uint32_t value) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    std::vector<uint8_t> out;
    for (int i = n - 1; i >= 0; --i) out.push_back(uint8_t(groups[i] | (i > 0 ? 0x80 : 0x00)));
    return out;
}

// --- MidiTrackWriter ---------------------------------------------------------

MidiTrackWriter& MidiTrackWriter::wait(uint32_t ticks) {
    pendingDelta_ += ticks;
    return *this;
}

// Replaces the pending delta, so an earlier wait() that no event has used is dropped. The check is
// against time_, which leaves out that pending delta: at tick 0, wait(96) then at(48) is accepted
// and gives a delta of 48.
MidiTrackWriter& MidiTrackWriter::at(uint32_t absoluteTick) {
    if (absoluteTick < time_) throw std::invalid_argument("MidiTrackWriter::at: time goes backwards");
    pendingDelta_ = absoluteTick - time_;
    return *this;
}

// The only place that moves time_ forward. Clearing the pending delta puts the next event on the
// same tick unless wait() or at() comes in between.
void MidiTrackWriter::writeDelta() {
    append(body_, encodeVlq(pendingDelta_));
    time_ += pendingDelta_;
    pendingDelta_ = 0;
}

// lastStatus_ is an int so that -1 matches no status byte and forces the next one out. It is
// updated even while running status is off, so switching that on can drop the very next status
// byte.
void MidiTrackWriter::writeStatus(uint8_t status) {
    if (!(running_ && lastStatus_ == status)) body_.push_back(status);
    lastStatus_ = status;
}

// Kind 0x9 gives 0x90 for channel 1 and 0x9F for channel 16. The mask keeps other channel numbers
// from spilling into the kind: 17 wraps to 0x90.
uint8_t MidiTrackWriter::channelStatus(uint8_t kind, int channel) {
    return uint8_t((kind << 4) | ((channel - 1) & 0x0F));
}

MidiTrackWriter& MidiTrackWriter::message(uint8_t status, std::initializer_list<uint8_t> data) {
    writeDelta();
    writeStatus(status);
    body_.insert(body_.end(), data.begin(), data.end());
    return *this;
}

MidiTrackWriter& MidiTrackWriter::noteOn(int channel, int note, int velocity) {
    return message(channelStatus(0x9, channel), {uint8_t(note), uint8_t(velocity)});
}

MidiTrackWriter& MidiTrackWriter::noteOff(int channel, int note, int velocity) {
    return message(channelStatus(0x8, channel), {uint8_t(note), uint8_t(velocity)});
}

MidiTrackWriter& MidiTrackWriter::polyPressure(int channel, int note, int pressure) {
    return message(channelStatus(0xA, channel), {uint8_t(note), uint8_t(pressure)});
}

MidiTrackWriter& MidiTrackWriter::controller(int channel, int number, int value) {
    return message(channelStatus(0xB, channel), {uint8_t(number), uint8_t(value)});
}

MidiTrackWriter& MidiTrackWriter::program(int channel, int programNumber) {
    return message(channelStatus(0xC, channel), {uint8_t(programNumber)});
}

MidiTrackWriter& MidiTrackWriter::channelPressure(int channel, int pressure) {
    return message(channelStatus(0xD, channel), {uint8_t(pressure)});
}

// Splits the value into two 7-bit halves, low one first: 8192 becomes lsb 0 and msb 64.
MidiTrackWriter& MidiTrackWriter::pitchWheel(int channel, int value) {
    return pitchWheel(channel, value & 0x7F, (value >> 7) & 0x7F);
}

MidiTrackWriter& MidiTrackWriter::pitchWheel(int channel, int lsb, int msb) {
    return message(channelStatus(0xE, channel), {uint8_t(lsb), uint8_t(msb)});
}

MidiTrackWriter& MidiTrackWriter::bendRange(int channel, int semitones) {
    // Controllers 101 and 100 select the parameter that 6 then sets, hence the order. The first
    // takes the pending delta and the others follow with 0, so all three share one tick.
    controller(channel, 101, 0);
    controller(channel, 100, 0);
    return controller(channel, 6, semitones);
}

// Meta and system exclusive events cancel running status for the writer, as
// a careful sequencer would; the reader under test keeps it either way.
void MidiTrackWriter::writeMetaEvent(uint8_t type, const std::vector<uint8_t>& bodyBytes) {
    writeDelta();
    body_.push_back(0xFF);
    body_.push_back(type);
    append(body_, encodeVlq(uint32_t(bodyBytes.size())));
    append(body_, bodyBytes);
    lastStatus_ = -1;
}

MidiTrackWriter& MidiTrackWriter::meta(uint8_t type, const std::vector<uint8_t>& bodyBytes) {
    writeMetaEvent(type, bodyBytes);
    return *this;
}

MidiTrackWriter& MidiTrackWriter::tempo(uint32_t microsecondsPerQuarter) {
    uint32_t t = microsecondsPerQuarter;
    return meta(0x51, {uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t)});
}

MidiTrackWriter& MidiTrackWriter::name(const std::string& textValue) {
    return meta(0x03, std::vector<uint8_t>(textValue.begin(), textValue.end()));
}

MidiTrackWriter& MidiTrackWriter::text(const std::string& textValue) {
    return meta(0x01, std::vector<uint8_t>(textValue.begin(), textValue.end()));
}

MidiTrackWriter& MidiTrackWriter::sysex(const std::vector<uint8_t>& bodyBytes) {
    writeDelta();
    body_.push_back(0xF0);
    append(body_, encodeVlq(uint32_t(bodyBytes.size())));
    append(body_, bodyBytes);
    lastStatus_ = -1;
    return *this;
}

MidiTrackWriter& MidiTrackWriter::sysexEscape(const std::vector<uint8_t>& bodyBytes) {
    writeDelta();
    body_.push_back(0xF7);
    append(body_, encodeVlq(uint32_t(bodyBytes.size())));
    append(body_, bodyBytes);
    lastStatus_ = -1;
    return *this;
}

// Takes the pending delta, so a wait() just before it lengthens the track. ended_ keeps chunk()
// from adding a second end event.
MidiTrackWriter& MidiTrackWriter::end() {
    writeMetaEvent(0x2F, {});
    ended_ = true;
    return *this;
}

MidiTrackWriter& MidiTrackWriter::runningStatus(bool on) {
    running_ = on;
    return *this;
}

MidiTrackWriter& MidiTrackWriter::raw(const std::vector<uint8_t>& bytes) {
    append(body_, bytes);
    return *this;
}

MidiTrackWriter& MidiTrackWriter::delta(uint32_t ticks) {
    pendingDelta_ += ticks;
    writeDelta();
    return *this;
}

MidiTrackWriter& MidiTrackWriter::chunkType(const std::string& fourChars) {
    type_ = fourChars;
    // Pads or cuts to four characters, which keeps the chunk header at eight bytes.
    type_.resize(4, ' ');
    return *this;
}

MidiTrackWriter& MidiTrackWriter::chunkLength(uint32_t length) {
    length_ = length;
    return *this;
}

MidiTrackWriter& MidiTrackWriter::unterminated() {
    autoEnd_ = false;
    return *this;
}

std::vector<uint8_t> MidiTrackWriter::chunk() const {
    // A copy, so the automatic end never enters body_ and the track can still be extended and
    // chunk() called again.
    std::vector<uint8_t> events = body_;
    if (!ended_ && autoEnd_) {
        // The pending delta belongs to the end of track: it sets the track's length.
        append(events, encodeVlq(pendingDelta_));
        append(events, kEndOfTrackEvent);
    }
    std::vector<uint8_t> out(type_.begin(), type_.end());
    // The real length counts the automatic end event too. A length from chunkLength() changes only
    // this field, not the bytes after it.
    appendBe32(out, length_.value_or(uint32_t(events.size())));
    append(out, events);
    return out;
}

// --- MidiWriter --------------------------------------------------------------

MidiWriter::MidiWriter(uint16_t division, uint16_t format) : division_(division), format_(format) {}

MidiWriter& MidiWriter::format(uint16_t value) {
    format_ = value;
    return *this;
}

MidiWriter& MidiWriter::division(uint16_t value) {
    division_ = value;
    return *this;
}

MidiWriter& MidiWriter::trackCount(uint16_t value) {
    trackCount_ = value;
    return *this;
}

MidiWriter& MidiWriter::headerLength(uint32_t value) {
    headerLength_ = value;
    return *this;
}

// A deque doesn't move its elements when it grows at the end, so references handed out earlier
// still hold.
MidiTrackWriter& MidiWriter::track() { return tracks_.emplace_back(); }

MidiWriter& MidiWriter::trailer(const std::vector<uint8_t>& bytes) {
    append(trailer_, bytes);
    return *this;
}

std::vector<uint8_t> MidiWriter::header() const {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
    appendBe32(out, headerLength_);
    appendBe16(out, format_);
    appendBe16(out, trackCount_.value_or(uint16_t(tracks_.size())));
    appendBe16(out, division_);
    return out;
}

std::vector<uint8_t> MidiWriter::bytes() const {
    std::vector<uint8_t> out = header();
    for (const MidiTrackWriter& t : tracks_) append(out, t.chunk());
    append(out, trailer_);
    return out;
}

void MidiWriter::save(const std::string& path) const {
    std::vector<uint8_t> data = bytes();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    // A failed open leaves the stream in a failed state and write() then does nothing, so this
    // check catches that as well.
    if (!file) throw std::runtime_error("MidiWriter::save: can't write " + path);
}

} // namespace korven::test
