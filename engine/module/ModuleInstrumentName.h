// The name an XM instrument of the module carries, in the module and in the
// figures that show it: its file's, or, for a program's instrument whose file
// has no name (freepats keeps some patches with an all-zero name field), the
// name of the program (the patch set's, else the General MIDI one).
#pragma once

#include <cstdint>
#include <string>

#include "instruments/formats/XiFormat.h"
#include "settings/Settings.h"

namespace korven {

// True when the text up to the first zero byte (within width) is empty or
// only spaces.
bool isBlankName(const char* name, size_t width);

// The name of instrument `code` given its file's name.
std::string moduleInstrumentName(const Settings& settings, uint8_t code, const std::string& fileName);

// Gives a header read from instrument `code`'s file the program's name when
// the file's is blank, zero-padded; a named header is left as it is.
void nameModuleInstrument(InstrumentHeader& header, const Settings& settings, uint8_t code);

} // namespace korven
