#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "PatFormat.h"

namespace korven {

namespace {

long double log2Extended(long double x) { return std::log(x) / std::log(2.0L); }

uint16_t truncatedWord(long double value) { return uint16_t(int32_t(std::trunc(value))); }

void setPoint(EnvelopePoint& point, uint16_t x, uint16_t y) {
    point.x = x;
    point.y = y;
}

} // namespace

// Frequencies are in millihertz. Note n of the map is the note that MIDI note
// n plays (the conversion writes MIDI note n as XM note n + 1), so note n
// sounds at 440 Hz * 2^((n - 69) / 12): note 0 at 8.18 Hz, the frequency that
// the pitch rule gives it too. The frequency is rounded to whole millihertz,
// the unit of the wave's limits, so that a limit written as a note's
// frequency holds that note.
uint32_t patNoteFrequency(int note) {
    static const std::array<uint32_t, 96> table = [] {
        std::array<uint32_t, 96> t{};
        for (int n = 0; n < 96; ++n)
            t[size_t(n)] = uint32_t(std::llround(440000.0L * std::pow(2.0L, (n - 69) / 12.0L)));
        return t;
    }();
    return table[size_t(note)];
}

// A note plays the wave whose range holds its frequency, as the GUS chose
// the wave: a wave never gets the note just below its range. Where ranges
// overlap, later waves overwrite earlier ones.
void PatNoteMapper::addWave(const PatWaveHeader& wave, uint8_t waveNumber, uint8_t (&noteMap)[96]) {
    const uint32_t low = wave.lowFrequency.get();
    const uint32_t high = wave.highFrequency.get();
    for (int n = 0; n < 96; ++n) {
        const uint32_t f = patNoteFrequency(n);
        if (f < low || f > high) continue;
        noteMap[n] = waveNumber;
        covered_.set(size_t(n));
    }
    roots_.push_back(wave.rootFrequency.get());
}

// A note that no range holds plays the wave whose root lies nearest to it in
// pitch (the first such wave), so that a note just outside the ranges is
// transposed as little as possible.
void PatNoteMapper::mapUncoveredNotes(uint8_t (&noteMap)[96]) const {
    if (roots_.empty()) return;
    for (int n = 0; n < 96; ++n) {
        if (covered_.test(size_t(n))) continue;
        const long double f = patNoteFrequency(n);
        size_t nearest = 0;
        long double best = 0.0L;
        for (size_t w = 0; w < roots_.size(); ++w) {
            // A root of 0 has no pitch: it is never nearer than a real one.
            const long double distance =
                roots_[w] == 0 ? std::numeric_limits<long double>::infinity() : std::fabs(log2Extended(roots_[w] / f));
            if (w == 0 || distance < best) {
                nearest = w;
                best = distance;
            }
        }
        noteMap[n] = uint8_t(nearest);
    }
}

// The patch's vibrato runs at rate / 38 Hz and takes sweep / 38 s to reach
// its depth (the timing that TiMidity++ measured on the GUS). An XM
// instrument's auto-vibrato advances by its rate each tick, 256 steps a
// cycle, and its sweep counts ticks; both are converted at the module's tick
// rate (2/5 of its BPM: 50 ticks a second at 125 BPM), rounded to the
// nearest step. A rate too slow to round to 1 stays 1, so that the vibrato
// is not lost.
void applyPatVibrato(const PatWaveHeader& wave, uint16_t bpm, InstrumentBody& body) {
    if (wave.vibratoRate == 0) return;
    constexpr long double kPatCyclesPerRateUnit = 1.0L / 38.0L; // Hz per unit of the patch's rate
    constexpr long double kPatSecondsPerSweepUnit = 1.0L / 38.0L;
    constexpr long double kXmStepsPerCycle = 256.0L;
    const long double ticksPerSecond = std::max<uint16_t>(bpm, 1) * 2.0L / 5.0L;
    const long double hertz = wave.vibratoRate * kPatCyclesPerRateUnit;
    const long double rate = std::round(hertz * kXmStepsPerCycle / ticksPerSecond);
    const long double sweep = std::round(wave.vibratoSweep * kPatSecondsPerSweepUnit * ticksPerSecond);
    body.vibratoSweep = uint8_t(std::min(sweep, 255.0L));
    body.vibratoDepth = uint8_t(wave.vibratoDepth / 2);
    body.vibratoRate = uint8_t(std::clamp(rate, 1.0L, 63.0L));
}

// The wave's envelope runs through 6 stages (3 with fast release), each
// moving the level to its offset at a speed given by its rate byte. Every
// stage that ends at least one tick after the last point adds a point;
// otherwise it replaces the last point, except the sustain point (the end
// of stage 3). The fadeout follows how long the release takes after the
// sustain point.
//
// Without the sustain bit the stages run straight through and the note ends
// with them, at level 0. Points must lie at increasing ticks for a player to
// go from one to the next, so the end comes one tick after the last point
// when the stages leave it no later tick. A wave whose stages all end within
// the first tick has a flat envelope: the sample simply plays out at that
// level (most GUS drums are such patches); with no loop to hold it, it plays
// to its end after the key is released too, so it gets no fadeout.
void applyPatEnvelope(const PatWaveHeader& wave, InstrumentBody& body) {
    EnvelopePoint* points = body.volumeEnvelope;
    const int stages = (wave.modes & PatModeFastRelease) ? 3 : 6;
    long double time = 0.0L;
    long double level = 0.0L;
    int last = 0;
    int sustain = -1;
    for (int k = 0; k < stages; ++k) {
        const uint8_t rate = wave.envelopeRate[k];
        const long double increment = std::max(rate & 63, 1) * 16;
        const long double step = std::pow(8.0L, (rate >> 6) & 3) / 16.0L;
        const long double offset = wave.envelopeOffset[k];
        if (offset != std::trunc(level)) {
            time += std::fabs(offset - level) * step / increment;
            level = offset;
        }
        const uint16_t t = truncatedWord(time);
        const uint16_t y = truncatedWord(level / 4.0L);
        if (t > points[last].x.get())
            setPoint(points[++last], t, y);
        else if (last != sustain)
            setPoint(points[last], t, y);
        if (k == 2) sustain = last;
    }
    body.volumePoints = uint8_t(last + 1);
    body.volumeType = 1;
    const long double release = time - points[sustain].x.get();
    body.fadeout = uint16_t(std::max(truncatedWord(std::pow(2.0L, 12.0L - release / 22.0L)), uint16_t(256)));
    if (wave.modes & PatModeSustain) {
        body.volumeSustain = uint8_t(sustain);
        body.volumeType = 3;
        return;
    }
    if (last == 0) { // flat: the level holds for as long as the sample sounds
        if (!(wave.modes & PatModeLooping)) body.fadeout = 0;
        return;
    }
    if (points[last].y.get() == 0) return; // the stages already end at level 0
    const uint16_t end = std::max<uint16_t>(truncatedWord(time), uint16_t(points[last].x.get() + 1));
    setPoint(points[++last], end, 0);
    body.volumePoints = uint8_t(last + 1);
}

} // namespace korven
