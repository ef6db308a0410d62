/*
 * Turns a floating-point signal into integer samples: each value is clipped, scaled to 127 or
 * 32767 and rounded, so 0.5 in 8 bits gives 63.5 and becomes 64.
 */
#include "PcmSample.h"

#include <algorithm>
#include <cmath>

namespace korven::gm {

PcmSample toPcm(const Signal& signal, uint32_t rate, uint16_t bits, std::optional<SampleLoop> loop) {
    PcmSample pcm;
    pcm.rate = rate;
    pcm.bits = bits;
    pcm.loop = loop;
    const double fullScale = bits == 16 ? 32767.0 : 127.0;
    pcm.values.reserve(signal.size());
    for (double x : signal) {
        const double scaled = std::clamp(x, -1.0, 1.0) * fullScale;
        pcm.values.push_back(int16_t(std::lround(scaled)));
    }
    return pcm;
}

} // namespace korven::gm
