// Drum kits: XI files whose note map picks the sample each drum note plays.
#pragma once

#include <cstdint>
#include <string>

#include "engine/module/ConversionStats.h"
#include "instruments/formats/XiFormat.h"

namespace korven {

struct DrumKit {
    uint8_t noteMap[96] = {};                   // sample (0..15) per MIDI note 0..95; 0 = none
    long double seconds[kDrumKitSamples] = {};  // per sample; 0 when it loops or has no data
};

// Playing time of a sample at its own pitch, in seconds: its length over
// 8363 * 2^((64 * relative note + finetune / 2) / 768) Hz. 0 when it loops.
long double drumSampleSeconds(const SampleHeader& sample);

// Reads the XI header and the sample headers of a drum kit. 1 on success;
// 0 with LastErrorName = path and LastError 2 (can't open) or 3 (not an XI file).
int LoadDrumKit(const std::string& path, DrumKit& kit);

} // namespace korven
