// A pitched sound built from harmonics: an attack in which the spectrum
// moves from `attack` to `sustain`, followed by a loop that repeats exactly.
// The waveform repeats every `period` samples; the sample rate is chosen so
// that harmonic `pitchHarmonic` of that period sounds at MIDI note `key`, so
// every loop holds a whole number of periods and joins without a click.
#pragma once

#include <cstdint>
#include <vector>

namespace korven::gm {

struct ToneRecipe {
    int key = 60;                  // MIDI note at which the sample plays at its recorded pitch
    int period = 64;               // samples per repetition of the waveform
    int pitchHarmonic = 1;         // the harmonic heard as the pitch (above 1 for bells)
    std::vector<double> sustain{}; // amplitudes of harmonics 1, 2, ... in the loop
    std::vector<double> attack{};  // amplitudes at the first sample; empty = as sustain
    int attackPeriods = 0;         // periods over which the attack turns into the sustain
    int loopPeriods = 4;           // periods in the loop
    int chorusPeriods = 0;         // a detuned copy gains this many periods over the loop
    double chorusLevel = 0;
    double attackNoise = 0;        // level of a noise burst at the start (hammer, pick, breath)
    double attackNoiseSeconds = 0.01;
    double breathNoise = 0;        // level of low-passed noise that loops with the tone
    double breathCutoffHz = 3000;
    double drive = 0;              // soft clipping gain, 0 = clean
    uint16_t bits = 8;
    uint32_t seed = 1;
};

} // namespace korven::gm
