// Measurements on a mono signal: fundamental by autocorrelation near an
// expected frequency, pitch shift between two sounds from their spectra on a
// logarithmic frequency axis, and RMS levels of time windows.
#pragma once

#include <vector>

namespace korven::compare {

using Signal = std::vector<float>;
inline constexpr double kRate = 44100.0;

// RMS level in dB (full scale 1.0) of [from, to) seconds.
double levelDb(const Signal& s, double from, double to);
// The fundamental in Hz over [from, to) seconds, searched within a fifth of expectedHz.
double fundamentalHz(const Signal& s, double from, double to, double expectedHz);
// How many cents b sounds above a, from the magnitude spectra of [from, to).
double spectralShiftCents(const Signal& a, const Signal& b, double from, double to);
// The first time (seconds) in [from, to) that the signal's 10 ms level
// reaches -40 dB of its peak there; from when it never does.
double onsetSeconds(const Signal& s, double from, double to);
// The loudest 10 ms level (dB) in [from, to).
double peakDb(const Signal& s, double from, double to);
// The power-weighted mean frequency of [from, to) from 40 Hz to 16 kHz, in
// cents above 1 Hz: a sound's brightness.
double centroidCents(const Signal& s, double from, double to);
// Seconds after from until the 10 ms level has fallen by dropDb below
// referenceDb, at most limit.
double fallSeconds(const Signal& s, double from, double referenceDb, double dropDb, double limit);

} // namespace korven::compare
