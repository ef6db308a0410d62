// The sample copy against a plain model of it: every source position
// k = trunc(pos + step) taken with pos stepping in extended precision, the
// change of the value read over the samples since the last position,
// clipped to the target width with the excess carried on, written as 16
// bits, 8 bits, or 16 bits brought down to 8; a copy of every value at its
// own width writes the changes wrapped instead. Random differences make the
// clipping and the carry work hard; every percentage from 25 to 100 is
// compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "XmWriterTestSupport.h"
#include "support/ModuleCheck.h"

using namespace korven;
using namespace korven::test;

namespace {

struct Source {
    const char* what;
    bool is16Bit;
    std::vector<int> changes; // the change before each sample, as the reader delivers it
};

// What the writer must produce for one sample: the model of the copy.
std::vector<uint8_t> modelCopy(const Source& s, bool to8, bool resample, int percent, uint32_t targetBytes) {
    const int64_t length = int64_t(s.changes.size());
    const long double step = resample ? 100.0L / percent : 1.0L;
    const int32_t limit = s.is16Bit ? 0x8000 : 0x80;
    const size_t width = s.is16Bit && !to8 ? 2 : 1;
    const bool exact = !(to8 && s.is16Bit) && step == 1.0L;
    std::vector<uint8_t> out;
    long double pos = 0;
    int64_t last = 0;
    int32_t carry = 0, acc = 0, prev = 0;
    while (pos + step <= (long double)length) {
        if (resample && out.size() + width > targetBytes) break; // never more than the header states
        const int64_t k = int64_t(pos + step);
        int32_t v = 0;
        for (int64_t i = last; i < k; ++i) v += s.changes[size_t(i)];
        last = k;
        if (exact) { // every value at its own width: the change is written wrapped
            out.push_back(uint8_t(v));
            if (s.is16Bit) out.push_back(uint8_t(v >> 8));
            pos += step;
            continue;
        }
        v += carry;
        carry = 0;
        if (v > limit - 1) {
            carry = v - (limit - 1);
            v = limit - 1;
        } else if (v < -limit) {
            carry = v + limit;
            v = -limit;
        }
        if (to8 && s.is16Bit) {
            acc += v;
            const int32_t d = std::clamp((acc >> 8) - prev, -128, 127);
            prev += d;
            out.push_back(uint8_t(d));
        } else if (s.is16Bit) {
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(v >> 8));
        } else {
            out.push_back(uint8_t(v));
        }
        pos += step;
    }
    if (resample) out.resize(targetBytes, 0);
    return out;
}

std::vector<int> randomChanges(size_t count, int low, int high, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(low, high);
    std::vector<int> v(count);
    for (int& x : v) x = pick(rng);
    return v;
}

// XI data are stored as the differences themselves.
XiSample xiOf(const Source& s) {
    XiSample x;
    x.is16Bit = s.is16Bit;
    for (int c : s.changes) {
        x.data.push_back(uint8_t(c));
        if (s.is16Bit) x.data.push_back(uint8_t(c >> 8));
    }
    return x;
}

const std::vector<Source>& sources() {
    static const std::vector<Source> all = {
        {"8-bit random", false, randomChanges(1009, -128, 127, 1)},
        {"16-bit random", true, randomChanges(1013, -32768, 32767, 2)},
        {"16-bit gentle", true, randomChanges(997, -300, 300, 3)},
        {"8-bit gentle", false, randomChanges(1000, -3, 3, 4)},
    };
    return all;
}

uint32_t resampledBytes(const Source& s, bool to8, int percent) {
    const unsigned shift = s.is16Bit && !to8 ? 1 : 0;
    const uint64_t bytes = uint64_t(s.changes.size()) << shift;
    return uint32_t(((bytes >> shift) * uint64_t(percent) / 100) << shift);
}

} // namespace

class SampleCopyModel : public ::testing::TestWithParam<int> {};

// One module per percentage holds every source twice, resampled as it is and
// brought down to 8 bits; "101" stands for the plain copy without resampling.
TEST_P(SampleCopyModel, EveryByteAsTheModelSays) {
    const bool resample = GetParam() <= 100;
    const int percent = resample ? GetParam() : 100;
    WriterRig rig;
    std::vector<XiSample> samples;
    for (const Source& s : sources()) samples.push_back(xiOf(s));
    rig.addProgram(0, makeXi(samples));
    rig.addProgram(1, makeXi(samples));
    ASSERT_EQ(rig.check(), 1);
    const size_t n = sources().size();
    ASSERT_EQ(rig.stats.samples, 2 * n);
    for (size_t i = 0; i < n; ++i) {
        rig.stats.sampleOptions[i] = uint16_t((resample ? kOptionResample : 0) | percent);
        rig.stats.sampleOptions[n + i] = uint16_t(kOptionTo8Bit | (resample ? kOptionResample : 0) | percent);
    }
    ASSERT_EQ(rig.compile(), 1);
    const XmModuleData m = rig.parsed();
    ASSERT_TRUE(m.ok) << m.error;
    for (size_t ins = 0; ins < 2; ++ins)
        for (size_t i = 0; i < n; ++i) {
            const Source& s = sources()[i];
            const bool to8 = ins == 1;
            const XmSampleData& out = m.instruments[ins].samples[i];
            const uint32_t target = resample ? resampledBytes(s, to8, percent) : 0;
            const std::vector<uint8_t> want = modelCopy(s, to8, resample, percent, target);
            ASSERT_EQ(out.length, want.size()) << s.what << (to8 ? ", to 8 bits" : "");
            ASSERT_EQ(out.data, want) << s.what << (to8 ? ", to 8 bits" : "");
        }
    expectPlayersAccept(rig.bytes(), {2, 1, 1, 2, int(2 * n)});
}

INSTANTIATE_TEST_SUITE_P(Percentages, SampleCopyModel, ::testing::Range(25, 102));

// A PAT stores absolute values: one step from -32768 to 32767 is a change of
// 65535 that a 16-bit difference holds only wrapped. The plain copy writes
// it wrapped and gives back every value exactly; resampled or brought down
// to 8 bits, it is clipped and carried.
TEST(SampleCopyPat, ALargeChangeIsWrappedInAPlainCopyAndClippedOtherwise) {
    const std::vector<int> values = {-32768, 32767, -32768, 32767, 0, 0, 100, -32768, 32767};
    Source s{"pat", true, {}};
    int previous = 0;
    for (int v : values) {
        s.changes.push_back(v - previous);
        previous = v;
    }
    struct Case {
        const char* what;
        uint16_t optimization;
        bool to8, resample;
    } const cases[] = {
        {"plain copy", 0, false, false},
        {"converted to 8 bits", OptConvert16To8, true, false},
        {"resampled to 50 %", OptResample, false, true},
    };
    for (const Case& c : cases) {
        WriterRig rig;
        rig.settings.Optimization = c.optimization;
        rig.settings.Resample = 50;
        rig.addProgram(0, makePat({patWave16(values)}), "pat");
        ASSERT_EQ(rig.check(), 1);
        ASSERT_EQ(rig.compile(), 1);
        const XmModuleData m = rig.parsed();
        ASSERT_TRUE(m.ok) << m.error;
        const uint32_t target = c.resample ? resampledBytes(s, false, 50) : 0;
        EXPECT_EQ(m.instruments[0].samples[0].data, modelCopy(s, c.to8, c.resample, 50, target)) << c.what;
        expectPlayersAccept(rig.bytes(), {2, 1, 1, 1, 1});
    }
}
