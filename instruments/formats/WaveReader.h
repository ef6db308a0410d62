// The RIFF WAVE reader: recognises WAVE files and describes the sample data
// of a mono PCM WAVE in a WaveInfo, optionally trimming a quiet lead-in and
// tail (trigger levels), measuring the peak for volume maximisation and
// taking a loop from the file's cue points.
#pragma once

#include <cstdint>
#include <string>

#include "XiFormat.h"

namespace korven {

struct WaveReadOptions {
    int16_t startLevel = 0;  // percent of full scale that ends the lead-in, 0 = off
    int16_t endLevel = 0;    // percent of full scale that ends the tail, 0 = off
    bool maximize = false;   // scale the samples so that the peak reaches full scale
    bool useLoop = false;    // loop between the first and last cue point
};

// True when the file opens and holds "RIFF" at 0 and "WAVE" at 8.
bool IsWaveFile(const std::string& path);

// Fills info from the WAVE file. Returns 1, or 0 with LastError set:
// 2 (can't open) and 11 (a chunk runs past the end of the file), both naming
// the file, 15 (not a RIFF WAVE), 14 (not 8- or 16-bit PCM, or no format),
// 16 (not mono). The checks come in that order, chunk by chunk.
int ReadWaveInfo(const std::string& path, WaveInfo& info, const WaveReadOptions& options);
inline int ReadWaveInfo(const std::string& path, WaveInfo& info, int16_t startLevel, int16_t endLevel, bool maximize,
                        bool useLoop) {
    return ReadWaveInfo(path, info, WaveReadOptions{startLevel, endLevel, maximize, useLoop});
}

} // namespace korven
