// Changes to the header of an XI file just written by the XI operations:
// the volume envelope, fadeout and vibrato (which no operation sets), and a
// whole note map (through the in-place header update).
#pragma once

#include <cstdint>
#include <string>

#include "EnvelopeShape.h"

namespace korven::gm {

// Writes the envelope, fadeout and vibrato into the header at the start of
// the file; the samples are not touched. False when the file can't be read
// or written, or is not an XI.
bool applyEnvelope(const std::string& xiPath, const EnvelopeShape& envelope);

// Replaces the note map, keeping the instrument name. False with LastError
// set when the update fails.
bool replaceNoteMap(const std::string& xiPath, const uint8_t (&noteMap)[96]);

} // namespace korven::gm
