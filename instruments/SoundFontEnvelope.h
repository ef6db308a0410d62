// SoundFont volume envelope, attenuation, panning, tuning and vibrato in XM
// terms. Envelope points are in ticks at the tick rate the converter usually
// runs at (64 per second); amplitudes are linear, 0..64.
#pragma once

#include <cstdint>

#include "SoundFontRegions.h"
#include "XiFormat.h"

namespace korven {

inline constexpr double kTicksPerSecond = 64.0;

// Seconds of a SoundFont time in timecents.
double timecentsToSeconds(int32_t timecents);

// The envelope of a region (played at key, which scales hold and decay)
// as XI volume envelope points with a sustain point, and a fadeout that
// ends the release. Writes the volume fields and the fadeout of body.
void setVolumeEnvelope(InstrumentBody& body, const Sf2Region& region, int key);
// The vibrato LFO as the instrument's automatic vibrato (none without one).
void setAutoVibrato(InstrumentBody& body, const Sf2Region& region);

// Sample volume 0..64 from the initial attenuation, with the 0.4 factor
// that the EMU synthesisers (and so most SoundFont players) apply to it.
uint8_t sampleVolume(const Sf2Region& region);
// Sample panning 0..255 (128 centre) from the pan generator.
uint8_t samplePanning(const Sf2Region& region);

// Relative note and finetune that make the region's sample sound at key
// the pitch a SoundFont player gives it there. The result does not depend
// on key when the region's scale tuning is 100 cents per key.
struct Sf2Tuning {
    int8_t relativeNote = 0;
    int8_t finetune = 0;
    bool operator==(const Sf2Tuning&) const = default;
};
Sf2Tuning regionTuning(const Sf2Region& region, const Sf2Sample& sample, int key);

} // namespace korven
