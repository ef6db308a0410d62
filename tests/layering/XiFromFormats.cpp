// Compiled with the include roots of the format readers: the XI operations
// lie above them, so this include must not be found.
#include "instruments/xi/XiOperations.h"
