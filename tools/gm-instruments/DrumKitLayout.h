// One bundled drum kit: a drum XI whose samples 1..15 hold drum sounds and
// whose note map sends each General MIDI drum note to one of them. Several
// notes may share a sample; each then plays it at its own pitch, which suits
// sets such as the toms (a higher note, a higher tom).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "PcmSample.h"

namespace korven::gm {

struct DrumSound {
    std::string name;               // sample name, at most 22 characters
    int recordedNote = 0;           // the note at which the sound plays at its recorded pitch
    std::vector<int> notes;         // every note mapped to the sample
    std::function<PcmSample()> render;
};

struct DrumKitLayout {
    std::string stem;               // file name without ".xi"
    std::string displayName;        // instrument name
    std::vector<DrumSound> samples; // samples 1, 2, ... in order (at most 15)
};

} // namespace korven::gm
