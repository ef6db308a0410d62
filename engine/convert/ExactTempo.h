// The module's clock held on the MIDI tempo map, in every player. XM rows
// last 2.5 x speed / BPM seconds with whole BPMs, and players play that
// differently: most mix whole samples per tick (rate x 2.5 / BPM,
// truncated), so that at 48 kHz, at 44.1 kHz and by the formula the same
// BPM gives rows of three slightly different lengths, and a song drifts by
// whole rows between players over minutes. Row by row, each of the three
// clocks of the rows written so far is compared with the time the tempo map
// gives for the next row's tick, and the BPM changes whenever one would leave
// the steering band. The BPM alternates between the whole values nearest
// the tempo (rows of nearly equal length) while the clocks stay close
// together; once they would part, among the BPMs whose tick is a whole
// number of samples at both rates (50, 75, 125, 150, 250), which every
// player plays alike, at a speed that puts the tempo between two of them.
// A tempo change between rows, or a BPM command that had to wait for room,
// is caught up the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "TempoMap.h"
#include "engine/midi/MidiFile.h"
#include "settings/Settings.h"

namespace korven {

// The clocks stay within half a row of the tempo map; the BPM changes once
// one would leave this much of a row.
inline constexpr long double kExactTempoSteering = 0.25L;
inline constexpr long double kExactTempoBound = 0.5L;
// How far apart, in rows, the clocks may drift while the BPM alternates
// between the whole values nearest the tempo.
inline constexpr long double kClockSpreadBudget = 0.2L;
// Beyond this much of a row a row of its own BPM catches up.
inline constexpr long double kExactTempoCatchUp = 0.4L;

// The clocks the module is held on: players mixing whole samples per tick at
// these rates, and the formula (rate 0).
inline constexpr int kModuleClocks = 3;
inline constexpr uint32_t kModuleClockRates[kModuleClocks] = {48000, 44100, 0};

// BPMs whose tick is a whole number of samples at 48 kHz and 44.1 kHz.
inline constexpr int kSharedBpmCount = 5;
inline constexpr uint16_t kSharedBpms[kSharedBpmCount] = {50, 75, 125, 150, 250};

// Seconds of one row at speed and BPM as a player mixing at `rate` plays it
// (whole samples per tick); rate 0: the formula, 2.5 x speed / BPM.
long double playedRowSeconds(uint16_t speed, int bpm, uint32_t rate = 48000);

// The module's seconds by each clock.
struct ModuleClocks {
    long double seconds[kModuleClocks] = {};
    void add(uint16_t speed, int bpm);
};

// The BPM for a row at the given speed: clocks = the module's seconds at the
// row's start, rowStart and rowEnd = the tempo map's seconds at this row's
// and the next row's tick, current = the BPM the row would otherwise play at
// (0 when not known). Returns current when it may stay.
uint16_t chooseExactBpm(uint16_t speed, uint16_t current, const ModuleClocks& clocks, long double rowStart,
                        long double rowEnd);

class ExactTempo {
public:
    // At the start of each pass.
    void start(const MIDIfile& midi, const Settings& settings);

    // The next tempo event of the pass, which the conversion meets at
    // absolute row `row`: its rows per minute (fallback when there is no such
    // event; the list and the store always agree, but a caller never depends
    // on it), and whether it is the one the row ends at: the tempo map goes
    // by tick, so of several tempo events in one row (on several tracks, or
    // many in a row) the one at the latest tick holds, the last read of one tick.
    struct Event {
        long double rowsPerMinute = 0;
        bool endsRow = true;
    };
    Event nextEvent(uint32_t row, int32_t fallback);
    // The default tempo's rows per minute.
    long double defaultRowsPerMinute() const { return defaultRowsPerMinute_; }

    // The BPM that absolute row `row` is to play at.
    uint16_t bpmForRow(uint32_t row, uint16_t speed, uint16_t current);
    // A speed or BPM command written into a cell of the current row.
    void written(int16_t value);
    // The row is complete: its duration at the tempo written so far adds to
    // the module's clocks (the header's tempo until the first commands).
    void endRow(uint16_t headerSpeed, uint16_t headerBpm);

    // What the module plays at now (0 until the first command).
    uint16_t moduleSpeed() const { return speed_; }
    uint16_t moduleBpm() const { return bpm_; }
    const ModuleClocks& moduleClocks() const { return clocks_; }
    // Speed last asked for through the queue, 0 when none yet in this pass.
    uint16_t queuedSpeed() const { return queuedSpeed_; }
    void speedQueued(uint16_t speed) { queuedSpeed_ = speed; }

private:
    TempoMap map_;
    std::vector<MidiTempoChange> byRow_; // the store's order: by row, then as read
    std::vector<bool> endsRow_;          // per entry of byRow_
    size_t nextEvent_ = 0;
    long double defaultRowsPerMinute_ = 0;
    uint32_t rowsPerQuarter_ = 16;
    ModuleClocks clocks_;
    uint16_t speed_ = 0;
    uint16_t bpm_ = 0;
    uint16_t queuedSpeed_ = 0;
};

} // namespace korven
