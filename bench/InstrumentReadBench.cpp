// Reading sample data through the instrument access layer one value change
// at a time, as the XM writer does when it does not resample: a 16-bit XI
// sample (deltas) and a 16-bit PAT wave (absolute values), several megabytes
// each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "instruments/InstrumentFile.h"
#include "instruments/PatFormat.h"
#include "instruments/XiFormat.h"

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

template <class Record>
void append(std::vector<uint8_t>& out, const Record& record) {
    // resize and copy rather than insert: GCC 12 at -O3 misreads an insert of a
    // record into an empty vector as an overflow.
    const size_t at = out.size();
    out.resize(at + sizeof record);
    std::memcpy(out.data() + at, &record, sizeof record);
}

std::vector<uint8_t> xiFile() {
    XiFileHeader header{};
    std::memcpy(header.magic, kXiMagic, kXiMagicLength);
    header.sampleCount = 1;
    SampleHeader sample{};
    sample.length = kSampleValues * 2;
    sample.type = Sample16Bit;
    std::vector<uint8_t> file;
    append(file, header);
    append(file, sample);
    const std::vector<uint8_t> data = sampleBytes();
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

std::vector<uint8_t> patFile() {
    PatFileHeader header{};
    std::memcpy(header.id, kPatId, kPatIdLength);
    header.instrumentCount = 1;
    header.layerCount = 1;
    header.waveCount = 1;
    PatWaveHeader wave{};
    wave.dataSize = kSampleValues * 2;
    wave.modes = PatMode16Bit;
    wave.sampleRate = 44100;
    wave.rootFrequency = 261626;
    wave.highFrequency = 12543854;
    std::vector<uint8_t> file;
    append(file, header);
    append(file, wave);
    const std::vector<uint8_t> data = sampleBytes();
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// A file in the temporary directory, removed at exit.
class BenchFile {
public:
    explicit BenchFile(const std::vector<uint8_t>& bytes) {
        std::string name = (std::filesystem::temp_directory_path() / "korven-bench-XXXXXX").string();
        const int fd = mkstemp(name.data());
        if (fd < 0) return;
        path_ = name;
        if (std::FILE* f = fdopen(fd, "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        } else {
            close(fd);
        }
    }
    ~BenchFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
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
