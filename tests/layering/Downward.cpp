// Compiled with the include roots of the conversion pass: the layers and
// stages below it are found, in the spelling every source uses.
#include "engine/convert/ConvXM.h"
#include "engine/midi/MidiFile.h"
#include "engine/module/XmWriter.h"
#include "instruments/formats/XiFormat.h"
#include "platform/BinaryFile.h"
#include "settings/Settings.h"
