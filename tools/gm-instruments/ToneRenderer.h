// Renders a ToneRecipe into a looped PCM sample.
#pragma once

#include "PcmSample.h"
#include "ToneRecipe.h"

namespace korven::gm {

// The sample rate at which tone.period samples hold tone.pitchHarmonic cycles
// of the key's frequency.
uint32_t toneRate(const ToneRecipe& tone);

// Attack followed by the loop; the loop covers the last loopPeriods periods.
PcmSample renderTone(const ToneRecipe& tone);

} // namespace korven::gm
