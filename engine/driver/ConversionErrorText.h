// The texts of the conversion's and the module writer's LastError codes.
#pragma once

#include "engine/module/ConversionErrorCodes.h"

namespace korven {

// The text of the current LastError (with LastErrorName where the message
// shows it), in a buffer valid until the next call on this thread. A module
// that could not be created or written gets a second line with its path and
// the system's reason.
const char* ConversionErrorText();

} // namespace korven
