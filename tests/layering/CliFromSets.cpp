// Compiled with the include roots of the instrument sets: the front ends lie
// above them, so this include must not be found.
#include "cli/CliOptions.h"
