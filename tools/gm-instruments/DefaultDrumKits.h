// The bundled drum kits: together they give a sound to every General MIDI
// drum note from 35 (acoustic bass drum) to 81 (open triangle).
#pragma once

#include <vector>

#include "DrumKitLayout.h"

namespace korven::gm {

inline constexpr int kFirstGmDrumNote = 35;
inline constexpr int kLastGmDrumNote = 81;
inline constexpr int kMaxDrumKits = 6;
inline constexpr int kMaxDrumSamplesPerKit = 15;

const std::vector<DrumKitLayout>& defaultDrumKits();

} // namespace korven::gm
