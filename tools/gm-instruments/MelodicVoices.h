// The bundled melodic instruments: at least one for each General MIDI
// family, each shaped like its family (spectrum, attack, envelope, loop).
#pragma once

#include <vector>

#include "MelodicVoice.h"

namespace korven::gm {

const std::vector<MelodicVoice>& melodicVoices();
// The voice with this stem, or nullptr.
const MelodicVoice* findMelodicVoice(const std::string& stem);

} // namespace korven::gm
