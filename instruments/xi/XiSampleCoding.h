// Turning WAVE sample data into XI sample data: each value is scaled by the
// volume scale, truncated toward zero, and stored as the difference from the
// previous scaled value (8-bit: one byte, 16-bit: low byte first).
#pragma once

#include <cstdint>
#include <string>

#include "instruments/formats/XiFormat.h"
#include "platform/BinaryFile.h"

namespace korven {

// The scaled value of one sample, truncated toward zero (and held within
// 32 bits, whatever the scale).
int32_t scaleSampleValue(int32_t value, double volumeScale);

// Writes the used WAVE data that info describes to out, delta-coded, under a
// "Adding Sample to XI" progress. Returns 0, or the failure's code with
// LastErrorName set: 2 (WAVE can't be opened), 11 (it ends before the data
// do), 1 (a write to out failed).
int16_t writeWaveAsXiSample(BinaryFile& out, const std::string& wavePath, const WaveInfo& info);

} // namespace korven
