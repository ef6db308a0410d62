// Reading sample data through the instrument access layer one value change
// at a time, as the XM writer does when it does not resample: a 16-bit XI
// sample (deltas) and a 16-bit PAT wave (absolute values), several megabytes
// each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fixtures/InstrumentFixtures.h"
#include "fixtures/TempDir.h"
#include "instruments/access/InstrumentFile.h"
#include "instruments/formats/XiFormat.h"

namespace korven {
namespace {

constexpr uint32_t kSampleValues = 4 * 1024 * 1024; // 8 MB of 16-bit data

std::vector<uint8_t> sampleBytes() {
    std::vector<uint8_t> data(size_t(kSampleValues) * 2);
    uint32_t noise = 12345;
    for (uint8_t& b : data) {
        noise = noise * 1103515245u + 12345u;
        b = uint8_t(noise >> 16);
    }
    return data;
}

std::vector<uint8_t> xiFile() {
    test::XiSample sample;
    sample.data = sampleBytes();
    sample.is16Bit = true;
    return test::makeXi({sample});
}

std::vector<uint8_t> patFile() {
    test::PatWave wave;
    wave.data = sampleBytes();
    return test::makePat({wave});
}

// A file in a temporary directory, removed at exit.
class BenchFile {
public:
    explicit BenchFile(const std::vector<uint8_t>& bytes) : path_(dir_.file("instrument")) {
        test::writeFile(path_, bytes);
    }
    const std::string& path() const { return path_; }

private:
    test::TempDir dir_;
    std::string path_;
};

void readWholeSample(benchmark::State& state, const std::string& path) {
    const InstrumentFileGuard file(path);
    if (!file.opened() || !DetectInstrumentFormat()) {
        state.SkipWithError("cannot open the benchmark file");
        return;
    }
    SampleHeader header;
    const int result = GetSampleHeader(header, 0);
    const uint16_t flags = ReaderFlagsOf(result, header);
    const uint32_t values = header.length.get() / 2;
    for (auto _ : state) {
        SeekSampleData(0);
        int32_t sum = 0;
        for (uint32_t i = 0; i < values; ++i) sum += ReadSamples16(1, flags);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * values);
    state.SetBytesProcessed(int64_t(state.iterations()) * values * 2);
}

void XiSample16(benchmark::State& state) {
    static const BenchFile file(xiFile());
    readWholeSample(state, file.path());
}
BENCHMARK(XiSample16)->Unit(benchmark::kMillisecond);

void PatSample16(benchmark::State& state) {
    static const BenchFile file(patFile());
    readWholeSample(state, file.path());
}
BENCHMARK(PatSample16)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace korven
