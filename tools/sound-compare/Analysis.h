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
// The first time (seconds) the signal's 10 ms level reaches -40 dB of its peak.
double onsetSeconds(const Signal& s);

} // namespace korven::compare
