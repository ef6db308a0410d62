// Compiled with the include roots of the instrument sets: the instruments'
// parts, the settings and the platform below them are found.
#include "instruments/access/InstrumentFile.h"
#include "instruments/formats/XiFormat.h"
#include "instruments/samples/SampleBuffer.h"
#include "instruments/xi/XiOperations.h"
#include "platform/BinaryFile.h"
#include "sets/SoundFontImport.h"
#include "settings/Settings.h"
