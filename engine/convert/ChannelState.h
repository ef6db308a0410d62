// The state the conversion keeps per MIDI channel and per XM channel, and the
// command queues through which channel steps ask for pattern effects.
#pragma once

#include <cstdint>

namespace korven {

enum CommandType : uint16_t {
    CmdNone = 0,
    CmdBend = 1,       // value: target bend position (portamento units per tick)
    CmdBendStart = 2,  // value: portamento per tick at a note's start
    CmdVibrato = 4,    // value: XM vibrato parameter (speed << 4 | depth)
    CmdPan = 8,        // value: MIDI pan 0..127
    CmdTempo = 15,     // value: speed (1..24) or BPM (32..255); global queue only
    CmdKeyOff = 256,
};

struct Command {
    uint16_t type = CmdNone;
    int16_t value = 0;
};

// Ten command slots, filled from the front. Commands wait here until a row
// has room for them, so effects compete for a cell's one effect column and
// one volume column without any search over later rows.
class CommandQueue {
public:
    static constexpr int kSlots = 10;

    // Into the first empty slot; dropped when all slots are full.
    void push(uint16_t type, int16_t value);
    // A key off always takes slot 0, whatever it held.
    void putKeyOff();
    // Into the first slot that is empty or holds the same type; else dropped.
    void replace(uint16_t type, int16_t value);
    // Removes the first command: the others move up one place.
    void pop();
    // Puts a command first: the others move down one place (the last is
    // dropped when all slots are full).
    void pushFront(uint16_t type, int16_t value);
    // Removes every command of the type; the others keep their order.
    void remove(uint16_t type);
    void clear();

    bool empty() const { return slots_[0].type == CmdNone; }
    bool holds(uint16_t type) const;
    Command& slot(int i) { return slots_[i]; }
    const Command& front() const { return slots_[0]; }
    const Command& slot(int i) const { return slots_[i]; }
    int size() const;

private:
    Command slots_[kSlots];
};

struct MidiChannel {
    uint8_t volume = 0;          // last controller 7 value + 1 (1..128)
    uint8_t expression = 0;      // last controller 11 value + 1 (1..128)
    uint8_t instrument = 0;      // XM instrument number of the program or drum kit, 0 = none
    uint8_t missingProgram = 0;  // program + 1 after a change to a program without a file
    uint8_t programChanged = 0;  // 1 once a program change has come (the first note gives program 0)
    uint8_t program = 0;         // the program last changed to (0 before any change)
    uint8_t pan = 0;             // last controller 10 value
    uint8_t modulation = 0;      // last controller 1 value
    uint8_t hold = 0;            // 1 while the hold pedal is down
    int16_t wheel = 0;           // -8192..8191, 0 = centre
    uint8_t bendRange = 0;       // semitones
};

struct XmChannel {
    uint8_t owner = 0;             // MIDI channel (1..16) of the last note; kept once set
    uint8_t note = 0;              // XM note sounding (MIDI note + 1), 0 = free
    uint8_t velocity = 0;          // note-on velocity + 1
    uint8_t volume = 0;            // XM volume last written, 0..128
    uint8_t vibrato = 0;           // a vibrato runs and is continued every row
    uint8_t lastVibrato = 0;       // vibrato parameter last asked for
    uint8_t releasedUnderHold = 0; // released while the hold pedal was down
    int16_t bendPosition = 0;      // current bend as portamento per tick at the current speed
    CommandQueue queue;
    long double timer = 0;         // seconds left of a timed drum note, 0 = not timed

    bool sounding() const { return note != 0; }
    // QueueCommand: a key off takes slot 0, anything else the first empty slot.
    void queueCommand(uint16_t type, int16_t value) {
        if (type == CmdKeyOff) {
            queue.putKeyOff();
        } else {
            queue.push(type, value);
        }
    }
    // The note state goes; owner stays (it gives the reuse preference).
    void clearNote() {
        note = velocity = volume = vibrato = lastVibrato = releasedUnderHold = 0;
        bendPosition = 0;
    }
};

} // namespace korven
