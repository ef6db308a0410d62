// The two renders of one take (a run of single notes of one program, or of
// drum notes): the module that korven-convert makes from the take's MIDI
// file with the imported patch set, played by libopenmpt, and the same MIDI
// file played by the reference synthesiser.
#pragma once

#include <string>
#include <vector>

#include "Analysis.h"

namespace korven::compare {

struct Note {
    int key = 60;
    int velocity = 100;
    double start = 0;     // seconds from the beginning of the take
    double seconds = 4.0; // held this long
};

struct Take {
    int program = 0; // ignored for drums
    bool drum = false;
    std::vector<Note> notes;
    double length = 0; // seconds rendered
};

// Both channels of a render.
struct Stereo {
    Signal left, right;
    size_t size() const { return left.size(); }
    // The mean of the channels, for pitch.
    Signal mono() const;
    // One value per frame with the mean square of both channels, for
    // loudness: the energy of the pair, whatever the pan law.
    Signal energy() const;
};

// Writes the MIDI file of a take to path (120 beats per minute). Every note
// ends with "all sound off", so that no release reaches into the next note.
void writeTakeMidi(const std::string& path, const Take& take);
// korven-convert with the patch set, then libopenmpt; empty on failure.
Stereo renderModule(const std::string& midi, const std::string& patchSet, const std::string& work);
// fluidsynth -F with reverb and chorus off; empty on failure.
Stereo renderFluidSynth(const std::string& midi, const std::string& soundFont, const std::string& work);
// timidity -Ow with the configuration, effects off; empty on failure.
Stereo renderTimidity(const std::string& midi, const std::string& config, const std::string& work);
// libopenmpt's render of a module made from midi with the patch set: the
// number of samples at or over full scale and the peak (dBFS).
struct Clipping {
    bool rendered = false;
    size_t clipped = 0, samples = 0;
    double peakDb = -300;
};
Clipping moduleClipping(const std::string& midi, const std::string& patchSet, const std::string& work);

} // namespace korven::compare
