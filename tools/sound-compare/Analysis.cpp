/*
 * Measures level, pitch and brightness of a stretch of a signal given in seconds. Times become
 * sample indices through at(). peakDb, onsetSeconds and fallSeconds step through the stretch in 10
 * ms windows and rely on levelDb for each; spectralShiftCents and centroidCents go through fft,
 * and fundamentalHz correlates the samples directly. No state is kept between calls.
 */
#include "Analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace korven::compare {

namespace {

// Clamps to the signal, so a time before the start gives 0 and one past the end gives s.size();
// 0.01 s is sample 441.
size_t at(double seconds, const Signal& s) { return std::min(s.size(), size_t(std::max(0.0, seconds) * kRate)); }

// In-place radix-2 transform; the size must be a power of two. The first loop puts the elements in
// bit-reversed order (for n = 8, index 1 swaps with 4), and i < j keeps a pair from being swapped
// back.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * M_PI / double(len);
        const std::complex<double> wl(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

// Log-magnitude spectrum on a 1-cent grid from 40 Hz to 12 kHz.
std::vector<double> logSpectrum(const Signal& s, double from, double to) {
    // 65536 samples are about 1.49 s: a longer stretch is cut there, a shorter one is padded with
    // zeros.
    const size_t n = 1 << 16;
    std::vector<std::complex<double>> a(n);
    const size_t first = at(from, s), last = at(to, s);
    const size_t len = std::min(n, last > first ? last - first : 0);
    for (size_t i = 0; i < len; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(len)); // Hann
        a[i] = s[first + i] * w;
    }
    fft(a);
    const double lowCents = 1200 * std::log2(40.0), highCents = 1200 * std::log2(12000.0);
    std::vector<double> out;
    // One entry per cent makes a distance in indices a distance in cents. Low down the grid is
    // much finer than the bins, hence the interpolation between two of them.
    for (double c = lowCents; c < highCents; c += 1) {
        const double bin = std::pow(2.0, c / 1200) * double(n) / kRate;
        const size_t b = size_t(bin);
        const double f = bin - double(b);
        const double m = std::abs(a[b]) * (1 - f) + std::abs(a[b + 1]) * f;
        out.push_back(std::log(m + 1e-9));
    }
    // A gain adds a constant to a log spectrum; taking the mean away lets sounds of different
    // loudness be compared by shape.
    const double mean = [&] {
        double t = 0;
        for (double v : out) t += v;
        return t / double(out.size());
    }();
    for (double& v : out) v -= mean;
    return out;
}

} // namespace

double levelDb(const Signal& s, double from, double to) {
    const size_t first = at(from, s), last = at(to, s);
    double sum = 0;
    for (size_t i = first; i < last; ++i) sum += double(s[i]) * s[i];
    // An empty stretch counts as silence, which the 1e-12 below turns into -240 dB instead of
    // minus infinity.
    const double rms = last > first ? std::sqrt(sum / double(last - first)) : 0;
    return 20 * std::log10(rms + 1e-12);
}

