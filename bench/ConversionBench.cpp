// Speed of the conversion pass (automatic channel count and full pass) on a
// generated song of about 1 MB, and of duplicate pattern removal alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/convert/ConvXM.h"
#include "engine/convert/PatternOptimizer.h"
#include "engine/driver/ConversionErrorText.h"
#include "engine/midi/MidiFile.h"
#include "settings/Settings.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Collects 7-bit groups from the low end and writes them in reverse, marking all but the last byte
// with 0x80: 200 becomes 0x81 0x48. The deltas in this song are at most 24 and take one byte each.
void appendVlq(Bytes& out, uint32_t v) {
    Bytes groups;
    do {
        groups.push_back(uint8_t(v & 0x7F));
        v >>= 7;
    } while (v);
    for (size_t i = groups.size(); i-- > 0;) out.push_back(uint8_t(groups[i] | (i ? 0x80 : 0)));
}

void appendBe32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void appendEvent(Bytes& out, uint32_t delta, std::initializer_list<uint8_t> bytes) {
    appendVlq(out, delta);
    out.insert(out.end(), bytes);
}

// A track of two-note chords with volume, pan, modulation and pitch wheel
// moves between them; the first track also changes the tempo now and then.
Bytes generateTrack(int channel, size_t targetBytes, bool withTempo) {
    // Callers count channels from 1 to 16, while the low four bits of a status byte count from 0
    // to 15.
    const uint8_t ch = uint8_t(channel - 1);
    Bytes ev;
    appendEvent(ev, 0, {uint8_t(0xC0 | ch), uint8_t(channel * 5)});
    // The size is tested before a step, so a track can run past targetBytes by part of one. A step
    // adds 32 bytes, or 39 with a tempo event, and lasts 48 ticks, an eighth note at division 96.
    for (uint32_t step = 0; ev.size() < targetBytes; ++step) {
        if (withTempo && step % 50 == 0) {
            // Since 50 and 7 share no factor, the tempo events go through all seven values; step
            // 50 has 50 % 7 = 1 and gives 420000 microseconds per quarter note.
            uint32_t t = 400000 + (step % 7) * 20000;
            appendEvent(ev, 0, {0xFF, 0x51, 0x03, uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t)});
        }
        const uint8_t low = uint8_t(36 + (step * 5 + uint32_t(channel) * 3) % 40);
        // The low note stays within 36 to 75, so the upper one, seven semitones above, reaches 82
        // at most.
        const uint8_t high = uint8_t(low + 7);
        appendEvent(ev, 0, {uint8_t(0x90 | ch), low, 100});
        appendEvent(ev, 0, {uint8_t(0x90 | ch), high, 80});
        appendEvent(ev, 6, {uint8_t(0xB0 | ch), 7, uint8_t(70 + step % 50)});
        appendEvent(ev, 6, {uint8_t(0xB0 | ch), 10, uint8_t(step * 3 % 128)});
        appendEvent(ev, 6, {uint8_t(0xB0 | ch), 1, uint8_t(step % 3 == 0 ? 40 : 0)});
        // The high byte of the wheel moves from 60 to 68 around its centre of 64; the low byte
        // stays 0.
        appendEvent(ev, 6, {uint8_t(0xE0 | ch), 0, uint8_t(64 + int(step % 9) - 4)});
        appendEvent(ev, 24, {uint8_t(0x80 | ch), low, 0});
        appendEvent(ev, 0, {uint8_t(0x80 | ch), high, 0});
    }
    appendEvent(ev, 0, {0xFF, 0x2F, 0x00});
    Bytes chunk = {'M', 'T', 'r', 'k'};
    appendBe32(chunk, uint32_t(ev.size()));
    chunk.insert(chunk.end(), ev.begin(), ev.end());
    return chunk;
}

