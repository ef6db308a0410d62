/*
 * Turns a take into a single-track MIDI file and turns such a file into sample data. The module
 * path runs the converter and plays its result through libopenmpt; the other two run a synthesiser
 * and read the WAVE file it leaves. Intermediate files have fixed names in the work directory, so
 * renders running at the same time need separate directories, as the workers in main.cpp have. An
 * old result is removed before the command runs, so that a failed run can't pass off the previous
 * take's sound as its own.
 */
#include "Renders.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace korven::compare {

namespace {

using Bytes = std::vector<uint8_t>;

void be32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void be16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
// MIDI variable-length number: seven bits per byte, high bit set on all but the last. The bytes
// are collected lowest first and pushed in reverse; 960 becomes 0x87 0x40. Five bytes are enough
// for 32 bits.
void delta(Bytes& b, uint32_t v) {
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = uint8_t(v & 0x7F);
    while (v >>= 7) tmp[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n) b.push_back(tmp[--n]);
}

// A file that can't be opened gives an empty result, which the callers treat as failure.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A 16-bit PCM WAVE (a mono one fills both channels).
Stereo readWave(const std::string& path) {
    const Bytes b = readFile(path);
    Stereo out;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0) return out;
    int channels = 0, bits = 0;
    // Walks the chunks; "data" is taken only after a "fmt " chunk has supplied the channel count
    // and 16 bits.
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le32(&b[at + 4]);
        const size_t data = at + 8;
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && data + 16 <= b.size()) {
            channels = le16(&b[data + 2]);
            bits = le16(&b[data + 14]);
        } else if (std::memcmp(&b[at], "data", 4) == 0 && channels > 0 && bits == 16) {
            // The size field may claim more than the file holds. The loop below takes whole frames
            // only.
            const size_t end = std::min(b.size(), data + size);
            for (size_t i = data; i + 2 * size_t(channels) <= end; i += 2 * size_t(channels)) {
                out.left.push_back(float(int16_t(le16(&b[i])) / 32768.0));
                // The last channel of the frame: the second of a stereo pair, or the same sample
                // again for mono.
                out.right.push_back(float(int16_t(le16(&b[i + 2 * size_t(channels - 1)])) / 32768.0));
            }
        }
        // Chunks start at even offsets, so an odd size is followed by a padding byte: 5 bytes of
        // data take up 6.
        at = data + size + (size & 1);
    }
    return out;
}

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::string quoted(const std::string& s) { return "'" + s + "'"; }

} // namespace

