// Compiled with the include roots of the whole engine: the GUI lies above
// it, so this include must not be found.
#include "ui/common/Gauge.h"