const Bytes& generatedSong() {
    static const Bytes song = [] {
        constexpr int kTracks = 16;
        constexpr size_t kBytesPerTrack = (size_t(1) << 20) / kTracks;
        // The track count is written as the low byte of a two-byte field, so kTracks must stay
        // below 256 and match the tracks appended below.
        Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks, 0, 96};
        for (int t = 1; t <= kTracks; ++t) {
            Bytes track = generateTrack(t, kBytesPerTrack, t == 1);
            out.insert(out.end(), track.begin(), track.end());
        }
        return out;
    }();
    return song;
}

korven::Settings benchSettings() {
    korven::Settings s = korven::defaultSettings();
    // Tracks 2 to 16 run 2048 steps of 48 ticks, 98304 in all. At 24 ticks a row that is 4096
    // rows, or 64 patterns of 64 rows; a 1/64 grid would need 256.
    s.Quantize = 2; // 1/16: the song fits the 255 patterns
    s.Hold = 1;
    s.Channels = 0;
    for (int p = 0; p < 128; ++p) korven::setText(s.ProgramInst[p], "program" + std::to_string(p) + ".xi");
    for (int p = 0; p < 128; ++p) s.ModSens[p] = 2;
    return s;
}

void conversionPass(benchmark::State& state) {
    korven::Settings settings = benchSettings();
    korven::MIDIfile midi(settings);
    const Bytes& bytes = generatedSong();
    // Loading happens once, ahead of the loop, so the rate covers conversion without parsing.
    if (!midi.LoadFromMemory(bytes.data(), bytes.size())) {
        state.SkipWithError(korven::MidiErrorText());
        return;
    }
    int channels = 0;
    uint16_t patterns = 0, notes = 0;
    for (auto _ : state) {
        // Back to the automatic count, so that no iteration depends on what an earlier pass left
        // in the shared settings.
        settings.Channels = 0;
        korven::ConvXM conv(midi, settings);
        conv.setInstrumentCheck([](korven::ConvXM&) { return 1; }); // the programs have no files here
        channels = conv.CountChannels();
        // A negative count means failure, and the short circuit then keeps Convert() from running.
        // The full pass relies on CountChannels() having gone first.
        if (channels < 0 || !conv.Convert()) {
            state.SkipWithError(korven::ConversionErrorText());
            return;
        }
        patterns = conv.stats().patterns;
        notes = conv.stats().notes;
        benchmark::DoNotOptimize(conv.header());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["blocks"] = midi.blockCount;
    state.counters["events"] = double(midi.events().size());
    state.counters["channels"] = channels;
    state.counters["patterns"] = patterns;
    state.counters["notes"] = notes;
}
BENCHMARK(conversionPass)->Unit(benchmark::kMillisecond);

// 255 patterns of 32 channels, of which every third repeats an earlier one.
void duplicateRemoval(benchmark::State& state) {
    constexpr uint16_t kLength = 255;
    for (auto _ : state) {
        // Filling the store is kept out of the measured time. Store and order are new in each
        // iteration, so removal starts from the same input; the store's destructor runs after
        // timing resumes and is counted.
        state.PauseTiming();
        korven::PatternStore store;
        store.create(kLength, 32);
        uint8_t order[256] = {};
        for (uint16_t p = 0; p < kLength; ++p) {
            order[p] = uint8_t(p);
            // Patterns with the same label get the same contents: pattern 8 takes label 4 and so
            // repeats pattern 4.
            uint16_t label = p % 3 == 2 ? uint16_t(p / 2) : p;
            for (int row = 0; row < 64; ++row) store.cell(p, row, row % 32).note = uint8_t(1 + label % 96);
            // Labels 1 and 97 both give note 2. What tells them apart is the instrument, 1 against
            // 2, in the very last cell, so a comparison has to reach the end of the pattern.
            store.cell(p, 63, 31).instrument = uint8_t(label / 96 + 1);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(korven::RemoveDuplicatePatterns(store, order, kLength));
    }
}
BENCHMARK(duplicateRemoval)->Unit(benchmark::kMicrosecond);

} // namespace
