// Compiled with the include roots of the instruments library: the settings
// are a layer of their own beside it, so this include must not be found.
#include "settings/Settings.h"
