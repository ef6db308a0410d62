// One bundled melodic instrument: the file it is written to, the name it
// carries inside the XI, its tone and its envelope.
#pragma once

#include <string>

#include "EnvelopeShape.h"
#include "ToneRecipe.h"

namespace korven::gm {

struct MelodicVoice {
    std::string stem;         // file name without ".xi"; the program table refers to it
    std::string displayName;  // instrument and sample name, at most 22 characters
    ToneRecipe tone;
    EnvelopeShape envelope;
};

} // namespace korven::gm
