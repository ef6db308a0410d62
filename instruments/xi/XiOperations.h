// Operations that create and change XI instrument files.
//
// Every operation returns 1 (or another non-zero value) on success and 0 on
// failure, after setting LastError and LastErrorName (FileErrorText.h). A
// failing operation leaves the user's XI exactly as it was: new content is
// written to a "QZT" temporary file beside the XI and renamed over it only
// when it is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "XiHeaders.h"
#include "XiReplace.h"
#include "instruments/formats/XiFormat.h"

namespace korven {

// Writes a new XI at xiPath (replacing any file there). With key >= 0 it
// holds one sample from the WAVE that info describes, playing at its pitch
// at note key (0..95); with key < 0 one empty sample header and no data, and
// wavePath only gives the instrument name.
// Codes: 1 (the file can't be created or written), 2 (WAVE can't be opened),
// 11 (the WAVE holds less data than info says).
int CreateXiFromWave(const std::string& xiPath, const std::string& wavePath, const WaveInfo& info, int16_t key);

// Puts the WAVE sample into sample slot (1..15) of the XI and maps note
// (0..95) to it. A slot beyond the sample count adds empty samples up to it;
// a slot that already holds a sample has it replaced.
// Codes: 2, 3, 5, 10 (slot or note out of range), 11, 12, 1, 13.
int AddSampleToXi(const std::string& xiPath, int16_t slot, const std::string& wavePath, const WaveInfo& info,
                  int16_t note);

// Empties sample slot (zero header, no data) and maps every note that played
// it to sample 0. The sample count is kept.
// Codes: 2, 3, 5, 11, 12, 1, 13.
int ClearXiSample(const std::string& xiPath, int16_t slot);

// Update of the fields that change no length: reads the XI, replaces its
// instrument name and note map and rewrites the tracker name; the sample
// headers follow one by one, and EndXiUpdate writes the XI back by the safe
// replace, so a failing write leaves it exactly as it was.
// Returns the sample count, or 0 on failure (codes 2, 3, 11).
// Only one update is open per thread; beginning another ends the first.
uint16_t BeginXiUpdate(const std::string& xiPath, std::string_view name, const uint8_t (&noteMap)[kXiNoteCount]);
// Sets the next 40-byte sample header. Code 11 when the XI holds no room for
// it (the update is then dropped), 10 when every header of the XI was set already.
int WriteXiSampleHeader(const SampleHeader& header);
// Writes the updated XI and ends the update. Returns 0 with code 11 when it
// could not be written (the XI is then unchanged); 1 otherwise (also when
// nothing was open).
int EndXiUpdate();

} // namespace korven
