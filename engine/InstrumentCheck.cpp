// The instrument check that ends the full pass: it opens every instrument
// file of the conversion, counts the samples that will be written and makes
// one option word for each.
#include "ConvXM.h"
#include "ConversionErrorText.h"
#include "XmWriter.h"
#include "instruments/InstrumentFile.h"
#include "platform/ErrorState.h"
#include "platform/Progress.h"

#include <algorithm>

namespace korven {

// On success the file stays open for the sample reads that follow, and the caller must close it.
// On 0 the caller has nothing to close, and LastError carries the path.
int OpenModuleInstrument(const Settings& settings, uint8_t code) {
    const std::string path = instrumentPath(settings, code);
    if (!OpenInstrumentFile(path)) {
        setLastError(ConvErrOpenInstrument, path);
        return 0;
    }
    const int format = DetectInstrumentFormat();
    // A drum kit must be of format 1, while a program takes any format but 0.
    if (format == 0 || (isDrumKitCode(code) && format != 1)) {
        CloseInstrumentFile();
        setLastError(ConvErrUnsupportedType, path);
        return 0;
    }
    return 1;
}

int ReadModuleSampleHeader(SampleHeader& header, int sample) {
    const int result = GetSampleHeader(header, sample);
    // A failed read becomes an all-zero header, so a caller that ignores the result, as the check
    // below does, still works on defined values.
    if (result == 0) header = SampleHeader{};
    wholeSamplesOnly(header);
    return result;
}

bool droppedDrumSample(const Settings& settings, const ConversionStats& stats, uint8_t code, int sample) {
    if (!isDrumKitCode(code)) return false;
    if (sample == 0) return true;
    const int kit = code - kDrumKitCodeBase;
    // This range test has to come before the use table is read, or the indexes could lie outside
    // it.
    if (kit >= kDrumKits || sample >= kDrumKitSamples) return true; // no such kit or sample: nothing to write
    return (settings.Optimization & OptRemoveUnusedDrumSamples) && stats.drumSampleUse[kit][sample] == 0;
}

std::string instrumentPath(const Settings& settings, uint8_t code) {
    if (isDrumKitCode(code)) return settings.DrumInst[code - kDrumKitCodeBase];
    // Program codes start at 1, so code 1 reads entry 0; a code of 0 must not get here.
    return settings.ProgramInst[code - 1];
}

// The totals reach stats only after every file has been opened and counted. The first file that
// fails returns 0 and leaves them as they were.
int CheckModuleInstruments(const Settings& settings, ConversionStats& stats) {
    const int instruments = stats.instrumentCodeCount();
    ProgInt progress(int16_t(instruments), "Checking Instruments");
    int total = 0;
    uint64_t dataBytes = 0;
    for (int n = 1; n <= instruments; ++n) {
        PumpMessage();
        const uint8_t code = stats.instrumentCode[n];
        if (!OpenModuleInstrument(settings, code)) return 0;
        const int count = std::min(GetSampleCount(), kDrumKitSamples);
        total += count;
        for (int s = 0; s < count; ++s) {
            SampleHeader header{};
            ReadModuleSampleHeader(header, s);
            // The whole count was added above, so a sample left out is taken off again: 5 samples
            // with 2 left out add 3.
            if (writesSampleData(settings, stats, code, s, header))
                dataBytes += header.length.get();
            else
                --total;
        }
        CloseInstrumentFile();
        progress.Step();
    }
    stats.samples = uint16_t(total);
    stats.sampleDataBytes = dataBytes;
    uint16_t word = uint16_t(settings.Resample);
    if (settings.Optimization & OptResample) word |= kOptionResample;
    if (settings.Optimization & OptConvert16To8) word |= kOptionTo8Bit;
    stats.sampleOptions.assign(size_t(total), word);
    return 1;
}

int ConvXM::CheckInstruments() { return CheckModuleInstruments(settings_, stats_); }

} // namespace korven
