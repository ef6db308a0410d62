// Compiled with the include roots of the instruments library: the instrument
// sets lie above it, so this include must not be found.
#include "sets/SoundFontImport.h"
