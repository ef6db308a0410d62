// Speed of building the module image: ten XI instruments of one 16-bit
// sample each, about 20 MB of source sample data in all, copied as they are,
// converted to 8 bits, and resampled to 50 %. Bytes processed count the
// source sample data, so the rate reads as MB/s of instrument data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/module/ConversionStats.h"
#include "engine/module/ModuleImage.h"
#include "engine/module/PatternStore.h"
#include "engine/module/XmHeader.h"
#include "engine/module/XmWriter.h"
#include "instruments/formats/XiFormat.h"
#include "settings/Settings.h"

namespace {

namespace fs = std::filesystem;

// Measures repeated calls of CompileModule on one fixed set of instruments. instruments() writes
// the XI files on first use, and compile() then builds the settings, header, statistics and
// patterns that describe a module using them. All of that, the instrument check included, is done
// before the timed loop, which only compiles and releases the image. The three benchmarks differ
// just in the optimization flag and resampling percentage they pass to compile().
constexpr int kInstruments = 10;
constexpr uint32_t kSamplesPerInstrument = 1000000; // 16-bit: 2 MB each

// An XI file with one looping 16-bit sample: a smooth wave, delta-coded.
void writeBigXi(const std::string& path, uint32_t samples, int seed) {
    korven::XiFileHeader h{};
    std::memcpy(h.magic, korven::kXiMagic, sizeof h.magic);
    std::memcpy(h.name, "bench", 5);
    h.endOfText = 0x1A;
    h.version = korven::kXiVersion;
    h.sampleCount = 1;
    korven::SampleHeader s{};
    // Length and loop fields are in bytes, so the loop covers the second half of the sample.
    s.length = samples * 2;
    s.loopStart = samples;
    s.loopLength = samples;
    s.volume = 64;
    s.panning = 128;
    s.type = korven::SampleLoopForward | korven::Sample16Bit;
    std::vector<uint8_t> data(size_t(samples) * 2);
    int16_t prev = 0;
    for (uint32_t i = 0; i < samples; ++i) {
        // The seed shifts the wave by 37 values per file, so the instruments do not hold equal
        // data.
        const int phase = int((i + uint32_t(seed) * 37) % 400);
        // A triangle between -30000 and 30000, within 16 bits: phase 0 gives -30000, 200 gives
        // 30000 and 300 gives 0.
        const int16_t v = int16_t((phase < 200 ? phase : 400 - phase) * 300 - 30000);
        // The difference is kept modulo 65536 and stored low byte first: a fall of 300 becomes
        // FED4 hex, bytes D4 FE. As prev starts at 0, the first delta is the first value itself.
        const uint16_t d = uint16_t(v - prev);
        prev = v;
        data[2 * i] = uint8_t(d);
        data[2 * i + 1] = uint8_t(d >> 8);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(reinterpret_cast<const char*>(&s), sizeof s);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// The files live for the whole benchmark run.
struct BigInstruments {
    BigInstruments() {
        dir = fs::temp_directory_path() / ("korven-compile-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        for (int n = 0; n < kInstruments; ++n) {
            paths.push_back((dir / ("big" + std::to_string(n) + ".xi")).string());
            writeBigXi(paths.back(), kSamplesPerInstrument, n);
        }
    }
    ~BigInstruments() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    std::vector<std::string> paths;
};

// Shared by all three benchmarks, so the 20 MB are written once and removed at exit.
const BigInstruments& instruments() {
    static BigInstruments files;
    return files;
}

void compile(benchmark::State& state, int16_t optimization, int16_t percent) {
    const BigInstruments& files = instruments();
    korven::Settings settings = korven::defaultSettings();
    settings.Optimization = optimization;
    settings.Resample = percent;
    settings.PruneSamples = 0; // the bench's patterns play no note: every sample is compiled
    korven::ConversionStats stats;
    for (int n = 0; n < kInstruments; ++n) {
        korven::setText(settings.ProgramInst[n], files.paths[size_t(n)]);
        // Program n gets instrument number n + 1, since XM counts instruments from 1 and uses 0
        // for none.
        stats.instrumentCode[n + 1] = uint8_t(n + 1);
    }
    const char name[20] = "bench";
    korven::XmHeader header = korven::makeXmHeader(name, 4);
    header.channels = 8;
    header.instruments = kInstruments;
    header.defaultSpeed = 6;
    header.defaultBpm = 125;
    korven::PatternStore patterns;
    // The 4 and the 8 repeat the values given to the header above, so change them together.
    patterns.create(4, 8);
    if (!korven::CheckModuleInstruments(settings, stats)) {
        state.SkipWithError("instrument check failed");
        return;
    }
    const korven::ModuleSource source{header, patterns, stats, settings};
    korven::ModuleImage image;
    uint32_t size = 0;
    for (auto _ : state) {
        if (!korven::CompileModule(source, image)) {
            state.SkipWithError("compile failed");
            return;
        }
        // The size has to be read before the image is released. The release is inside the loop, so
        // its cost is part of the result.
        size = image.size();
        image.release();
    }
    // 10 * 1000000 * 2 = 20000000 bytes a round. The 64-bit type matters once this is multiplied
    // by the iterations: 250 rounds already pass 32 bits.
    const int64_t sourceBytes = int64_t(kInstruments) * kSamplesPerInstrument * 2;
    state.SetBytesProcessed(state.iterations() * sourceBytes);
    state.counters["module_MB"] = double(size) / 1e6;
}

void BM_CompilePlainCopy(benchmark::State& state) { compile(state, 0, 100); }
void BM_CompileTo8Bit(benchmark::State& state) { compile(state, korven::OptConvert16To8, 100); }
// 50 % takes effect along with the resampling flag; the other two pass 100.
void BM_CompileResample50(benchmark::State& state) { compile(state, korven::OptResample, 50); }

} // namespace

// Without UseRealTime the rates are based on CPU time, not wall time.
BENCHMARK(BM_CompilePlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileTo8Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileResample50)->Unit(benchmark::kMillisecond);
