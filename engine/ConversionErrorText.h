// Codes of LastError set by the conversion and the module writer, and their texts.
#pragma once

#include <cstdint>

namespace korven {

enum ConversionErrorCode : int16_t {
    ConvErrCreateFile = 1,        // the module file can't be created
    ConvErrOpenInstrument = 2,    // %s = the instrument or drum kit path
    ConvErrNotXi = 3,             // %s = the drum kit path
    ConvErrTooManyPatterns = 4,
    ConvErrMemory = 5,
    ConvErrTooFast = 6,
    ConvErrTooSlow = 7,
    ConvErrPitchBend = 9,         // %s = the channel text
    ConvErrWriteFile = 13,
    ConvErrUnsupportedType = 17,  // %s = the instrument path
    ConvErrReplacesInput = 21,    // %s = "<module path> is <MIDI path>"
};

// The text of the current LastError (with LastErrorName where the message
// shows it), in a buffer valid until the next call on this thread. A module
// that could not be created or written gets a second line with its path and
// the system's reason.
const char* ConversionErrorText();

} // namespace korven
