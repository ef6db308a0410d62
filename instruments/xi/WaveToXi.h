// The WAVE-to-XI conversion that the Patches page and the command line run:
// read the WAVE with the chosen processing, write an XI beside it, and report
// failures and the conversion's figures to the front end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "instruments/formats/WaveReader.h"
#include "instruments/formats/XiFormat.h"

namespace korven {

// What the "Conversion Info" dialog shows about a finished conversion.
struct SampleConvFigures {
    uint32_t cutStart = 0;
    uint32_t cutEnd = 0;
    uint64_t cutTotal = 0;
    double volumeScalePercent = 100.0;
    std::string startText;  // "Start\t: %ld"
    std::string endText;    // "End\t: %ld"
    std::string totalText;  // "Total\t: %ld"
    std::string scaleText;  // "%.1f%%"
};
SampleConvFigures sampleConvFigures(const WaveInfo& info);

// How the conversion reports: an error message with its dialog title
// ("WAVE Error", "XI Error"; both dialogs offer Help), and the figures,
// given only when some processing option was on.
struct WaveToXiReport {
    std::function<void(const std::string& text, const std::string& title)> message;
    std::function<void(const SampleConvFigures& figures)> figures;
};

// The XI path for a WAVE: the WAVE path without its extension (a "." among
// its last four characters, after the last directory separator), plus ".xi".
std::string xiPathForWave(const std::string& wavePath);

// Converts wavePath into the XI xiPathForWave(wavePath), whose one sample
// plays at its recorded pitch at note key. Returns 1 or 0; every failure is
// reported through report.message before returning. A WAVE that is itself
// that XI path (a WAVE named k.xi, or a link to it) is refused, untouched.
int ConvertWaveToXi(const std::string& wavePath, const WaveReadOptions& options, int16_t key,
                    const WaveToXiReport& report);

} // namespace korven
