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

// The rows of the shared BPMs at this speed enclose rowSeconds.
bool sharedBpmsEnclose(uint16_t speed, long double rowSeconds) {
    return playedRowSeconds(speed, kSharedBpms[kSharedBpmCount - 1], 0) <= rowSeconds &&
           rowSeconds <= playedRowSeconds(speed, kSharedBpms[0], 0);
}

// How a row at bpm leaves the clocks against rowEnd, in rows of rowSeconds:
// the farthest of them, and how far apart they are.
struct RowOutcome {
    long double worst = 0;
    long double spread = 0;
};

RowOutcome outcome(const ModuleClocks& clocks, uint16_t speed, int bpm, long double rowEnd, long double rowSeconds) {
    long double low = 0, high = 0;
    for (int c = 0; c < kModuleClocks; ++c) {
        const long double e = clocks.seconds[c] + playedRowSeconds(speed, bpm, kModuleClockRates[c]) - rowEnd;
        low = c == 0 ? e : std::min(low, e);
        high = c == 0 ? e : std::max(high, e);
    }
    return RowOutcome{std::max(std::fabs(low), std::fabs(high)) / rowSeconds, (high - low) / rowSeconds};
}

bool isSharedBpm(int bpm) {
    return std::find(std::begin(kSharedBpms), std::end(kSharedBpms), bpm) != std::end(kSharedBpms);
}

} // namespace

long double playedRowSeconds(uint16_t speed, int bpm, uint32_t rate) {
    if (bpm <= 0) return 0;
    if (rate == 0) return 2.5L * speed / bpm;
    const uint32_t samplesPerTick = rate * 5u / (2u * uint32_t(bpm));
    return static_cast<long double>(speed) * samplesPerTick / rate;
}

void ModuleClocks::add(uint16_t speed, int bpm) {
    for (int c = 0; c < kModuleClocks; ++c) seconds[c] += playedRowSeconds(speed, bpm, kModuleClockRates[c]);
}

uint16_t chooseExactBpm(uint16_t speed, uint16_t current, const ModuleClocks& clocks, long double rowStart,
                        long double rowEnd) {
    const long double rowSeconds = rowEnd - rowStart;
    if (speed == 0 || !(rowSeconds > 0)) return current;
    // Any BPM while the clocks stay close together (the nearest whole BPMs
    // are the smoothest); once they would part by more than the budget, only
    // the shared BPMs, which move them alike, where they reach the tempo.
    const bool shared = sharedBpmsEnclose(speed, rowSeconds);
    auto allowed = [&](int bpm, const RowOutcome& o) {
        return !shared || isSharedBpm(bpm) || o.spread <= kClockSpreadBudget;
    };
    // The current BPM stays while it is one of the plain choices below and
    // keeps every clock within the steering band.
    const long double tempoBpm = 2.5L * speed / rowSeconds;
    const bool plain = current == clampBpm(std::floor(tempoBpm)) || current == clampBpm(std::ceil(tempoBpm)) ||
                       (shared && isSharedBpm(current));
    if (plain) {
        const RowOutcome o = outcome(clocks, speed, current, rowEnd, rowSeconds);
        if (allowed(current, o) && o.worst <= kExactTempoSteering) return current;
    }
    // The two whole BPMs around the tempo and the shared BPMs; when none of
    // them keeps the clocks near the map, also the two around a row that
    // brings them back at once (a tempo change inside the row before, or a
    // command that waited).
    int candidates[2 + kSharedBpmCount + 2] = {clampBpm(std::floor(tempoBpm)), clampBpm(std::ceil(tempoBpm))};
    int count = 2;
    if (shared)
        for (uint16_t bpm : kSharedBpms) candidates[count++] = bpm;
    int best = 0;
    long double bestWorst = 0;
    auto consider = [&](int from) {
        for (int i = from; i < count; ++i) {
            const RowOutcome o = outcome(clocks, speed, candidates[i], rowEnd, rowSeconds);
            if (allowed(candidates[i], o) && (best == 0 || o.worst < bestWorst)) {
                best = candidates[i];
                bestWorst = o.worst;
            }
        }
    };
    consider(0);
    if (best == 0 || bestWorst > kExactTempoCatchUp) {
        const long double behind = rowEnd - (clocks.seconds[0] + clocks.seconds[1] + clocks.seconds[2]) / 3;
        const long double catchUpBpm = behind > 0 ? 2.5L * speed / behind : kMaxBpm;
        const int from = count;
        candidates[count++] = clampBpm(std::floor(catchUpBpm));
        candidates[count++] = clampBpm(std::ceil(catchUpBpm));
        consider(from);
    }
    return uint16_t(best != 0 ? best : candidates[0]);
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
    // In each row the entry at the latest tick, the last of them as read.
    endsRow_.assign(byRow_.size(), false);
    for (size_t first = 0; first < byRow_.size();) {
        size_t end = first, last = first;
        while (end < byRow_.size() && byRow_[end].row == byRow_[first].row) {
            if (byRow_[end].tick >= byRow_[last].tick) last = end;
            ++end;
        }
        endsRow_[last] = true;
        first = end;
    }
    map_ = TempoMap(std::move(changes), uint16_t(midi.division()), midi.ticksPerBlock(), defaultMicroseconds);
    nextEvent_ = 0;
    clocks_ = ModuleClocks{};
    speed_ = bpm_ = queuedSpeed_ = 0;
}

ExactTempo::Event ExactTempo::nextEvent(uint32_t row, int32_t fallback) {
    if (nextEvent_ >= byRow_.size() || byRow_[nextEvent_].row != row)
        return Event{static_cast<long double>(fallback), true};
    const size_t i = nextEvent_++;
    return Event{rowsPerQuarter_ * 60e6L / byRow_[i].microsecondsPerQuarter, endsRow_[i]};
}

uint16_t ExactTempo::bpmForRow(uint32_t row, uint16_t speed, uint16_t current) {
    const long double rowStart = map_.secondsAtRow(row);
    const long double rowEnd = map_.secondsAtRow(row + 1);
    return chooseExactBpm(speed, current, clocks_, rowStart, rowEnd);
}

void ExactTempo::written(int16_t value) {
    if (value >= kMinBpm) bpm_ = uint16_t(value);
    else if (value > 0) speed_ = uint16_t(value);
}

void ExactTempo::endRow(uint16_t headerSpeed, uint16_t headerBpm) {
    const uint16_t speed = speed_ ? speed_ : headerSpeed;
    const uint16_t bpm = bpm_ ? bpm_ : headerBpm;
    if (speed && bpm >= kMinBpm) clocks_.add(speed, bpm);
}

} // namespace korven
