// Loading speed of the MIDI reader on a generated song of about 1 MB:
// 16 tracks of notes, controllers and pitch wheel, with tempo changes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/midi/MidiFile.h"
#include "settings/Settings.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Five groups of 7 bits are enough for 32 bits. In the output loop n has already been lowered when
// it is used, so it is the index of the group, and index 0 is the byte without 0x80: 300 gives
// 0x82 0x2C.
void putVlq(Bytes& out, uint32_t v) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n-- > 0) out.push_back(uint8_t(groups[n] | (n ? 0x80 : 0)));
}

void putBe32(Bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// One track: a repeating bar of notes with controller sweeps and bends,
// written with running status as most sequencers do.
Bytes makeTrack(int channel, size_t targetBytes, bool conductor) {
    Bytes ev;
    uint8_t ch = uint8_t((channel - 1) & 0x0F);
    uint32_t step = 0;
    // A step is 31 bytes and 56 ticks long, plus 7 bytes when it carries a tempo event. The size
    // is tested between steps, so the last one may run past targetBytes.
    while (ev.size() < targetBytes) {
        if (conductor && step % 64 == 0) {
            // Tempo events come at steps 0, 64, 128 and so on. 64 % 7 is 1, so each raises the
            // tempo value by 20000 until it wraps from 520000 to 400000.
            uint32_t t = 400000 + (step % 7) * 20000;
            ev.insert(ev.end(), {0x00, 0xFF, 0x51, 0x03, uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t)});
        }
        uint8_t note = uint8_t(36 + (step * 7 + unsigned(channel)) % 48);
        // The status byte is written out here because the step before ended on note-off status,
        // and because a meta event such as the tempo change above cancels running status.
        ev.insert(ev.end(), {0x00, uint8_t(0x90 | ch), note, 100});
        ev.insert(ev.end(), {0x00, uint8_t(note + 4), 90}); // running status
        ev.insert(ev.end(), {0x05, uint8_t(0xB0 | ch), 10, uint8_t(step % 128)});
        // This controller and the next go without a status byte and rely on the 0xB0 just before;
        // putting another kind of event in between would change their meaning.
        ev.insert(ev.end(), {0x03, 7, uint8_t(100 - step % 32)});
        ev.insert(ev.end(), {0x02, 1, uint8_t(step % 64)});
        ev.insert(ev.end(), {0x04, uint8_t(0xE0 | ch), uint8_t(step % 128), uint8_t(64 + step % 8)});
        ev.insert(ev.end(), {0x02, uint8_t(step % 128), 64});
        putVlq(ev, 40);
        ev.insert(ev.end(), {uint8_t(0x80 | ch), note, 0});
        ev.insert(ev.end(), {0x00, uint8_t(note + 4), 0});
        ++step;
    }
    // The end-of-track event has to be in place before the chunk length is taken from ev.size().
    ev.insert(ev.end(), {0x00, 0xFF, 0x2F, 0x00});
    Bytes chunk = {'M', 'T', 'r', 'k'};
    putBe32(chunk, uint32_t(ev.size()));
    chunk.insert(chunk.end(), ev.begin(), ev.end());
    return chunk;
}

const Bytes& song() {
    // Generated on first use and shared by both benchmarks, so they load identical bytes and their
    // rates can be compared.
    static const Bytes bytes = [] {
        constexpr int kTracks = 16;
        constexpr size_t kPerTrack = (1u << 20) / kTracks;
        Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks, 0x00, 0x60}; // 96 ticks
        for (int t = 1; t <= kTracks; ++t) {
            Bytes track = makeTrack(t, kPerTrack, t == 1);
            out.insert(out.end(), track.begin(), track.end());
        }
        return out;
    }();
    return bytes;
}

korven::Settings benchSettings() {
    korven::Settings s = korven::defaultSettings();
    // A track without tempo events has 2115 steps of 56 ticks, 118440 in all: 4935 rows at 24
    // ticks each, against 19740 on the 1/64 grid.
    s.Quantize = 2; // 1/16 keeps a 1 MB song under the block cap
    s.Hold = 1;
    return s;
}

void loadFromMemory(benchmark::State& state) {
    const Bytes& bytes = song();
    korven::Settings settings = benchSettings();
    size_t events = 0;
    for (auto _ : state) {
        // A new reader for each iteration, so its construction and destruction count as part of
        // loading and no events carry over.
        korven::MIDIfile midi(settings);
        if (!midi.LoadFromMemory(bytes.data(), bytes.size())) state.SkipWithError(korven::MidiErrorText());
        events = midi.events().size();
        benchmark::DoNotOptimize(midi.blockCount);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["stored_events"] = double(events);
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(loadFromMemory)->Unit(benchmark::kMillisecond);

void loadFromFile(benchmark::State& state) {
    const Bytes& bytes = song();
    // The process id in the name keeps parallel runs apart.
    std::string path = (std::filesystem::temp_directory_path() / ("korven-bench-" + std::to_string(getpid()) + ".mid")).string();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    korven::Settings settings = benchSettings();
    // Load() takes no argument; the path reaches it through the settings given to the reader.
    korven::setText(settings.MidiFile, path);
    for (auto _ : state) {
        korven::MIDIfile midi(settings);
        if (!midi.Load()) state.SkipWithError(korven::MidiErrorText());
        benchmark::DoNotOptimize(midi.blockCount);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    // The file has to last until the loop is over, since each iteration opens it again.
    std::filesystem::remove(path);
}
BENCHMARK(loadFromFile)->Unit(benchmark::kMillisecond);

} // namespace
