/*
 * Turns a WAVE into an XI beside it. The target path is derived and compared with the source
 * before anything is written; then the WAVE is read into a WaveInfo, the XI is written from it,
 * and the figures go out last. A failing step sends a message, if a handler is set, and ends the
 * conversion with 0.
 */
#include "WaveToXi.h"

#include <cstdio>

#include "XiOperations.h"
#include "instruments/formats/FileErrorText.h"
#include "platform/FileIdentity.h"

namespace korven {

namespace {

template <typename... Args>
std::string formatted(const char* format, Args... args) {
    // snprintf cuts longer text to 63 characters and still terminates it.
    char text[64];
    std::snprintf(text, sizeof(text), format, args...);
    return text;
}

void sendMessage(const WaveToXiReport& report, const char* title) {
    if (report.message) report.message(FileErrorText(), title);
}

} // namespace

SampleConvFigures sampleConvFigures(const WaveInfo& info) {
    SampleConvFigures figures;
    figures.cutStart = info.cutStart;
    figures.cutEnd = info.cutEnd;
    // Widening before the addition keeps two large cuts from wrapping at 32 bits.
    figures.cutTotal = uint64_t(info.cutStart) + info.cutEnd;
    figures.volumeScalePercent = info.volumeScale * 100.0;
    figures.startText = formatted("Start\t: %ld", long(figures.cutStart));
    figures.endText = formatted("End\t: %ld", long(figures.cutEnd));
    figures.totalText = formatted("Total\t: %ld", long(figures.cutTotal));
    figures.scaleText = formatted("%.1f%%", figures.volumeScalePercent);
    return figures;
}

std::string xiPathForWave(const std::string& wavePath) {
    const size_t dot = wavePath.rfind('.');
    const size_t separator = wavePath.find_last_of("/\\");
    // "a.wav" passes, as 1 + 4 >= 5, and gives "a.xi"; "a.flac" fails and gives "a.flac.xi". The
    // separator test keeps the dot of a directory, as in "x.d/k", from being taken for an
    // extension.
    const bool hasExtension = dot != std::string::npos && dot + 4 >= wavePath.size() &&
                              (separator == std::string::npos || dot > separator);
    return (hasExtension ? wavePath.substr(0, dot) : wavePath) + ".xi";
}

int ConvertWaveToXi(const std::string& wavePath, const WaveReadOptions& options, int16_t key,
                    const WaveToXiReport& report) {
    // A WAVE whose name already ends in .xi would be replaced by its own
    // conversion, and the XI would be written from the file it replaces.
    const std::string xiPath = xiPathForWave(wavePath);
    if (sameFile(xiPath, wavePath)) {
        if (report.message)
            report.message("The XI file - " + xiPath + " - would replace the WAVE file itself", "XI Error");
        return 0;
    }
    WaveInfo info;
    if (!ReadWaveInfo(wavePath, info, options)) {
        sendMessage(report, "WAVE Error");
        return 0;
    }
    // A negative key still succeeds, but writes an empty sample header and no data.
    if (!CreateXiFromWave(xiPath, wavePath, info, key)) {
        sendMessage(report, "XI Error");
        return 0;
    }
    const bool processed = options.startLevel != 0 || options.endLevel != 0 || options.maximize;
    if (processed && report.figures) report.figures(sampleConvFigures(info));
    return 1;
}

} // namespace korven
