// Plays an XI instrument in an independent player: wraps it in a one-channel
// XM module (the XI's headers and sample data are the XM instrument's) and
// renders it with libopenmpt.
#pragma once

#include <cstdint>
#include <vector>

namespace korven::test {

inline constexpr double kModuleRowSeconds = 0.12; // speed 6 at 125 BPM: 6 ticks of 20 ms
inline constexpr int kXmKeyOff = 97;

struct ModuleNote {
    int row = 0;
    int note = 0;   // MIDI note 0..95, or kXmKeyOff
};

// An XM module of `rows` rows (at most 256) holding the XI as instrument 1.
std::vector<uint8_t> oneInstrumentModule(const std::vector<uint8_t>& xiBytes, const std::vector<ModuleNote>& notes,
                                         int rows);

// The module rendered by libopenmpt as mono samples at 44100 Hz; empty when
// libopenmpt refuses the module.
inline constexpr int kRenderRate = 44100;
std::vector<float> renderWithOpenMpt(const std::vector<uint8_t>& module, double seconds);

// Root-mean-square level of the samples between two times.
double rmsLevel(const std::vector<float>& samples, double fromSeconds, double toSeconds);

} // namespace korven::test
