// SoundFont fixtures for the importer tests: a one-preset font over a
// looped sine, the chunk finder that damages files on purpose, and the
// pitch an XM sample plays at a note.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/Sf2Writer.h"
#include "instruments/formats/XiFormat.h"
#include "sets/SoundFont.h"

namespace korven::test {

// One looped 100-frame sine sample at 22050 Hz, root key 60, one
// instrument zone over all keys, one preset (bank 0, program 0).
inline Sf2Fixture oneSineFont(Sf2Generators instrumentZone = {}, Sf2Generators presetZone = {}) {
    Sf2Fixture f;
    Sf2FixtureSample s;
    s.name = "sine";
    s.frames = sineFrames(100, 40);
    s.loopStart = 1000;
    s.loopEnd = 3000;
    f.samples.push_back(s);
    Sf2FixtureInstrument inst;
    inst.name = "Sine";
    Sf2Generators gens = instrumentZone;
    gens.push_back({GenSampleModes, 1});
    inst.zones.push_back({gens, 0});
    f.instruments.push_back(inst);
    Sf2FixturePreset p;
    p.name = "Sine Preset";
    p.zones.push_back({presetZone, 0});
    f.presets.push_back(p);
    return f;
}

// A looped sine of 8 frames a period (2756 Hz at 22050 Hz), 200 periods,
// looped over periods 100..199: a tone well above a low cutoff, for the
// filter tests.
inline Sf2FixtureSample highSineSample() {
    Sf2FixtureSample s;
    s.frames = sineFrames(8, 200);
    s.loopStart = 800;
    s.loopEnd = 1600;
    return s;
}

inline SoundFont parsed(const Sf2Fixture& fixture, SoundFontError* error = nullptr) {
    const std::vector<uint8_t> bytes = fixture.bytes();
    SoundFont font;
    const SoundFontError e = ParseSoundFont(bytes.data(), bytes.size(), font);
    if (error) *error = e;
    return font;
}

// Offset of the data of the first chunk with this id (0 when none).
inline size_t chunkData(const std::vector<uint8_t>& bytes, const char* id) {
    for (size_t i = 0; i + 8 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], id, 4) == 0) return i + 8;
    return 0;
}

// The frequency (Hz) at which XM note key (0-based) steps through the sample.
inline double xmSampleRate(const SampleHeader& h, int key) {
    return 8363.0 * std::pow(2.0, (key + h.relativeNote + h.finetune / 128.0 - 48) / 12.0);
}

inline double centsBetween(double a, double b) { return 1200 * std::log2(a / b); }

} // namespace korven::test
