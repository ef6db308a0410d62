// SoundFont presets as XI instruments: a melodic preset becomes one XI with
// at most 16 samples that covers every key the preset plays; the percussion
// preset becomes drum kits of at most 15 samples each (sample 0 silent).
//
// For every key the regions that a note of velocity 100 would sound are
// chosen (the nearest velocity layer when no layer holds 100) and mixed to
// one mono sample: the halves of a stereo pair and layers alike, each at its
// own pitch, level, filter, delay and attack, over one common loop (a
// crossfaded one where their loops don't share a period). The level is in
// the values, as every note's volume column replaces the sample's volume.
// The instrument's one volume envelope falls as its slowest key does; keys
// that fall faster (their own decay, hold or keynumToVolEnvDecay) have the
// difference in their sample's values, a loop played over as far as the
// level must follow, and a wide range of such keys is shared out between
// several samples.
// When a preset needs more than the XI's samples, the sample that plays the
// fewest keys gives its keys to its neighbour, which then plays them
// transposed, until the samples fit; keys tuned one by one (a scale tuning
// other than 100 cents) give way from the outside in, so that the middle
// keys keep their pitch. Where the import can write such a preset's keys
// as other notes (a key table), its samples are laid out for that instead
// (SoundFontKeyNotes.h) and every key keeps its pitch.
#pragma once

#include <string>
#include <vector>

#include "SoundFont.h"
#include "SoundFontKeyNotes.h"
#include "SoundFontRegions.h"
#include "instruments/xi/XiInstrument.h"

namespace korven {

inline constexpr int kNoteVelocity = 100;
inline constexpr int kMaxDrumKits = 6;
inline constexpr int kDrumKitSamples = 15;

// One sound of the chosen layout: the lead region (the sample plays at its
// pitch and in its frames), the regions mixed with it (stereo halves and
// layers, in region order) and the key its tuning was taken at (-1: the same
// for every key).
struct Sf2Voice {
    int region = -1;
    std::vector<int> layers;
    int tuningKey = -1;
    bool operator==(const Sf2Voice&) const = default;
};

// What each XM note 0..95 plays: voices[voiceOfKey[k]], or nothing (-1).
struct Sf2KeyLayout {
    std::vector<Sf2Region> regions;
    std::vector<Sf2Voice> voices;
    int voiceOfKey[96];
    // The velocity-to-attenuation amount (cB) of the curve the converter
    // plays the instrument on: the default's, or a melodic program's depth.
    double playedVelocityAmount = 960;
};

// The voice a note of velocity sounds at every key.
Sf2KeyLayout chooseVoices(const SoundFont& font, const Sf2Preset& preset, int velocity = kNoteVelocity);
// Merges voices until at most maxVoices remain (melodic presets).
void mergeVoices(Sf2KeyLayout& layout, int maxVoices);

// The XI of a melodic preset. False when a sample's frames can't be read.
// With keyNotes, a preset whose keys are not a semitone apart (a scale
// tuning other than 100 cents) is laid out for a key table, which keyNotes
// receives; otherwise keyNotes is left without one. velocityDepth, when
// given, receives the velocity depth (percent of the General MIDI curve,
// 0 = the curve itself) a SoundFont player gives the preset: its own
// velocity-to-attenuation amount against the default's 960 cB, as the
// region at middle C (or the preset's most played one) has it. The samples
// are built for the curve of that depth, which the patch set carries and the
// converter plays.
bool buildMelodicInstrument(const SoundFont& font, const Sf2Preset& preset, SoundFontSamples& samples,
                            XiInstrument& out, Sf2KeyNotes* keyNotes = nullptr, int16_t* velocityDepth = nullptr);

struct Sf2DrumKits {
    std::vector<XiInstrument> kits;
    int notesMapped = 0;  // drum notes that some kit plays
    int notesDropped = 0; // drum notes left out because six kits were full
};
// The drum kits of the percussion preset, at most kMaxDrumKits.
bool buildDrumKits(const SoundFont& font, const Sf2Preset& preset, SoundFontSamples& samples, Sf2DrumKits& out);

// The sound a preset plays at one key, as a drum kit holds it: the sample
// and the envelope (a TiMidity++ drumset note that names a SoundFont preset
// and key). False when the key plays nothing or the frames can't be read.
bool buildKeySample(const SoundFont& font, const Sf2Preset& preset, int key, SoundFontSamples& samples,
                    XiSample& sample, InstrumentBody& body);

} // namespace korven