void writeTakeMidi(const std::string& path, const Take& take) {
    constexpr double kTicksPerSecond = 960; // 480 per beat at 120 beats per minute
    // Channels count from 0 here, so 9 is General MIDI's drum channel 10.
    const uint8_t channel = take.drum ? 9 : 0;
    struct Event {
        uint32_t tick;
        int order; // at one tick: sound off before note on
        std::vector<uint8_t> bytes;
    };
    std::vector<Event> events;
    auto at = [&](double seconds) { return uint32_t(std::lround(seconds * kTicksPerSecond)); };
    for (const Note& n : take.notes) {
        events.push_back({at(n.start), 1, {uint8_t(0x90 | channel), uint8_t(n.key), uint8_t(n.velocity)}});
        events.push_back({at(n.start + n.seconds), 0, {uint8_t(0x80 | channel), uint8_t(n.key), 0}});
    }
    // All sound off just before each next note and at the end.
    for (size_t i = 1; i < take.notes.size(); ++i)
        events.push_back({at(take.notes[i].start) - 1, 0, {uint8_t(0xB0 | channel), 120, 0}});
    // Also keeps the track running to the take's full length after the last note has ended.
    events.push_back({at(take.length), 0, {uint8_t(0xB0 | channel), 120, 0}});
    // Ticks must ascend because the deltas below are unsigned differences. At equal ticks the
    // order field puts a sound-off first, so that it can't cut the note starting there.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    // Built apart from the file because the chunk header in front of it needs its final size.
    Bytes track;
    delta(track, 0);
    track.insert(track.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}); // 500000 us per beat
    if (!take.drum) {
        delta(track, 0);
        track.insert(track.end(), {uint8_t(0xC0 | channel), uint8_t(take.program)});
    }
    uint32_t now = 0;
    for (const Event& e : events) {
        delta(track, e.tick - now);
        now = e.tick;
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    }
    delta(track, 0);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    Bytes file{'M', 'T', 'h', 'd'};
    be32(file, 6);
    be16(file, 0);
    be16(file, 1);
    // Ticks per beat. With the tempo of 0.5 s per beat this gives 960 ticks a second, so this
    // value, the tempo event and kTicksPerSecond have to change together.
    be16(file, 480);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    be32(file, uint32_t(track.size()));
    file.insert(file.end(), track.begin(), track.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

Signal Stereo::mono() const {
    Signal out(left.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = 0.5f * (left[i] + right[i]);
    return out;
}

// A root mean square per frame, never negative. A sound at 1.0 in one channel alone and one at
// 0.707 in both give the same 0.707, where mono() would give 0.5 and 0.707.
Signal Stereo::energy() const {
    Signal out(left.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = float(std::sqrt(0.5 * (double(left[i]) * left[i] + double(right[i]) * right[i])));
    return out;
}

namespace {

// The module korven-convert makes of midi with the patch set; empty on failure.
Bytes convertedModule(const std::string& midi, const std::string& patchSet, const std::string& work) {
    const std::string xm = work + "/take.xm";
    std::remove(xm.c_str());
    if (run(std::string(KORVEN_CONVERT) + " --no-settings -q --patches " + quoted(patchSet) + " -o " + quoted(xm) +
            " " + quoted(midi)) != 0)
        return {};
    return readFile(xm);
}

} // namespace

Stereo renderModule(const std::string& midi, const std::string& patchSet, const std::string& work) {
    const Bytes bytes = convertedModule(midi, patchSet, work);
    if (bytes.empty()) return {};
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr);
    if (!mod) return {};
    Stereo out;
    std::vector<float> left(4096), right(4096);
    for (;;) {
        // Returns the number of frames written, which can be below 4096 in the last block, and 0
        // at the end of the song; by default libopenmpt plays a song once.
        const size_t n = openmpt_module_read_float_stereo(mod, int32_t(kRate), left.size(), left.data(), right.data());
        if (n == 0) break;
        out.left.insert(out.left.end(), left.begin(), left.begin() + long(n));
        out.right.insert(out.right.end(), right.begin(), right.begin() + long(n));
    }
    openmpt_module_destroy(mod);
    return out;
}

Stereo renderFluidSynth(const std::string& midi, const std::string& soundFont, const std::string& work) {
    const std::string wav = work + "/fluidsynth.wav";
    std::remove(wav.c_str());
    // The exit status isn't looked at: without a readable file readWave returns an empty render.
    // The rate has to equal kRate, since readWave ignores the one in the file.
    run("fluidsynth -ni -R 0 -C 0 -r 44100 -F " + quoted(wav) + " " + quoted(soundFont) + " " + quoted(midi));
    return readWave(wav);
}

Stereo renderTimidity(const std::string& midi, const std::string& config, const std::string& work) {
    const std::string wav = work + "/timidity.wav";
    std::remove(wav.c_str());
    run("timidity -c " + quoted(config) + " -EFreverb=0 -EFchorus=0 -Ow -s 44100 -o " + quoted(wav) + " " +
        quoted(midi));
    return readWave(wav);
}

Clipping moduleClipping(const std::string& midi, const std::string& patchSet, const std::string& work) {
    Clipping c;
    const Stereo s = renderModule(midi, patchSet, work);
    // Leaves rendered false, which tells a failed render from one without clipping.
    if (s.size() == 0) return c;
    c.rendered = true;
    double peak = 0;
    for (const Signal* channel : {&s.left, &s.right})
        for (float v : *channel) {
            peak = std::max(peak, double(std::fabs(v)));
            // Adds 1 for a sample at or beyond full scale. The float render isn't limited to 1.0,
            // so the peak can come out positive: 1.12 is about +0.98 dB. Both channels count
            // towards samples, two per frame.
            c.clipped += std::fabs(v) >= 1.0f;
            ++c.samples;
        }
    c.peakDb = 20 * std::log10(peak + 1e-12);
    return c;
}

} // namespace korven::compare
