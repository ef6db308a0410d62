#include "ToneRenderer.h"

#include <algorithm>
#include <cmath>

#include "NoiseSource.h"
#include "Signal.h"

namespace korven::gm {

namespace {

// Amplitude of harmonic k (0-based) at sample n: moves from the attack value
// to the sustain value over the attack, fastest at the start.
double harmonicLevel(const ToneRecipe& tone, size_t k, size_t n, size_t attackLength) {
    const double held = k < tone.sustain.size() ? tone.sustain[k] : 0.0;
    if (n >= attackLength || tone.attack.empty()) return held;
    const double start = k < tone.attack.size() ? tone.attack[k] : 0.0;
    const double remaining = 1.0 - double(n) / double(attackLength);
    return held + (start - held) * remaining * remaining;
}

size_t harmonicCount(const ToneRecipe& tone) { return std::max(tone.sustain.size(), tone.attack.size()); }

// The harmonics, and a copy detuned so that it gains chorusPeriods periods
// over the loop: every component completes whole cycles within the loop.
void addHarmonics(Signal& out, const ToneRecipe& tone, size_t attackLength) {
    const double cycle = kTwoPi / tone.period;
    const double detune = double(tone.loopPeriods + tone.chorusPeriods) / tone.loopPeriods;
    for (size_t k = 0; k < harmonicCount(tone); ++k) {
        const double number = double(k + 1);
        // Nothing at or above half the sample rate: it would fold back as noise.
        if (number * std::max(1.0, detune) >= tone.period / 2.0) break;
        for (size_t n = 0; n < out.size(); ++n) {
            const double level = harmonicLevel(tone, k, n, attackLength);
            if (level == 0) continue;
            double v = std::sin(cycle * number * double(n));
            if (tone.chorusLevel != 0)
                v += tone.chorusLevel * std::sin(cycle * number * detune * double(n) + 0.7 * number);
            out[n] += level * v;
        }
    }
}

// A noise burst that dies away before the loop begins.
void addAttackNoise(Signal& out, const ToneRecipe& tone, uint32_t rate, size_t attackLength, NoiseSource& noise) {
    if (tone.attackNoise == 0 || attackLength == 0) return;
    Signal burst(attackLength);
    const double tau = tone.attackNoiseSeconds * rate;
    for (size_t n = 0; n < attackLength; ++n)
        burst[n] = noise.next() * std::exp(-double(n) / tau) * (1.0 - double(n) / double(attackLength));
    highpass(burst, rate, 400);
    for (size_t n = 0; n < attackLength; ++n) out[n] += tone.attackNoise * burst[n];
}

// Low-passed noise as long as the loop, repeated over the whole sample.
void addBreathNoise(Signal& out, const ToneRecipe& tone, uint32_t rate, size_t attackLength, size_t loopLength,
                    NoiseSource& noise) {
    if (tone.breathNoise == 0) return;
    Signal breath(loopLength);
    for (double& x : breath) x = noise.next();
    lowpassPeriodic(breath, rate, tone.breathCutoffHz);
    normalise(breath, 1.0);
    for (size_t n = 0; n < out.size(); ++n) {
        const size_t phase = (n + loopLength - attackLength % loopLength) % loopLength;
        out[n] += tone.breathNoise * breath[phase];
    }
}

void applyDrive(Signal& out, double drive) {
    if (drive == 0) return;
    const double norm = std::tanh(drive);
    for (double& x : out) x = std::tanh(drive * x) / norm;
}

} // namespace

uint32_t toneRate(const ToneRecipe& tone) {
    return uint32_t(std::lround(noteFrequency(tone.key) * tone.period / tone.pitchHarmonic));
}

PcmSample renderTone(const ToneRecipe& tone) {
    const uint32_t rate = toneRate(tone);
    const size_t attackLength = size_t(tone.attackPeriods) * size_t(tone.period);
    const size_t loopLength = size_t(tone.loopPeriods) * size_t(tone.period);
    Signal out(attackLength + loopLength, 0.0);
    NoiseSource noise(tone.seed);

    addHarmonics(out, tone, attackLength);
    normalise(out, 1.0);
    addAttackNoise(out, tone, rate, attackLength, noise);
    addBreathNoise(out, tone, rate, attackLength, loopLength, noise);
    normalise(out, 1.0);
    applyDrive(out, tone.drive);
    normalise(out, 0.97);

    return toPcm(out, rate, tone.bits, SampleLoop{uint32_t(attackLength), uint32_t(attackLength + loopLength)});
}

} // namespace korven::gm
