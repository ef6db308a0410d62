// The two renders of one note: the module that korven-convert makes from a
// one-note MIDI file with the imported patch set, played by libopenmpt, and
// the same MIDI file played by the reference synthesiser.
#pragma once

#include <string>

#include "Analysis.h"

namespace korven::compare {

struct Note {
    int program = 0; // ignored for drums
    int key = 60;
    bool drum = false;
    double seconds = 2.0; // held this long, then 2 s more are rendered
};

// Both channels of a render.
struct Stereo {
    Signal left, right;
    size_t size() const { return left.size(); }
    // The mean of the channels, for pitch.
    Signal mono() const;
    // Every sample of both channels in turn, for loudness: the energy of the
    // pair, whatever the pan law.
    Signal interleavedEnergy() const;
};

// Writes the MIDI file of one note (velocity 100) to path.
void writeNoteMidi(const std::string& path, const Note& note);
// korven-convert with the patch set, then libopenmpt; empty on failure.
Stereo renderModule(const std::string& midi, const std::string& patchSet, const std::string& work);
// fluidsynth -F with reverb and chorus off; empty on failure.
Stereo renderFluidSynth(const std::string& midi, const std::string& soundFont, const std::string& work);
// timidity -Ow with the configuration, effects off; empty on failure.
Stereo renderTimidity(const std::string& midi, const std::string& config, const std::string& work);

} // namespace korven::compare
