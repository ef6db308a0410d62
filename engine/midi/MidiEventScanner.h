// Splits a track's bytes into events: delta times, running status, the data
// bytes of channel messages, system exclusive bodies (skipped) and the head
// of meta events (type and length; the body is left to the caller, who knows
// which meta events it wants). The loader and the track-name list share it.
#pragma once

#include <cstdint>

#include "MidiCursor.h"

namespace korven {

struct MidiMessage {
    enum Type : uint8_t {
        Channel, // kind 8..14 with channel 1..16; kind 0 when running status had no message to repeat
        Sysex,   // 0xF0 or 0xF7, body already skipped
        Meta,    // 0xFF: metaType and metaLength read, body not
        System,  // 0xF1..0xFE (except 0xF7): nothing more read
    };
    Type type = Channel;
    uint8_t kind = 0;
    uint8_t channel = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t metaType = 0;
    uint16_t metaLength = 0; // only the low 16 bits of the length are used
};

template <class Cursor>
class MidiEventScanner {
public:
    explicit MidiEventScanner(Cursor& cursor) : cursor_(cursor) {}

    // At the start of each track.
    void resetRunningStatus() {
        runningKind_ = 0;
        runningChannel_ = 1;
    }

    // False when the file ends inside the number.
    bool readDelta(uint32_t& delta) { return readVariableLength(cursor_, delta); }

    // False when the file ends inside the event.
    bool readMessage(MidiMessage& m) {
        uint8_t status = 0;
        if (!cursor_.readU8(status)) return false;
        if (status < 0x80) return readRunningStatus(status, m);
        if (status < 0xF0) return readChannelMessage(status, m);
        if (status == 0xF0 || status == 0xF7) return skipSysex(m);
        if (status == 0xFF) return readMetaHead(m);
        m.type = MidiMessage::System;
        return true;
    }

private:
    static bool hasOneDataByte(uint8_t kind) { return kind == 12 || kind == 13; }

    // The status byte was left out: this byte is data 1 of another message
    // like the last one. With no last message the bytes are still consumed.
    bool readRunningStatus(uint8_t data1, MidiMessage& m) {
        m.type = MidiMessage::Channel;
        m.kind = runningKind_;
        m.channel = runningChannel_;
        m.data1 = data1;
        m.data2 = 0;
        return hasOneDataByte(m.kind) || cursor_.readU8(m.data2);
    }

    bool readChannelMessage(uint8_t status, MidiMessage& m) {
        runningKind_ = uint8_t(status >> 4);
        runningChannel_ = uint8_t((status & 0x0F) + 1);
        m.type = MidiMessage::Channel;
        m.kind = runningKind_;
        m.channel = runningChannel_;
        m.data2 = 0;
        if (!cursor_.readU8(m.data1)) return false;
        return hasOneDataByte(m.kind) || cursor_.readU8(m.data2);
    }

    bool skipSysex(MidiMessage& m) {
        m.type = MidiMessage::Sysex;
        uint32_t length = 0;
        if (!readVariableLength(cursor_, length)) return false;
        cursor_.skip(length);
        return true;
    }

    bool readMetaHead(MidiMessage& m) {
        m.type = MidiMessage::Meta;
        if (!cursor_.readU8(m.metaType)) return false;
        uint32_t length = 0;
        if (!readVariableLength(cursor_, length)) return false;
        m.metaLength = uint16_t(length);
        return true;
    }

    Cursor& cursor_;
    uint8_t runningKind_ = 0;
    uint8_t runningChannel_ = 1;
};

} // namespace korven
