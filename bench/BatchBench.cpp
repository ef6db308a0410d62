// Files per second of the command line's batch conversion: a directory of
// generated MIDI files (four instruments and drums, eight bars each)
// converted with a generated patch set, one file at a time and on every
// core, modules written to an output directory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "cli/AllocatorTuning.h"
#include "cli/CliOptions.h"
#include "cli/ConvertCommand.h"
#include "instruments/formats/XiFormat.h"
#include "settings/PatchSetFile.h"
#include "settings/Settings.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Writes all its input to a temporary directory once, then gives that directory to the command
// line's converter in a timed loop. song() builds each MIDI file in memory from the small append
// helpers, and writeXi() writes the instruments the patch set points to. BatchFiles joins the two,
// and files() creates it on first use, before the timed loop starts. Songs and instruments have to
// agree on program numbers, drum notes and drum channel.
constexpr int kFiles = 48;
constexpr int kBars = 8;
// Zero-based program numbers: song() sends one on each of its four melodic channels, and
// BatchFiles uses them as indexes into ProgramInst.
constexpr int kPrograms[] = {0, 24, 33, 48};

// Collects 7-bit groups from the low end, then writes them highest first with bit 7 set on all but
// the last. 3072 gives the groups 00 and 18 hex and is written as 98 00. The do loop makes 0 come
// out as one byte, which a delta time needs.
void appendVlq(Bytes& out, uint32_t v) {
    Bytes groups;
    do {
        groups.push_back(uint8_t(v & 0x7F));
        v >>= 7;
    } while (v);
    for (size_t i = groups.size(); i-- > 0;) out.push_back(uint8_t(groups[i] | (i ? 0x80 : 0)));
}

