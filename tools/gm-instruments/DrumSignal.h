// A one-shot drum sound built from layers: swept sines (skins), fixed sines
// (bells, blocks), square clusters (metal), filtered noise (snares, hats,
// shakers), each with its own exponential decay; then gating (claps,
// scrapes, rattles) over the whole.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "NoiseSource.h"
#include "PcmSample.h"
#include "Signal.h"

namespace korven::gm {

class DrumSignal {
public:
    DrumSignal(uint32_t rate, double seconds, uint32_t seed);

    // A sine gliding from startHz towards endHz (time constant sweepSeconds).
    DrumSignal& sweptSine(double startHz, double endHz, double sweepSeconds, double decaySeconds, double level);
    DrumSignal& sines(const std::vector<double>& hz, double decaySeconds, double level);
    // A sine with vibrato that holds its level and fades in and out (whistles).
    DrumSignal& warble(double hz, double depth, double rateHz, double level);
    // Square waves at inharmonic frequencies, high-passed: the shimmer of metal.
    DrumSignal& squares(const std::vector<double>& hz, double decaySeconds, double level, double highpassHz);
    // Noise band-limited to lowHz..highHz (0 = no limit), rising over attackSeconds.
    DrumSignal& noise(double decaySeconds, double level, double lowHz, double highHz, double attackSeconds = 0);

    // Repeated strikes: the sound restarts at each time and dies with
    // burstSeconds until the next; after the last it dies with tailSeconds.
    DrumSignal& bursts(std::initializer_list<double> times, double burstSeconds, double tailSeconds);
    // Periodic gating at rateHz, sharper as `sharpness` grows (rattles, scrapes).
    DrumSignal& gate(double rateHz, double sharpness);

    // Normalised to `peak`, faded out over the last milliseconds, as 8-bit PCM.
    PcmSample take(double peak = 0.97) const;

private:
    double seconds(size_t n) const { return double(n) / rate_; }
    void addLayer(const Signal& layer, double decaySeconds, double level, double attackSeconds = 0);

    uint32_t rate_;
    Signal out_;
    NoiseSource noise_;
};

} // namespace korven::gm
