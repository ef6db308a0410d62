// Compiled with the include roots of the MIDI reader: the conversion pass is
// a later stage of the engine, so this include must not be found.
#include "engine/convert/ConvXM.h"
