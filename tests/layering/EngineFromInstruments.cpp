// Compiled with the include roots of the instruments library: the engine
// lies above it, so this include must not be found.
#include "engine/module/XmWriter.h"
