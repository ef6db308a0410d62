#include "MidiTrackReader.h"

#include <algorithm>
#include <cstring>

#include "MidiFile.h"
#include "MidiRowGrid.h"
#include "platform/Progress.h"

namespace korven {

namespace {

constexpr uint32_t kEventsPerProgressStep = 20;
constexpr size_t kNameLength = sizeof(MIDIfile::name);

} // namespace

MidiTrackReader::MidiTrackReader(MIDIfile& file, MidiMemoryCursor& cursor, ProgInt& progress)
    : file_(file), cursor_(cursor), progress_(progress), scanner_(cursor) {}

int MidiTrackReader::fail(int16_t code) {
    MidiError = code;
    return 0;
}

bool MidiTrackReader::readChunkHeader() {
    uint8_t head[8];
    if (!cursor_.read(head, sizeof(head))) {
        MidiError = MidiErrEndOfFile;
        return false;
    }
    // The chunk length (bytes 4 to 7) is not used: a track ends at its
    // end-of-track event.
    if (std::memcmp(head, "MTrk", 4) != 0) {
        MidiError = MidiErrTrackExpected;
        return false;
    }
    return true;
}

void MidiTrackReader::reportProgress() {
    PumpMessage();
    progress_.Set(int16_t(cursor_.position() / 16));
}

int MidiTrackReader::ReadTrack() {
    if (file_.tracksRead_ == file_.info.tracks) return fail(MidiErrAllTracksRead);
    if (!readChunkHeader()) return 0;
    ++file_.tracksRead_;
    file_.beginTrack();
    scanner_.resetRunningStatus();
    endOfTrack_ = false;

    uint32_t half = file_.settings_.RoundDown ? 0 : file_.ticksPerBlock_ >> 7;
    TrackClock clock{0, MidiRowGrid(file_.ticksPerBlock_, half)};
    file_.reachBlock(clock.grid.block());
    uint32_t untilProgress = 0;
    while (!endOfTrack_) {
        if (untilProgress == 0) {
            reportProgress();
            untilProgress = kEventsPerProgressStep;
        }
        --untilProgress;
        if (!readEvent(clock)) return fail(MidiErrEndOfFile);
    }
    file_.maxTrackTicks_ = std::max(file_.maxTrackTicks_, clock.total);
    return 1;
}

bool MidiTrackReader::readEvent(TrackClock& clock) {
    uint32_t delta = 0;
    if (!scanner_.readDelta(delta)) return false;
    if (delta != 0) {
        clock.total += delta;
        clock.grid.advance(delta);
        file_.reachBlock(clock.grid.block());
    }
    MidiMessage m;
    if (!scanner_.readMessage(m)) return false;
    Position at{clock.grid.block(), clock.grid.row(), clock.total};
    if (m.type == MidiMessage::Channel) handleChannelMessage(m, at);
    if (m.type == MidiMessage::Meta) return handleMetaEvent(m, at);
    return true;
}

void MidiTrackReader::handleChannelMessage(const MidiMessage& m, Position at) {
    // Running status before any channel message repeats nothing.
    if (m.kind == 0) return;
    // Polyphonic and channel pressure have no use in a module.
    if (m.kind == 10 || m.kind == 13) return;
    if (m.kind == KindController) trackParameterNumber(m);
    if (file_.settings_.ChanOff[m.channel - 1] != 0) return;
    file_.AddEvent(at.block, at.row, m.channel, m.kind, m.data1, m.data2);
}

// Controllers 101 and 100 select a registered parameter that a later data
// entry (6) sets; any other controller ends the selection. One selection per
// track, whatever the channel.
void MidiTrackReader::trackParameterNumber(const MidiMessage& m) {
    if (m.data1 == 101) {
        file_.rpnSelected_ = 1;
        file_.rpnNumber_ = uint16_t(m.data2 << 8);
    } else if (m.data1 == 100) {
        file_.rpnSelected_ = 1;
        file_.rpnNumber_ = uint16_t((file_.rpnNumber_ & 0xFF00) + m.data2);
    } else if (file_.rpnSelected_ && m.data1 != 6) {
        file_.rpnSelected_ = 0;
    }
}

bool MidiTrackReader::handleMetaEvent(const MidiMessage& m, Position at) {
    switch (m.metaType) {
    case 0x03:
        return readTrackName(m.metaLength);
    case 0x2F:
        endOfTrack_ = true;
        return true;
    case 0x51:
        return readTempo(at);
    default:
        cursor_.skip(m.metaLength);
        return true;
    }
}

// The module takes its name from the first track's first non-empty name.
bool MidiTrackReader::readTrackName(uint16_t length) {
    char text[kNameLength] = {};
    size_t kept = std::min<size_t>(length, kNameLength);
    if (!cursor_.read(reinterpret_cast<uint8_t*>(text), kept)) return false;
    cursor_.skip(uint32_t(length - kept));
    if (file_.tracksRead_ == 1 && file_.name[0] == 0) std::memcpy(file_.name, text, kNameLength);
    return true;
}

// Three bytes of microseconds per quarter note (whatever the stated length)
// become rows per minute at the chosen quantisation; the exact tempo also
// keeps the microseconds and the tick.
bool MidiTrackReader::readTempo(Position at) {
    uint8_t b[3];
    if (!cursor_.read(b, sizeof(b))) return false;
    uint32_t microseconds = readBe24(b);
    // A zero tempo has no meaning and would divide by zero: the event is ignored.
    if (microseconds == 0) return true;
    // The store keeps 16 bits: a tempo beyond them is as fast as they go
    // (and refused as too fast), never a slow one wrapped around.
    const uint32_t value = std::min<uint32_t>((file_.grid_.rowsPerQuarter() * 60000000u) / microseconds, 0xFFFF);
    ++file_.info.tempo;
    file_.AddEvent(at.block, at.row, 0, KindTempo, uint8_t(value >> 8), uint8_t(value));
    // Only the events the store holds: the conversion meets them in row order.
    if (at.block < file_.blocks_.size())
        file_.tempoChanges_.push_back(MidiTempoChange{at.tick, microseconds, at.block * 64 + at.row});
    return true;
}

} // namespace korven
