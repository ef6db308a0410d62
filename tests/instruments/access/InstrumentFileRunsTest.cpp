// Reading a run of single changes at once gives what reading them one by
// one gives, for every format and packing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "InstrumentFileTestHelpers.h"

using namespace korven;
using namespace korven::test;

namespace {

// Reads sample 0 of one file as single changes, then in runs of several sizes, and expects the
// same list each time. Each row of the case table names a function that builds a file from the
// same kind of 1500-value wave, so another format or packing is covered by adding a row. The wave
// adds a repeating -3 to 3 ramp to a rounded sine, so values can pass the amplitude by 3. An
// amplitude has to leave that room: 120 gives at most 123, which still fits a signed byte.
std::vector<int> wave(int n, int amplitude) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(int(std::lround(amplitude * std::sin(i * 0.37)) + (i % 7) - 3));
    return v;
}

struct RunCase {
    const char* what;
    std::vector<uint8_t> (*file)();
};

std::vector<uint8_t> xi16() { return makeXi({xiSample16(wave(1500, 30000))}); }
std::vector<uint8_t> xi8() { return makeXi({xiSample8(wave(1500, 120))}); }
std::vector<uint8_t> patSigned16() { return makePat({patWave16(wave(1500, 30000))}); }
std::vector<uint8_t> patUnsigned16() { return makePat({patWave16(wave(1500, 30000), false)}); }
std::vector<uint8_t> istUnpacked16() {
    IstSpec spec;
    spec.notes.push_back({});
    spec.samples.push_back(istSample(wave(1500, 20000), IstPacking::None, true));
    return makeIst(spec);
}
std::vector<uint8_t> patUnsigned8() { return makePat({patWave8(wave(1500, 100), false)}); }
std::vector<uint8_t> smp() {
    SmpSpec spec;
    spec.values = wave(1500, 30000);
    return makeSmp(spec);
}
std::vector<uint8_t> istPacked8() {
    IstSpec spec;
    spec.notes.push_back({});
    spec.samples.push_back(istSample(wave(1500, 100), IstPacking::Bits8));
    return makeIst(spec);
}
std::vector<uint8_t> istPacked16() {
    IstSpec spec;
    spec.notes.push_back({});
    spec.samples.push_back(istSample(wave(1500, 20000), IstPacking::Bits16, true));
    return makeIst(spec);
}

const RunCase kRunCases[] = {
    {"XI 16-bit", xi16},
    {"XI 8-bit", xi8},
    {"PAT signed 16-bit", patSigned16},
    {"PAT unsigned 8-bit", patUnsigned8},
    {"PAT unsigned 16-bit", patUnsigned16},
    {"IST unpacked 16-bit", istUnpacked16},
    {"SMP", smp},
    {"IST 8-bit packing", istPacked8},
    {"IST 16-bit packing", istPacked16},
};

class SampleRuns : public InstrumentFileTest, public ::testing::WithParamInterface<RunCase> {
protected:
    // The changes of sample 0, read one by one or in runs of `run`.
    std::vector<int32_t> changes(const std::vector<uint8_t>& bytes, int run) {
        // The checks here are EXPECT because gtest's ASSERT needs a function returning void; a
        // failure is recorded and the reading goes on.
        EXPECT_GT(open(bytes), 0);
        SampleHeader h{};
        const int r = GetSampleHeader(h, 0);
        EXPECT_GT(r, 0);
        const uint16_t flags = ReaderFlagsOf(r, h);
        const bool is16 = (flags & Sample16Bit) != 0;
        // The header counts bytes, so a 16-bit sample of 3000 bytes has 1500 changes.
        const int n = int(h.length.get() >> (is16 ? 1 : 0));
        EXPECT_EQ(SeekSampleData(0), 1);
        std::vector<int32_t> out(static_cast<size_t>(n));
        for (int i = 0; i < n; i += run) {
            // The last run is cut so that it stays inside the output: 1500 changes in runs of 7
            // end with a run of 2, and a run of 4000 becomes one of 1500.
            const int k = std::min(run, n - i);
            if (run == 1) out[size_t(i)] = is16 ? ReadSamples16(1, flags) : ReadSamples8(1, flags);
            else if (is16) ReadSampleChanges16(out.data() + i, k, flags);
            else ReadSampleChanges8(out.data() + i, k, flags);
        }
        return out;
    }
};

TEST_P(SampleRuns, RunsEqualSingleReads) {
    const std::vector<uint8_t> bytes = GetParam().file();
    const std::vector<int32_t> single = changes(bytes, 1);
    // Without this check a sample read as empty would compare equal to itself at every run size.
    ASSERT_EQ(single.size(), 1500u) << GetParam().what;
    for (int run : {7, 512, 1024, 4000}) EXPECT_EQ(changes(bytes, run), single) << GetParam().what << ", runs of " << run;
}

INSTANTIATE_TEST_SUITE_P(Formats, SampleRuns, ::testing::ValuesIn(kRunCases));

} // namespace
