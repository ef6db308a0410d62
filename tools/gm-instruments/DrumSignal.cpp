/*
 * Synthesises one drum sound in a floating-point buffer. Each layer method fills a temporary
 * signal, and addLayer mixes it into out_ under its own decay; bursts and gate multiply what out_
 * holds at that moment, so layers added after them aren't shaped. take works on a copy and turns
 * it into PCM.
 */
#include "DrumSignal.h"

#include <algorithm>
#include <cmath>

namespace korven::gm {

namespace {

constexpr double kEndFadeSeconds = 0.004;

} // namespace

DrumSignal::DrumSignal(uint32_t rate, double seconds, uint32_t seed)
    : rate_(rate), out_(sampleCount(seconds, rate), 0.0), noise_(seed) {}

void DrumSignal::addLayer(const Signal& layer, double decaySeconds, double level, double attackSeconds) {
    for (size_t n = 0; n < out_.size(); ++n) {
        const double t = seconds(n);
        // After decaySeconds the gain is down to about 37% of level, not to silence.
        double gain = level * std::exp(-t / decaySeconds);
        if (attackSeconds > 0 && t < attackSeconds) gain *= t / attackSeconds;
        out_[n] += gain * layer[n];
    }
}

DrumSignal& DrumSignal::sweptSine(double startHz, double endHz, double sweepSeconds, double decaySeconds,
                                  double level) {
    Signal layer(out_.size());
    double phase = 0;
    for (size_t n = 0; n < layer.size(); ++n) {
        const double hz = endHz + (startHz - endHz) * std::exp(-seconds(n) / sweepSeconds);
        layer[n] = std::sin(phase);
        // Phase is summed step by step because hz changes: sin(kTwoPi * hz * t) would give the
        // wrong pitch during the glide.
        phase += kTwoPi * hz / rate_;
    }
    addLayer(layer, decaySeconds, level);
    return *this;
}

DrumSignal& DrumSignal::sines(const std::vector<double>& hz, double decaySeconds, double level) {
    Signal layer(out_.size(), 0.0);
    for (double f : hz)
        for (size_t n = 0; n < layer.size(); ++n) layer[n] += std::sin(kTwoPi * f * seconds(n)) / double(hz.size());
    addLayer(layer, decaySeconds, level);
    return *this;
}

DrumSignal& DrumSignal::warble(double hz, double depth, double rateHz, double level) {
    Signal layer(out_.size());
    double phase = 0;
    const double ramp = 0.01;
    const double total = seconds(layer.size());
    for (size_t n = 0; n < layer.size(); ++n) {
        const double t = seconds(n);
        const double shape = std::min({1.0, t / ramp, (total - t) / ramp});
        layer[n] = shape * std::sin(phase);
        phase += kTwoPi * hz * (1.0 + depth * std::sin(kTwoPi * rateHz * t)) / rate_;
    }
    // A decay this long keeps the gain at practically level, so only shape forms the fades.
    addLayer(layer, 1e9, level);
    return *this;
}

DrumSignal& DrumSignal::squares(const std::vector<double>& hz, double decaySeconds, double level,
                                double highpassHz) {
    Signal layer(out_.size(), 0.0);
    for (double f : hz)
        for (size_t n = 0; n < layer.size(); ++n)
            layer[n] += (std::fmod(f * seconds(n), 1.0) < 0.5 ? 1.0 : -1.0) / double(hz.size());
    highpass(layer, rate_, highpassHz);
    // Normalising after the filter makes level independent of how much the high-pass removed.
    normalise(layer, 1.0);
    addLayer(layer, decaySeconds, level);
    return *this;
}

DrumSignal& DrumSignal::noise(double decaySeconds, double level, double lowHz, double highHz, double attackSeconds) {
    Signal layer(out_.size());
    // The source runs on from layer to layer, so adding or reordering noise calls changes the
    // noise of later layers.
    for (double& x : layer) x = noise_.next();
    if (lowHz > 0) highpass(layer, rate_, lowHz);
    if (highHz > 0) lowpass(layer, rate_, highHz);
    normalise(layer, 1.0);
    addLayer(layer, decaySeconds, level, attackSeconds);
    return *this;
}

DrumSignal& DrumSignal::bursts(std::initializer_list<double> times, double burstSeconds, double tailSeconds) {
    // times must not be empty, as the maximum is dereferenced, but it needn't be sorted.
    const double last = *std::max_element(times.begin(), times.end());
    for (size_t n = 0; n < out_.size(); ++n) {
        const double t = seconds(n);
        double latest = 0;
        for (double start : times)
            if (start <= t) latest = std::max(latest, start);
        const double since = t - latest;
        // For the hand clap at 15 ms the latest strike is at 11 ms, so the gain is e^(-4/6), about
        // .51; from 34 ms on the tail time applies.
        out_[n] *= std::exp(-since / (latest >= last ? tailSeconds : burstSeconds));
    }
    return *this;
}

DrumSignal& DrumSignal::gate(double rateHz, double sharpness) {
    // The absolute sine peaks twice per cycle, hence the division by 2.
    for (size_t n = 0; n < out_.size(); ++n)
        out_[n] *= std::pow(std::fabs(std::sin(kTwoPi * rateHz * seconds(n) / 2.0)), sharpness);
    return *this;
}

PcmSample DrumSignal::take(double peak) const {
    Signal result = out_;
    normalise(result, peak);
    const size_t fade = std::min(result.size(), sampleCount(kEndFadeSeconds, rate_));
    // Runs backwards from the last sample, which becomes exactly 0.
    for (size_t i = 0; i < fade; ++i) result[result.size() - 1 - i] *= double(i) / double(fade);
    return toPcm(result, rate_, 8);
}

} // namespace korven::gm
