#include "ExactTempo.h"

#include <algorithm>
#include <cmath>

namespace korven {

namespace {

constexpr int kMinBpm = 32;
constexpr int kMaxBpm = 255;

int clampBpm(long double bpm) {
    if (!(bpm >= kMinBpm)) return kMinBpm; // also NaN
    if (bpm >= kMaxBpm) return kMaxBpm;
    return int(bpm);
}

// The slower of the two BPMs whose rows enclose rowSeconds: the largest BPM
// whose row is not shorter (32 when every row is shorter). The played row
// shrinks by more than a sample a tick from one BPM to the next, so the
// truncation never reorders them.
int slowerBpmAround(uint16_t speed, long double rowSeconds) {
    int bpm = clampBpm(std::floor(2.5L * speed / rowSeconds));
    while (bpm > kMinBpm && playedRowSeconds(speed, bpm) < rowSeconds) --bpm;
    while (bpm < kMaxBpm && playedRowSeconds(speed, bpm + 1) >= rowSeconds) ++bpm;
    return bpm;
}

} // namespace

long double playedRowSeconds(uint16_t speed, int bpm) {
    const uint32_t samplesPerTick = kPlayerMixingRate * 5u / (2u * uint32_t(bpm));
    return static_cast<long double>(speed) * samplesPerTick / kPlayerMixingRate;
}

uint16_t chooseExactBpm(uint16_t speed, uint16_t current, long double clock, long double rowStart, long double rowEnd) {
    const long double rowSeconds = rowEnd - rowStart;
    if (speed == 0 || !(rowSeconds > 0)) return current;
    auto error = [&](int bpm) { return std::fabs(clock + playedRowSeconds(speed, bpm) - rowEnd); };
    const int slower = slowerBpmAround(speed, rowSeconds);
    const int faster = std::min(slower + 1, kMaxBpm);
    if (current >= kMinBpm && current <= kMaxBpm && (current == slower || current == faster) &&
        error(current) <= kExactTempoSteering * rowSeconds)
        return current;
    int best = error(slower) <= error(faster) ? slower : faster;
    if (error(best) > kExactTempoBound * rowSeconds) {
        // One row at its own BPM catches up what a single row at the tempo
        // cannot: a tempo change inside the row before, or a command that waited.
        const long double wanted = rowEnd - clock;
        const int near = wanted > 0 ? slowerBpmAround(speed, wanted) : kMaxBpm;
        for (int bpm : {near, std::min(near + 1, kMaxBpm)})
            if (error(bpm) < error(best)) best = bpm;
    }
    return uint16_t(best);
}

void ExactTempo::start(const MIDIfile& midi, const Settings& settings) {
    rowsPerQuarter_ = midi.grid().rowsPerQuarter();
    const long double defaultMicroseconds = settings.DefTempo > 0 ? 60e6L / settings.DefTempo : 500000.0L;
    defaultRowsPerMinute_ = settings.DefTempo > 0 ? static_cast<long double>(settings.DefTempo) * rowsPerQuarter_ : 0;
    // Tempo events that are not converted leave the default tempo throughout.
    std::vector<MidiTempoChange> changes;
    if (settings.Tempo) changes = midi.tempoChanges();
    byRow_ = changes;
    std::stable_sort(byRow_.begin(), byRow_.end(),
                     [](const MidiTempoChange& a, const MidiTempoChange& b) { return a.row < b.row; });
    map_ = TempoMap(std::move(changes), uint16_t(midi.division()), midi.ticksPerBlock(), defaultMicroseconds);
    nextEvent_ = 0;
    clock_ = 0;
    speed_ = bpm_ = queuedSpeed_ = 0;
}

long double ExactTempo::nextEventRowsPerMinute(uint32_t row, int32_t fallback) {
    if (nextEvent_ >= byRow_.size() || byRow_[nextEvent_].row != row) return fallback;
    const MidiTempoChange& change = byRow_[nextEvent_++];
    return rowsPerQuarter_ * 60e6L / change.microsecondsPerQuarter;
}

uint16_t ExactTempo::bpmForRow(uint32_t row, uint16_t speed, uint16_t current) {
    const long double rowStart = map_.secondsAtRow(row);
    const long double rowEnd = map_.secondsAtRow(row + 1);
    return chooseExactBpm(speed, current, clock_, rowStart, rowEnd);
}

void ExactTempo::written(int16_t value) {
    if (value >= kMinBpm) bpm_ = uint16_t(value);
    else if (value > 0) speed_ = uint16_t(value);
}

void ExactTempo::endRow(uint16_t headerSpeed, uint16_t headerBpm) {
    const uint16_t speed = speed_ ? speed_ : headerSpeed;
    const uint16_t bpm = bpm_ ? bpm_ : headerBpm;
    if (speed && bpm >= kMinBpm) clock_ += playedRowSeconds(speed, bpm);
}

} // namespace korven
