// The imports on inputs made to cost: a SoundFont whose zones pair as a
// cross product (about 209 KB), a sparse SoundFont of 1 GB, a TiMidity++
// configuration of 10 000 "dir" and 10 000 patch lines, and /dev/zero as a
// configuration. Each import runs in a child process, whose peak resident
// memory is reported as the counter "peak_MB".
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "fixtures/InstrumentFixtures.h"
#include "fixtures/Sf2Writer.h"
#include "fixtures/TempDir.h"
#include "sets/SoundFont.h"
#include "sets/SoundFontImport.h"
#include "sets/TimidityImport.h"

namespace {

using namespace korven;
using namespace korven::test;

// Builds costly input files in a temporary directory and measures what importing them takes. The
// SoundFonts start from sineFont(), and writeSparseFont() then patches the finished bytes to claim
// a far larger sample. Each benchmark prepares its input first and passes the import as a function
// to runImport(), which calls peakOfChild() once per round. The child reports only by its exit
// status whether the import ended as expected, so settings and results made by the import are lost
// with it, while files it writes remain until the directory goes.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The zones on each level are equal copies, so the number of preset and instrument zone pairs is
// the product of the two counts.
Sf2Fixture sineFont(int presetZones, int instrumentZones, bool looped = true) {
    Sf2Fixture f;
    Sf2FixtureSample s;
    s.name = "sine";
    s.frames = sineFrames(100, 40);
    s.loopStart = 1000;
    s.loopEnd = 3000;
    f.samples.push_back(s);
    Sf2FixtureInstrument inst;
    // Generator 54 is sampleModes in the SoundFont format, and 1 means a continuous loop. Without
    // it the sample plays unlooped.
    inst.zones.assign(size_t(instrumentZones), Sf2FixtureZone{looped ? Sf2Generators{{54, 1}} : Sf2Generators{}, 0});
    f.instruments.push_back(inst);
    Sf2FixturePreset p;
    p.zones.assign(size_t(presetZones), Sf2FixtureZone{{}, 0});
    f.presets.push_back(p);
    return f;
}

// Gives the offset of the first match. 0 also means not found, so ask only for ids known to be in
// the file. Adding 4 to i, rather than subtracting it from the size, keeps buffers shorter than 4
// bytes from wrapping around.
size_t find(const std::vector<uint8_t>& b, const char* id) {
    for (size_t i = 0; i + 4 <= b.size(); ++i)
        if (std::memcmp(&b[i], id, 4) == 0) return i;
    return 0;
}
// Each byte is widened before its shift, as a byte promoted to int could overflow when shifted by
// 24. Four bytes must exist at the offset.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// Overwrites four bytes in place and never grows the buffer, so the offsets found earlier stay
// valid.
void putLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The one-sine font with a smpl chunk of 1 GB that takes no disk space, its
// one sample (not looped) over all of it; with everyProgram, 128 presets of
// bank 0 play it, so that every instrument the import builds at once reads
// the whole sample.
void writeSparseFont(const std::string& path, bool everyProgram = false) {
    Sf2Fixture font = sineFont(1, 1, false);
    // The font already has its first preset; this adds programs 1 to 127 as copies that differ
    // only in the number.
    for (int program = 1; everyProgram && program < 128; ++program) {
        Sf2FixturePreset p = font.presets[0];
        p.program = uint16_t(program);
        font.presets.push_back(p);
    }
    std::vector<uint8_t> bytes = font.bytes();
    // smpl and shdr point just past the id and size, at the chunk's data. sdta is the type of a
    // LIST chunk, whose size stands right before it.
    const size_t smpl = find(bytes, "smpl") + 8, sdta = find(bytes, "sdta") - 4, shdr = find(bytes, "shdr") + 8;
    // The old size has to be read before the field is overwritten, as both enclosing sizes and the
    // position of the tail depend on it.
    const uint32_t oldSize = le32(bytes, smpl - 4), newSize = 1u << 30;
    // The LIST and the RIFF chunk, whose size is at byte 4, both contain smpl and must grow by the
    // same difference.
    putLe32(bytes, sdta, le32(bytes, sdta) - oldSize + newSize);
    putLe32(bytes, 4, le32(bytes, 4) - oldSize + newSize);
    putLe32(bytes, smpl - 4, newSize);
    // In a sample record the end position follows the 20-byte name and 4-byte start. It counts
    // 16-bit values, so 1 GB gives 536870912.
    putLe32(bytes, shdr + 24, newSize / 2);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    const size_t rest = smpl + oldSize;
    // Writes everything up to the sample data, then the rest of the file 1 GB further on. The gap
    // is a hole that reads as zeros, so the sine itself is left out.
    if (::pwrite(fd, bytes.data(), smpl, 0) < 0 ||
        ::pwrite(fd, bytes.data() + rest, bytes.size() - rest, off_t(smpl) + newSize) < 0)
        std::perror(path.c_str());
    ::close(fd);
}

// Runs the import in a child; its peak resident memory in MB, or -1 when it failed unexpectedly.
double peakOfChild(const std::function<bool()>& import, bool expectSuccess) {
    const pid_t pid = ::fork();
    // Exit status 0 means the result matched the expectation, even when that was a failed import.
    // _exit() skips the exit handlers and stdio buffers inherited from the parent, which would
    // otherwise run or be flushed twice.
    if (pid == 0) ::_exit(import() == expectSuccess ? 0 : 1);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    // A child killed by a signal, as when memory runs out, did not exit normally and also counts
    // as failed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (std::getenv("KORVEN_BENCH_VERBOSE")) std::fprintf(stderr, "child status %d\n", status);
        return -1;
    }
    // Linux gives ru_maxrss in kilobytes: 51200 becomes 50 MB.
    return double(usage.ru_maxrss) / 1024.0;
}

