// A Standard MIDI File (format 0 or 1) loaded into a quantised event store:
// every kept event already sits on its tracker row, in 64-row blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Counter16.h"
#include "QuantizeGrid.h"
#include "settings/Settings.h"

namespace korven {

struct MidiFileInfo {
    uint16_t format = 0;
    uint16_t tracks = 0;
    uint16_t channels = 0;
    uint16_t bars = 0;
    Counter16 notes;
    Counter16 pan;
    Counter16 volume;
    Counter16 expression;
    Counter16 pitch;
    Counter16 tempo;
    Counter16 modulation;
    Counter16 hold;
};

// Event kinds as stored (the MIDI status nibble, plus 15 and 16 of our own).
enum MidiEventKind : uint8_t {
    KindNoteOff = 8,
    KindNoteOn = 9,
    KindController = 11,
    KindProgram = 12,
    KindPitchWheel = 14,
    KindTempo = 15,     // data1/data2 = high/low byte of rows per minute
    KindBendRange = 16, // data2 = semitones (registered parameter 0)
};

inline constexpr uint32_t kNoEvent = 0xFFFFFFFFu;

// One stored event. kindChannel = ((kind - 8) << 4) | (channel - 1); the
// channel bits are 0 for a tempo event. next links the events of one row.
struct MidiEvent {
    uint8_t kindChannel = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint32_t next = kNoEvent; // index into MIDIfile::events()

    uint8_t kind() const { return uint8_t((kindChannel >> 4) + 8); }
    uint8_t channel() const { return uint8_t((kindChannel & 0x0F) + 1); } // 1..16
};

// 64 rows; each row holds the index of its first and last event.
struct RowBlock {
    uint32_t first[64];
    uint32_t last[64];
    RowBlock() {
        for (int i = 0; i < 64; ++i) first[i] = last[i] = kNoEvent;
    }
};

// A tempo meta event as the file states it, for the exact tempo: the tick of
// its track, its microseconds per quarter note and the row it was stored in.
struct MidiTempoChange {
    uint32_t tick = 0;
    uint32_t microsecondsPerQuarter = 0;
    uint32_t row = 0; // absolute row, 64 x block + row
};

// Codes of MidiError.
enum MidiErrorCode : int16_t {
    MidiErrOpen = 1,
    MidiErrNotMidi = 2,
    MidiErrFormat = 3,
    MidiErrTrackExpected = 4,
    MidiErrAllTracksRead = 5,
    MidiErrEndOfFile = 6,
    MidiErrMemory = 7,
    MidiErrDivision = 8, // division that gives no row grid (0 or SMPTE)
};

// The code of the last MIDI reading failure, and the refused format number for code 3.
// constinit: no dynamic initialisation, so every file reaches them directly
// instead of through a thread-local init wrapper.
extern constinit thread_local int16_t MidiError;
extern constinit thread_local uint16_t MidiErrorFormat;

// The event store never holds more than this many blocks: a conversion
// refuses more than 255, so blocks past the 256th are not created and the
// events that would fall into them are not stored.
inline constexpr uint16_t kMaxStoredBlocks = 256;
// With LongPatterns the conversion takes up to 1024 blocks (four to a
// pattern): one more tells a song that is too long.
inline constexpr uint16_t kMaxLongStoredBlocks = 1025;

class MIDIfile {
public:
    // The grid is Settings.Quantize's, or the one given.
    explicit MIDIfile(Settings& settings);
    MIDIfile(Settings& settings, QuantizeGrid grid);

    // Reads Settings.MidiFile. 1 on success, 0 on failure with MidiError set.
    int Load();
    // Loads from bytes already in memory (same rules; MidiErrOpen is never set).
    int LoadFromMemory(const uint8_t* data, size_t size);

    MidiFileInfo info;
    uint16_t blockCount = 0;
    char name[20] = {}; // module name, need not be terminated

    const RowBlock& block(uint16_t b) const { return blocks_[b]; }
    const std::vector<MidiEvent>& events() const { return events_; }
    // First event of a row, or nullptr; follow with next().
    const MidiEvent* firstEvent(uint16_t blk, int row) const {
        uint32_t i = blocks_[blk].first[row];
        return i == kNoEvent ? nullptr : &events_[i];
    }
    const MidiEvent* next(const MidiEvent& e) const {
        return e.next == kNoEvent ? nullptr : &events_[e.next];
    }

    // The row grid the events were quantised to.
    QuantizeGrid grid() const { return grid_; }
    // Every stored tempo event in the order it was read (track by track).
    const std::vector<MidiTempoChange>& tempoChanges() const { return tempoChanges_; }

    int16_t division() const { return division_; }
    uint32_t ticksPerBlock() const { return ticksPerBlock_; }
    uint32_t maxTrackTicks() const { return maxTrackTicks_; }
    uint16_t channelMask() const { return channelMask_; }

private:
    friend class MidiTrackReader;

    // Controller kinds of which only the last value per row and track is kept.
    enum ThinnedKind { ThinPitch, ThinPan, ThinModulation, ThinHold, ThinnedKinds };
    struct ThinnedSlot {
        uint32_t event = kNoEvent; // the last stored event of this kind and channel
        uint32_t block = 0;
        uint32_t row = 0;
    };

    bool readHeader(const uint8_t* data, size_t size);
    void resetStore();
    void reserveEvents(size_t fileSize);
    void finishLoad();
    // Forgets what the previous track left: thinning references, parameter selection.
    void beginTrack();
    // Creates the blocks up to block (never beyond kMaxStoredBlocks).
    void reachBlock(uint32_t block);
    // Filters, counts, thins and stores one event (channel 0: tempo).
    void AddEvent(uint32_t block, uint32_t row, uint8_t channel, uint8_t kind, uint8_t data1, uint8_t data2);
    // Appends at the end of the row's list; kNoEvent when the block is not stored.
    uint32_t appendEvent(uint32_t block, uint32_t row, uint8_t kindChannel, uint8_t data1, uint8_t data2);

    Settings& settings_;
    QuantizeGrid grid_;
    std::vector<RowBlock> blocks_;
    std::vector<MidiTempoChange> tempoChanges_;
    std::vector<MidiEvent> events_;
    uint16_t channelMask_ = 0;
    uint16_t tracksRead_ = 0;
    int16_t division_ = 0;
    uint32_t ticksPerBlock_ = 0;
    uint32_t maxTrackTicks_ = 0;
    ThinnedSlot thinned_[ThinnedKinds][16];
    uint16_t rpnNumber_ = 0;
    uint16_t rpnSelected_ = 0;
};

// Text of MidiError, in a buffer valid until the next call on this thread.
const char* MidiErrorText();

// True when the file opens, starts with "MThd" and has format 0 or 1;
// otherwise false with MidiError 1, 2 or 3.
bool IsConvertibleMidiFile(const std::string& path);

// Track-name listing: one list open at a time per thread.
int OpenTrackList(const std::string& path);
// buffer: at least 30 characters. 1 with the name (possibly empty) of the next
// track; 0 at the end (MidiError 5) or on a damaged file (any other code).
int NextTrackName(char* buffer);

} // namespace korven