void appendBe(Bytes& out, uint32_t v, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void event(Bytes& out, uint32_t delta, std::initializer_list<uint8_t> bytes) {
    appendVlq(out, delta);
    out.insert(out.end(), bytes);
}

// The length counts the events alone, without the 8 bytes of tag and length.
Bytes chunk(const Bytes& events) {
    Bytes c = {'M', 'T', 'r', 'k'};
    appendBe(c, uint32_t(events.size()), 4);
    c.insert(c.end(), events.begin(), events.end());
    return c;
}

// Division 96: a tempo track, four melodic channels with volume and pan
// moves, and a drum channel.
Bytes song(int seed) {
    Bytes file = {'M', 'T', 'h', 'd'};
    appendBe(file, 6, 4);
    appendBe(file, 1, 2);
    // Six tracks: tempo, four melodic and drums. A track added below has to be counted here too.
    appendBe(file, 6, 2);
    appendBe(file, 96, 2);
    Bytes tempo;
    // Microseconds per quarter note, from 400000 (150 BPM) to 600000 (100 BPM) as the seed
    // changes.
    const uint32_t t = 400000 + uint32_t(seed % 5) * 50000;
    event(tempo, 0, {0xFF, 0x51, 0x03, uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t)});
    event(tempo, uint32_t(kBars) * 384, {0xFF, 0x2F, 0x00});
    const Bytes tempoTrack = chunk(tempo);
    file.insert(file.end(), tempoTrack.begin(), tempoTrack.end());
    for (int c = 0; c < 4; ++c) {
        Bytes ev;
        const uint8_t ch = uint8_t(c);
        event(ev, 0, {uint8_t(0xC0 | ch), uint8_t(kPrograms[c])});
        for (int step = 0; step < kBars * 8; ++step) {
            // Stays within 40 to 75. With seed 0, channel 1 and step 10 it is 40 + 40 % 36 = 44.
            const uint8_t note = uint8_t(40 + (step * (3 + c) + seed) % 36);
            event(ev, 0, {uint8_t(0xB0 | ch), 10, uint8_t((step * 9 + c * 30) % 128)});
            event(ev, 0, {uint8_t(0x90 | ch), note, uint8_t(70 + step % 50)});
            // The volume changes 36 ticks into the note, and the note ends 6 ticks later.
            event(ev, 36, {uint8_t(0xB0 | ch), 7, uint8_t(60 + (step + c) % 60)});
            event(ev, 6, {uint8_t(0x80 | ch), note, 0});
        }
        event(ev, 0, {0xFF, 0x2F, 0x00});
        const Bytes track = chunk(ev);
        file.insert(file.end(), track.begin(), track.end());
    }
    Bytes drums;
    for (int step = 0; step < kBars * 8; ++step) {
        // Repeats 36, 42, 38, 42. These are the notes writeXi() maps for the drum kit.
        const uint8_t note = step % 2 ? 42 : (step % 4 ? 38 : 36);
        // 42 ticks of rest and 6 of sound make 48, an eighth note at division 96. Status 0x99 is
        // channel 10 counted from one, as in DrumChan.
        event(drums, step ? 42 : 0, {0x99, note, 100});
        event(drums, 6, {0x89, note, 0});
    }
    event(drums, 0, {0xFF, 0x2F, 0x00});
    const Bytes track = chunk(drums);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// An XI of n 8-bit looping samples of a few thousand bytes; note map 36.. -> samples.
void writeXi(const std::string& path, int samples, bool drumKit) {
    korven::XiFileHeader h{};
    std::memcpy(h.magic, korven::kXiMagic, sizeof h.magic);
    std::memcpy(h.name, "batch", 5);
    h.endOfText = 0x1A;
    h.version = korven::kXiVersion;
    h.sampleCount = uint16_t(samples);
    if (drumKit) {
        // Map entries are zero-based sample indexes and the rest stay 0, so a drum kit needs at
        // least four samples.
        h.body.noteMap[36] = 1;
        h.body.noteMap[38] = 2;
        h.body.noteMap[42] = 3;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    const uint32_t length = 4000;
    // All sample headers come before the data of the first sample.
    for (int s = 0; s < samples; ++s) {
        korven::SampleHeader sh{};
        sh.length = length;
        sh.loopStart = length / 2;
        sh.loopLength = length / 2;
        sh.volume = 64;
        sh.panning = 128;
        sh.type = korven::SampleLoopForward;
        out.write(reinterpret_cast<const char*>(&sh), sizeof sh);
    }
    // The bytes are deltas: 20 steps of -3 go down to -60 and 20 of +3 return to 0. The loop
    // starts at 2000, a whole number of these 40-value waves, so it joins without a jump.
    for (int s = 0; s < samples; ++s)
        for (uint32_t i = 0; i < length; ++i) out.put(char((i / 20) % 2 ? 3 : -3));
}

struct BatchFiles {
    BatchFiles() {
        // The process id keeps benchmarks running at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("korven-batch-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir / "songs");
        fs::create_directories(dir / "out");
        korven::Settings s = korven::defaultSettings();
        for (int p : kPrograms) {
            const std::string xi = (dir / ("program" + std::to_string(p) + ".xi")).string();
            writeXi(xi, 1, false);
            korven::setText(s.ProgramInst[p], xi);
        }
        const std::string kit = (dir / "drums.xi").string();
        writeXi(kit, 4, true);
        korven::setText(s.DrumInst[0], kit);
        s.DrumChan = 10;
        patches = (dir / "batch.kvp").string();
        korven::WritePatchSet(s, patches);
        for (int i = 0; i < kFiles; ++i) {
            const Bytes bytes = song(i);
            std::ofstream out(dir / "songs" / ("song" + std::to_string(i) + ".mid"), std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
    }
    ~BatchFiles() {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    std::string patches;
};

const BatchFiles& files() {
    static BatchFiles f;
    return f;
}

void BM_BatchConvert(benchmark::State& state) {
    korven::cli::tuneAllocatorForBatches(); // as korven-convert does
    const BatchFiles& f = files();
    korven::cli::CliRequest request;
    request.inputs = {(f.dir / "songs").string()};
    request.noSettingsFile = true;
    request.patches = f.patches;
    request.outputDir = (f.dir / "out").string();
    request.quiet = true;
    request.jobs = int(state.range(0));
    for (auto _ : state) {
        if (korven::cli::runConvert(request) != korven::cli::kExitOk) {
            state.SkipWithError("a file did not convert");
            return;
        }
    }
    // The library multiplies by the iterations and divides by the time: 10 rounds in 2 s give 48 *
    // 10 / 2 = 240.
    state.counters["files_per_second"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["jobs"] = double(state.range(0));
}

} // namespace

// Wall time is needed because work on other threads is missing from the main thread's CPU time.
// hardware_concurrency() may return 0, hence the lower bound of 1.
BENCHMARK(BM_BatchConvert)
    ->Arg(1)
    ->Arg(int64_t(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