// Each round replaces the peak, so the counter shows the child of the last round.
void runImport(benchmark::State& state, const std::function<bool()>& import, bool expectSuccess = true) {
    double peak = 0;
    for (auto _ : state) {
        peak = peakOfChild(import, expectSuccess);
        if (peak < 0) state.SkipWithError("the import did not end as expected");
    }
    state.counters["peak_MB"] = peak;
}

bool importSf2(const std::string& sf2, const std::string& out) {
    auto settings = std::make_unique<Settings>(defaultSettings());
    SoundFontImportResult result;
    std::string error;
    return ImportSoundFont(sf2, out, {}, *settings, result, error);
}

void BM_CrossProductSoundFont(benchmark::State& state) {
    TempDir dir;
    // 20000 zones in the file stand for 100 million pairs.
    const std::vector<uint8_t> bytes = sineFont(10000, 10000).bytes();
    state.counters["file_KB"] = double(bytes.size()) / 1024.0;
    writeBytes(dir.file("cross.sf2"), bytes);
    runImport(state, [&] { return importSf2(dir.file("cross.sf2"), dir.file("out")); });
}
BENCHMARK(BM_CrossProductSoundFont)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SparseGigabyteSoundFont(benchmark::State& state) {
    TempDir dir;
    writeSparseFont(dir.file("sparse.sf2"));
    runImport(state, [&] { return importSf2(dir.file("sparse.sf2"), dir.file("out")); });
}
BENCHMARK(BM_SparseGigabyteSoundFont)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SparseGigabyteSoundFontEveryProgram(benchmark::State& state) {
    TempDir dir;
    writeSparseFont(dir.file("sparse.sf2"), true);
    runImport(state, [&] { return importSf2(dir.file("sparse.sf2"), dir.file("out")); });
}
BENCHMARK(BM_SparseGigabyteSoundFontEveryProgram)->Unit(benchmark::kMillisecond)->Iterations(1);

bool importCfg(const std::string& cfg, const std::string& out) {
    auto settings = std::make_unique<Settings>(defaultSettings());
    TimidityImportResult result;
    std::string error;
    const bool ok = ImportTimidity(cfg, out, *settings, result, error);
    // This runs in the child; stderr is unbuffered, so the message gets out although _exit()
    // flushes nothing.
    if (!ok && std::getenv("KORVEN_BENCH_VERBOSE")) std::fprintf(stderr, "%s\n", error.c_str());
    return ok;
}

// 10 000 "dir" lines (directories that exist, each with a patch) and 10 000 patch lines.
void BM_TimidityDirAndPatchLines(benchmark::State& state) {
    TempDir dir;
    const std::vector<uint8_t> pat = makePat({patWave16(std::vector<int>(200, 100))}, "patch");
    std::string text;
    // Each patch name exists in just one of the directories, so a patch can be found only through
    // its own "dir" line.
    for (int d = 0; d < 10000; ++d) {
        const std::string sub = dir.file("d" + std::to_string(d));
        std::filesystem::create_directory(sub);
        writeBytes(sub + "/p" + std::to_string(d) + ".pat", pat);
        text += "dir " + sub + "\n";
    }
    text += "bank 0\n";
    // 7919 shares no factor with 10000, so the lines name every patch once, in scattered order: p
    // = 2 gives "2 p5838". Program numbers repeat after 128 lines.
    for (int p = 0; p < 10000; ++p) text += std::to_string(p % 128) + " p" + std::to_string((p * 7919) % 10000) + "\n";
    writeBytes(dir.file("many.cfg"), std::vector<uint8_t>(text.begin(), text.end()));
    runImport(state, [&] { return importCfg(dir.file("many.cfg"), dir.file("out/many")); });
}
BENCHMARK(BM_TimidityDirAndPatchLines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DevZeroAsConfiguration(benchmark::State& state) {
    TempDir dir;
    // The device never reaches an end of file, so the import has to give up by itself; false makes
    // that failure the expected result.
    runImport(
        state, [&] { return importCfg("/dev/zero", dir.file("out/zero")); }, false);
}
BENCHMARK(BM_DevZeroAsConfiguration)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
