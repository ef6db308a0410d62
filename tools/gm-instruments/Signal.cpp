/*
 * Converts notes and times, and filters and scales sample buffers in place. The filters share one
 * smoothing coefficient; the high-pass subtracts from each sample what the low-pass would have
 * kept.
 */
#include "Signal.h"

#include <algorithm>
#include <cmath>

namespace korven::gm {

namespace {

// Coefficient of a one-pole low-pass: y += a * (x - y).
double lowpassCoefficient(uint32_t rate, double cutoffHz) {
    return 1.0 - std::exp(-kTwoPi * cutoffHz / double(rate));
}

} // namespace

// Twelve semitones double the frequency: note 81 gives 440 * 2 = 880 Hz.
double noteFrequency(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

size_t sampleCount(double seconds, uint32_t rate) {
    return std::max<size_t>(1, size_t(std::lround(seconds * double(rate))));
}

void lowpass(Signal& signal, uint32_t rate, double cutoffHz) {
    const double a = lowpassCoefficient(rate, cutoffHz);
    double y = 0;
    for (double& x : signal) x = y += a * (x - y);
}

void highpass(Signal& signal, uint32_t rate, double cutoffHz) {
    const double a = lowpassCoefficient(rate, cutoffHz);
    double low = 0;
    for (double& x : signal) {
        low += a * (x - low);
        x -= low;
    }
}

// The first loop takes x by value, so it only moves y and leaves the signal unfiltered for the
// second lap.
void lowpassPeriodic(Signal& signal, uint32_t rate, double cutoffHz) {
    const double a = lowpassCoefficient(rate, cutoffHz);
    double y = 0;
    for (double x : signal) y += a * (x - y); // first lap: reach the steady state
    for (double& x : signal) x = y += a * (x - y);
}

void normalise(Signal& signal, double peak) {
    double largest = 0;
    for (double x : signal) largest = std::max(largest, std::fabs(x));
    // Silent and empty signals stop here, before the division by zero.
    if (largest == 0) return;
    const double scale = peak / largest;
    for (double& x : signal) x *= scale;
}

} // namespace korven::gm
