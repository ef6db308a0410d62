// Sample values in floating point (full scale is -1..1) and the operations
// that the tone and drum synthesis share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korven::gm {

using Signal = std::vector<double>;

inline constexpr double kTwoPi = 6.283185307179586476925286766559;

// Frequency in Hz of a MIDI note (69 = A 440 Hz).
double noteFrequency(int midiNote);
// Number of samples in `seconds` at `rate` Hz, at least 1.
size_t sampleCount(double seconds, uint32_t rate);

// One-pole filters, run once from the first sample.
void lowpass(Signal& signal, uint32_t rate, double cutoffHz);
void highpass(Signal& signal, uint32_t rate, double cutoffHz);
// The same low-pass on a signal that repeats: the filter runs over the signal
// twice and keeps the second lap, so that the end leads smoothly into the start.
void lowpassPeriodic(Signal& signal, uint32_t rate, double cutoffHz);

// Scales the signal so that its largest absolute value is `peak`; a silent
// signal stays silent.
void normalise(Signal& signal, double peak);

} // namespace korven::gm