double fundamentalHz(const Signal& s, double from, double to, double expectedHz) {
    const size_t first = at(from, s), last = at(to, s);
    // For 440 Hz the lags run from 66 to 151 samples. That range is wide enough to hold both a
    // period and its double: a 650 Hz tone peaks near 68 and 136.
    const double minLag = kRate / (expectedHz * 1.5), maxLag = kRate / (expectedHz / 1.5);
    // Normalised by the energy of the same sample pairs, so that longer lags, which have fewer
    // pairs, aren't put at a disadvantage.
    auto corr = [&](size_t lag) {
        double num = 0, e1 = 0, e2 = 0;
        for (size_t i = first; i + lag < last; ++i) {
            num += double(s[i]) * s[i + lag];
            e1 += double(s[i]) * s[i];
            e2 += double(s[i + lag]) * s[i + lag];
        }
        return num / std::sqrt(e1 * e2 + 1e-20);
    };
    size_t best = size_t(minLag);
    double bestValue = -2;
    std::vector<double> values;
    for (size_t lag = size_t(minLag); lag <= size_t(maxLag) + 1; ++lag) {
        const double v = corr(lag);
        values.push_back(v);
        if (v > bestValue) {
            bestValue = v;
            best = lag;
        }
    }
    // The shortest lag whose correlation is almost the best: the fundamental
    // rather than a multiple of its period.
    for (size_t i = 1; i + 1 < values.size(); ++i) {
        const size_t lag = size_t(minLag) + i;
        if (values[i] >= 0.9 * bestValue && values[i] >= values[i - 1] && values[i] >= values[i + 1]) {
            best = lag;
            break;
        }
    }
    // Fits a parabola through the three points to place the peak between whole lags: 0.8, 0.9,
    // 0.84 give an offset of 0.125. The values are computed again because best may lie at the edge
    // of the searched range.
    const double y0 = corr(best - 1), y1 = corr(best), y2 = corr(best + 1);
    const double denom = y0 - 2 * y1 + y2;
    const double offset = denom != 0 ? 0.5 * (y0 - y2) / denom : 0;
    return kRate / (double(best) + offset);
}

double spectralShiftCents(const Signal& a, const Signal& b, double from, double to) {
    const std::vector<double> sa = logSpectrum(a, from, to), sb = logSpectrum(b, from, to);
    const int range = 150;
    std::vector<double> score;
    for (int shift = -range; shift <= range; ++shift) {
        double t = 0;
        // Leaving out 150 entries at both ends keeps i + shift inside sb. A peak at 1000 in sa and
        // 1030 in sb scores highest at shift 30, so a positive result means b is higher.
        for (size_t i = range; i + range < sa.size(); ++i) t += sa[i] * sb[size_t(int(i) + shift)];
        score.push_back(t);
    }
    size_t best = size_t(std::max_element(score.begin(), score.end()) - score.begin());
    double offset = 0;
    if (best > 0 && best + 1 < score.size()) {
        const double d = score[best - 1] - 2 * score[best] + score[best + 1];
        if (d != 0) offset = 0.5 * (score[best - 1] - score[best + 1]) / d;
    }
    return double(int(best) - range) + offset;
}

double peakDb(const Signal& s, double from, double to) {
    constexpr double window = 0.01;
    // Stays the result when the range is shorter than one window.
    double peak = -300;
    for (double t = from; t + window <= to; t += window) peak = std::max(peak, levelDb(s, t, t + window));
    return peak;
}

double onsetSeconds(const Signal& s, double from, double to) {
    constexpr double window = 0.01;
    const double threshold = peakDb(s, from, to) - 40;
    for (double t = from; t + window <= to; t += window)
        if (levelDb(s, t, t + window) >= threshold) return t;
    return from;
}

double centroidCents(const Signal& s, double from, double to) {
    // 32768 samples are about 0.74 s; the rest of a longer stretch has no influence.
    const size_t n = 1 << 15;
    std::vector<std::complex<double>> a(n);
    const size_t first = at(from, s), last = at(to, s);
    const size_t len = std::min(n, last > first ? last - first : 0);
    for (size_t i = 0; i < len; ++i) a[i] = s[first + i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(len)));
    fft(a);
    double weighted = 0, total = 0;
    for (size_t b = size_t(40.0 * double(n) / kRate); b < size_t(16000.0 * double(n) / kRate); ++b) {
        const double power = std::norm(a[b]);
        weighted += power * double(b) * kRate / double(n);
        total += power;
    }
    return total > 0 ? 1200 * std::log2(weighted / total) : 0;
}

double fallSeconds(const Signal& s, double from, double referenceDb, double dropDb, double limit) {
    // The result is a multiple of 10 ms. Windows past the end of the signal measure -240 dB and so
    // normally count as fallen.
    constexpr double window = 0.01;
    for (double t = from; t < from + limit; t += window)
        if (levelDb(s, t, t + window) < referenceDb - dropDb) return t - from;
    return limit;
}

} // namespace korven::compare
