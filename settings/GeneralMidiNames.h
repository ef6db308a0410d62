// The General MIDI names of the 128 programs, and the name under which a
// conversion shows a program: the patch set's, or the General MIDI one when
// the patch set has none.
#pragma once

#include <string>

#include "Settings.h"

namespace korven {

// The General MIDI name of program 0..127 ("Acoustic Grand Piano" for 0);
// "" outside that range.
const char* GeneralMidiProgramName(int program);

// The patch set's name of program 0..127 (Settings::ProgramName), or its
// General MIDI name when that is empty: a set imported from a configuration
// that names only the programs it has leaves the others without a name.
std::string shownProgramName(const Settings& settings, int program);

} // namespace korven
