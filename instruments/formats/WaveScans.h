// The scans of a WAVE's data chunk: start trigger, end trigger and peak.
// Each shows a progress and pumps messages every 512 samples.
#pragma once

#include <cstdint>

#include "XiFormat.h"
#include "platform/BinaryFile.h"

namespace korven {

struct TriggerThresholds {
    int32_t high = 0; // a sample at or above triggers
    int32_t low = 0;  // a sample at or below triggers
};
TriggerThresholds triggerThresholds(int16_t level, bool is16Bit);

// Moves dataOffset to the first sample that reaches the start level (the
// data start when none does); cutStart counts the bytes passed over and
// dataLength runs to chunkEnd.
void applyStartTrigger(BinaryFile& wave, WaveInfo& info, int16_t level, uint64_t chunkEnd);
// Drops the samples after the last one that reaches the end level; cutEnd
// counts their bytes. The triggering sample stays.
void applyEndTrigger(BinaryFile& wave, WaveInfo& info, int16_t level);
// Sets volumeScale so that the largest absolute value of the used data
// reaches full scale; silent data keep the scale 1.0.
void applyPeakScale(BinaryFile& wave, WaveInfo& info);

} // namespace korven
