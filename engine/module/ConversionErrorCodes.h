// Codes of LastError set by the conversion pass and the module writer.
#pragma once

#include <cstdint>

namespace korven {

enum ConversionErrorCode : int16_t {
    ConvErrCreateFile = 1,     // the module file can't be created
    ConvErrOpenInstrument = 2, // %s = the instrument or drum kit path
    ConvErrNotXi = 3,          // %s = the drum kit path
    ConvErrTooManyPatterns = 4,
    ConvErrMemory = 5,
    ConvErrTooFast = 6,
    ConvErrTooSlow = 7,
    ConvErrPitchBend = 9, // %s = the channel text
    ConvErrWriteFile = 13,
    ConvErrUnsupportedType = 17, // %s = the instrument path
    ConvErrReplacesInput = 21,   // %s = "<module path> is <MIDI path>"
};

} // namespace korven
