// The playable regions of a SoundFont preset: every pairing of a preset zone
// with a zone of its instrument, with the key and velocity ranges both allow
// and every generator resolved the way a SoundFont synthesiser does it (the
// instrument's local zone over its global zone over the default, plus the
// preset's local-over-global offset where the format lets presets add), and
// the modulators of its zones resolved alike.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "SoundFont.h"

namespace korven {

struct Sf2Region {
    uint8_t keyLow = 0, keyHigh = 127;
    uint8_t velLow = 0, velHigh = 127;
    uint16_t sample = 0;                     // index into SoundFont::samples
    std::array<int32_t, kSf2GenCount> gen{}; // resolved values
    // The modulators it plays with (SoundFontModulators.h), defaults included;
    // the generators above are without them.
    std::vector<Sf2Modulator> modulators;

    bool coversKey(int key) const { return key >= keyLow && key <= keyHigh; }
    // How far velocity lies outside the region's range (0 inside it).
    int velocityDistance(int velocity) const {
        return velocity < velLow ? velLow - velocity : velocity > velHigh ? velocity - velHigh : 0;
    }
};

// The value a generator has when no zone sets it.
int32_t sf2DefaultValue(uint16_t gen);

// The most regions one preset gives, and the most pairs of a preset zone
// with an instrument zone that are looked at for it: real presets have a few
// hundred, and without a bound a small crafted file pairs millions.
inline constexpr size_t kMaxPresetRegions = 4096;
inline constexpr size_t kMaxPresetZonePairs = size_t(1) << 20;

// Regions in zone order. Only zones whose key and velocity ranges meet
// give one. cut (when given) tells whether a bound above ended the pairing
// early; the regions are then those found until it did.
std::vector<Sf2Region> presetRegions(const SoundFont& font, const Sf2Preset& preset, bool* cut = nullptr);

} // namespace korven
