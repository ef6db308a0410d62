// The module's clock held on the MIDI tempo map. XM rows last 2.5 x speed /
// BPM seconds (in whole samples per tick) with whole BPMs, so most tempos have no exact BPM and a
// steady one drifts a row behind within seconds. Row by row, the clock of
// the rows written so far is compared with the time the tempo map gives for
// the next row's tick, and the BPM alternates between the two values around
// the exact one whenever the difference would leave the steering band; a
// tempo change between rows, or a BPM command that had to wait for room, is
// caught up by one row of its own BPM.
#pragma once

#include <cstdint>
#include <vector>

#include "TempoMap.h"
#include "engine/midi/MidiFile.h"
#include "settings/Settings.h"

namespace korven {

// The clock never leaves a quarter row of the tempo map; the BPM changes
// once it would leave this much of a row.
inline constexpr long double kExactTempoSteering = 0.2L;
inline constexpr long double kExactTempoBound = 0.25L;

// Players mix whole samples per tick: rate x 2.5 / BPM, truncated (FT2 and
// libopenmpt alike). The clock counts ticks as a player at this rate does;
// at another rate a tick differs from it by less than one sample.
inline constexpr uint32_t kPlayerMixingRate = 48000;

// Seconds of one row at speed and BPM as the player plays it.
long double playedRowSeconds(uint16_t speed, int bpm);

// The BPM for a row at the given speed: clock = the module's seconds at the
// row's start, rowStart and rowEnd = the tempo map's seconds at this row's
// and the next row's tick, current = the BPM the row would otherwise play at
// (0 when not known). Returns current when it may stay.
uint16_t chooseExactBpm(uint16_t speed, uint16_t current, long double clock, long double rowStart, long double rowEnd);

class ExactTempo {
public:
    // At the start of each pass.
    void start(const MIDIfile& midi, const Settings& settings);

    // Rows per minute of the next tempo event of the pass, which the
    // conversion meets at absolute row `row`; fallback when there is no such
    // event (the list and the store always agree, but a caller never depends on it).
    long double nextEventRowsPerMinute(uint32_t row, int32_t fallback);
    // The default tempo's rows per minute.
    long double defaultRowsPerMinute() const { return defaultRowsPerMinute_; }

    // The BPM that absolute row `row` is to play at.
    uint16_t bpmForRow(uint32_t row, uint16_t speed, uint16_t current);
    // A speed or BPM command written into a cell of the current row.
    void written(int16_t value);
    // The row is complete: its duration at the tempo written so far adds to
    // the module's clock (the header's tempo until the first commands).
    void endRow(uint16_t headerSpeed, uint16_t headerBpm);

    // What the module plays at now (0 until the first command).
    uint16_t moduleSpeed() const { return speed_; }
    uint16_t moduleBpm() const { return bpm_; }
    long double moduleSeconds() const { return clock_; }
    // Speed last asked for through the queue, 0 when none yet in this pass.
    uint16_t queuedSpeed() const { return queuedSpeed_; }
    void speedQueued(uint16_t speed) { queuedSpeed_ = speed; }

private:
    TempoMap map_;
    std::vector<MidiTempoChange> byRow_; // the store's order: by row, then as read
    size_t nextEvent_ = 0;
    long double defaultRowsPerMinute_ = 0;
    uint32_t rowsPerQuarter_ = 16;
    long double clock_ = 0;
    uint16_t speed_ = 0;
    uint16_t bpm_ = 0;
    uint16_t queuedSpeed_ = 0;
};

} // namespace korven
