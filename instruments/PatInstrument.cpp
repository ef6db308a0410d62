#include <algorithm>
#include <cmath>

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
// n plays (the conversion writes MIDI note n as XM note n + 1), so note 0 sounds
// at 2^-2.75 * 55000 mHz (8.18 Hz), the frequency that the pitch rule gives it
// too; with 16.35 Hz every wave would be chosen an octave too high and
// transposed down. A range starting below note 0 starts at note 0, and no
// note above 95 is touched.
void mapPatWaveNotes(const PatWaveHeader& wave, uint8_t waveNumber, uint8_t (&noteMap)[96]) {
    const long double c0 = std::pow(2.0L, -2.75L) * 55000.0L;
    long double low = 12.0L * log2Extended(wave.lowFrequency.get() / c0);
    const long double high = 12.0L * log2Extended(wave.highFrequency.get() / c0);
    if (low < 0.0L) low = 0.0L; // also a low frequency of 0 (log of 0 is -infinity)
    for (long double m = low; m <= high && m < 96.0L; m += 1.0L) noteMap[int(m)] = waveNumber;
}

void applyPatVibrato(const PatWaveHeader& wave, InstrumentBody& body) {
    if (wave.vibratoRate == 0) return;
    body.vibratoSweep = wave.vibratoSweep;
    body.vibratoDepth = uint8_t(wave.vibratoDepth / 2);
    body.vibratoRate = uint8_t(wave.vibratoRate * 8 - 1);
}

// The wave's envelope runs through 6 stages (3 with fast release), each
// moving the level to its offset at a speed given by its rate byte. Every
// stage that ends at least one tick after the last point adds a point;
// otherwise it replaces the last point, except the sustain point (the end
// of stage 3). The fadeout follows how long the release takes after the
// sustain point.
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
    if (wave.modes & PatModeSustain) {
        body.volumeSustain = uint8_t(sustain);
        body.volumeType = 3;
    } else {
        setPoint(points[++last], truncatedWord(time), 0);
        body.volumePoints = uint8_t(last + 1);
    }
    const long double release = time - points[sustain].x.get();
    body.fadeout = uint16_t(std::max(truncatedWord(std::pow(2.0L, 12.0L - release / 22.0L)), uint16_t(256)));
}

} // namespace korven
