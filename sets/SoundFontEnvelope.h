// SoundFont volume envelope, attenuation, panning, tuning and vibrato in XM
// terms. Envelope points are in ticks at the tick rate the converter usually
// runs at (64 per second); amplitudes are linear, 0..64.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "SoundFontRegions.h"
#include "instruments/formats/XiFormat.h"

namespace korven {

inline constexpr double kTicksPerSecond = 64.0;
// The gain that puts an imported sample at the level a SoundFont player
// gives it at its usual master gain (0.2): with the General MIDI velocity
// and volume curve, notes in a module played by libopenmpt come out about
// 1.5 dB below FluidSynth's (the median over every program of a General MIDI
// SoundFont), which leaves dense songs a little headroom.
inline constexpr double kSoundFontLevel = 0.73;

// Seconds of a SoundFont time in timecents.
double timecentsToSeconds(int32_t timecents);
// The volume envelope's hold and decay as a note at key has them
// (keynumToVolEnvHold/Decay scale them about key 60), and its sustain level
// in dB below the peak.
double holdSeconds(const Sf2Region& region, int key);
double decaySeconds(const Sf2Region& region, int key);
double sustainDb(const Sf2Region& region);

// The envelope of a region (played at key, which scales hold and decay)
// as XI volume envelope points that end at the sustain point, and the
// release as the fadeout. Writes the volume fields and the fadeout of body.
void setVolumeEnvelope(InstrumentBody& body, const Sf2Region& region, int key);
// Players multiply the envelope's value by the note's volume and keep whole
// steps of the product: a soft note (a volume of a few of 64) on a sustain
// of 1 or 2 of 64 falls silent where the SoundFont's note still sounds. An
// instrument's envelope holds a lower sustain at this floor (-24 dB, 4 of
// 64), the rest of the attenuation going into its samples' values.
inline constexpr int32_t kEnvelopeFloorCb = 240;
// The sustain (cB) an instrument's envelope holds for a SoundFont sustain:
// no lower than the floor, unless the envelope falls to silence there.
int32_t envelopeSustain(int32_t sustainCb);
// Drum kits: full level while the key is down (each drum's own decay is in
// its sample), then the region's release as the fadeout.
void setDrumEnvelope(InstrumentBody& body, const Sf2Region& region);
// The vibrato LFO as the instrument's automatic vibrato (none without one).
void setAutoVibrato(InstrumentBody& body, const Sf2Region& region);

// The linear gain of the initial attenuation, with the 0.4 factor that the
// EMU synthesisers (and so most SoundFont players) apply to it (above 1
// for a negative attenuation, down to what players clamp).
double sampleAmplitude(const Sf2Region& region);
// Sample volume 0..64 for a linear gain (1 = 64).
uint8_t volumeOfAmplitude(double amplitude);
// Sample volume 0..64 from the initial attenuation.
uint8_t sampleVolume(const Sf2Region& region);
// The region's low-pass filter (initial cutoff and resonance, moved by the
// modulation envelope as it runs; a region as a note plays it, its
// modulators in its values: modulatedRegion) applied to the sample's values
// as they sound at key; only the resonance's loss of level when the cutoff
// stays open. Over a loop the filter
// holds the sustain's cutoff; a loop that begins before the envelope
// settles is played over into the values until it does (loopStart moves).
void lowPass(std::vector<int16_t>& values, uint32_t& loopStart, uint32_t& loopLength, const Sf2Region& region,
             const Sf2Sample& sample, int key);
// A computed value as a 16-bit sample: rounded half away from zero and
// clipped, exactly as std::clamp(std::lround(x), -32768L, 32767L). Values
// that land inside the range (nearly all) are rounded here without the
// library call; the rest (and NaN) take lround itself.
inline int16_t roundedSampleValue(double x) {
    if (x > -32768.5 && x < 32767.5) {
        int32_t t = int32_t(x);                // toward zero
        const double fraction = x - double(t); // exact: |x| < 2^15
        t += int32_t(fraction >= 0.5) - int32_t(fraction <= -0.5);
        return int16_t(t);
    }
    return int16_t(std::clamp(std::lround(x), -32768L, 32767L));
}

// Sample panning 0..255 (128 centre) from the pan generator.
uint8_t samplePanning(const Sf2Region& region);
// The same for a pan value (-500 left .. 500 right).
uint8_t panningOf(int32_t pan);

// Relative note and finetune that make the region's sample sound at key
// the pitch a SoundFont player gives it there. The result does not depend
// on key when the region's scale tuning is 100 cents per key.
struct Sf2Tuning {
    int8_t relativeNote = 0;
    int8_t finetune = 0;
    bool operator==(const Sf2Tuning&) const = default;
};
Sf2Tuning regionTuning(const Sf2Region& region, const Sf2Sample& sample, int key);
// How many cents above its recorded pitch the region plays its sample at key.
double playbackCents(const Sf2Region& region, const Sf2Sample& sample, int key);

} // namespace korven
