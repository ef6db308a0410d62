// The instrument check that ends the full pass: it opens every instrument
// file of the conversion, counts the samples that will be written and makes
// one option word for each.
#include "XmWriter.h"

#include "ConversionErrorCodes.h"
#include "instruments/access/InstrumentFile.h"
#include "platform/ErrorState.h"
#include "platform/Progress.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdlib>
#include <vector>

namespace korven {

// On success the file stays open for the caller, and the callers here make an InstrumentFileGuard
// right after it. On failure the last error is set and the file is not left open.
int OpenModuleInstrument(const Settings& settings, uint8_t code) {
    const std::string path = instrumentPath(settings, code);
    if (!OpenInstrumentFile(path)) {
        setLastError(ConvErrOpenInstrument, path);
        return 0;
    }
    const int format = DetectInstrumentFormat();
    if (format == 0 || (isDrumKitCode(code) && format != 1)) {
        CloseInstrumentFile();
        setLastError(ConvErrUnsupportedType, path);
        return 0;
    }
    return 1;
}

int ReadModuleSampleHeader(SampleHeader& header, int sample) {
    const int result = GetSampleHeader(header, sample);
    // After a failed read the caller gets an empty header, not a partly filled one, and still sees
    // the result 0.
    if (result == 0) header = SampleHeader{};
    wholeSamplesOnly(header);
    return result;
}

bool droppedDrumSample(const Settings& settings, const ConversionStats& stats, uint8_t code, int sample) {
    if (!isDrumKitCode(code)) return false;
    if (sample == 0) return true;
    const int kit = code - kDrumKitCodeBase;
    if (kit >= kDrumKits || sample >= kDrumKitSamples) return true; // no such kit or sample: nothing to write
    // kit and sample index the use counts here, so the range test must come first.
    return (settings.Optimization & OptRemoveUnusedDrumSamples) && stats.drumSampleUse[kit][sample] == 0;
}

namespace {

bool playsWrittenSample(uint8_t sample, const std::vector<bool>& written) {
    return sample < written.size() && written[sample];
}

// The written sample whose number lies nearest to `sample` (the lower of two
// as near); `sample` itself when none is written.
uint8_t nearestWrittenNumber(uint8_t sample, const std::vector<bool>& written) {
    // The strict comparison keeps the first of two equally near samples: with 2 and 6 written,
    // sample 4 gets 2.
    int best = -1;
    for (int s = 0; s < int(written.size()); ++s)
        if (written[size_t(s)] && (best < 0 || std::abs(s - sample) < std::abs(best - sample))) best = s;
    return best < 0 ? sample : uint8_t(best);
}

} // namespace

int ModuleNoteMap(uint8_t (&noteMap)[96], const std::vector<bool>& written, bool drumKit) {
    if (drumKit) {
        for (uint8_t& sample : noteMap)
            if (sample >= written.size()) sample = 0;
        return 0;
    }
    // Without a written sample every note is silent, and no note may name a
    // sample past the count either: those play sample 0, and none counts as
    // playing another sample.
    if (std::find(written.begin(), written.end(), true) == written.end()) {
        for (uint8_t& sample : noteMap)
            if (sample >= written.size()) sample = 0;
        return 0;
    }
    const auto original = std::to_array(noteMap);
    int changed = 0;
    for (int n = 0; n < 96; ++n) {
        if (playsWrittenSample(original[size_t(n)], written)) continue;
        int from = -1;
        for (int d = 1; d < 96 && from < 0; ++d) {
            if (n - d >= 0 && playsWrittenSample(original[size_t(n - d)], written)) from = n - d;
            else if (n + d < 96 && playsWrittenSample(original[size_t(n + d)], written)) from = n + d;
        }
        const uint8_t sample = from >= 0 ? original[size_t(from)] : nearestWrittenNumber(original[size_t(n)], written);
        if (sample == noteMap[n]) continue;
        noteMap[n] = sample;
        ++changed;
    }
    return changed;
}

// The octaves by which the cells play the instrument of this code low
// (FitRange): the writer moves its note map up by as many.
int octaveShiftOf(const ConversionStats& stats, uint8_t code) {
    for (int n = 1; n <= stats.instrumentCodeCount(); ++n)
        if (stats.instrumentCode[n] == code) return stats.octaveShift[n];
    return 0;
}

void pruneUnplayedSamples(const Settings& settings, const ConversionStats& stats, uint8_t code,
                          const uint8_t (&noteMap)[96], std::vector<bool>& written) {
    if (!settings.PruneSamples || isDrumKitCode(code)) return;
    std::vector<bool> reached(written.size());
    const std::bitset<96>& played = stats.playedNotes[code];
    // A cell's note n plays the sample of the note it stands for, n plus the
    // instrument's octave shift (the note map as the writer moves it).
    const size_t shift = size_t(12 * std::max(octaveShiftOf(stats, code), 0));
    for (size_t n = 0; n < 96; ++n) {
        const uint8_t sample = noteMap[std::min<size_t>(n + shift, 95)];
        if (played[n] && sample < reached.size()) reached[sample] = true;
    }
    for (size_t s = 0; s < written.size(); ++s) written[s] = written[s] && reached[s];
}

std::vector<bool> moduleWrittenSamples(const Settings& settings, const ConversionStats& stats, uint8_t code,
                                       int count) {
    std::vector<bool> written(static_cast<size_t>(std::max(count, 0)));
    for (int s = 0; s < count; ++s) {
        SampleHeader header{};
        ReadModuleSampleHeader(header, s);
        written[size_t(s)] = writesSampleData(settings, stats, code, s, header);
    }
    if (settings.PruneSamples && !isDrumKitCode(code)) {
        InstrumentHeader instrument{};
        GetInstrumentHeader(instrument);
        ModuleNoteMap(instrument.body.noteMap, written, false);
        pruneUnplayedSamples(settings, stats, code, instrument.body.noteMap, written);
    }
    return written;
}

std::string instrumentPath(const Settings& settings, uint8_t code) {
    if (isDrumKitCode(code)) return settings.DrumInst[code - kDrumKitCodeBase];
    return settings.ProgramInst[code - 1];
}

int CheckModuleInstruments(const Settings& settings, ConversionStats& stats) {
    const int instruments = stats.instrumentCodeCount();
    ProgInt progress(int16_t(instruments), "Checking Instruments");
    int total = 0;
    uint64_t dataBytes = 0;
    stats.instrumentRemarks.clear();
    for (int n = 1; n <= instruments; ++n) {
        PumpMessage();
        const uint8_t code = stats.instrumentCode[n];
        if (!OpenModuleInstrument(settings, code)) return 0;
        const InstrumentFileGuard file;
        const int count = std::min(GetSampleCount(), kDrumKitSamples);
        total += count;
        InstrumentRemark remark{code, 0, 0};
        std::vector<bool> written(static_cast<size_t>(count));
        std::vector<uint32_t> lengths(static_cast<size_t>(count));
        for (int s = 0; s < count; ++s) {
            SampleHeader header{};
            if (ReadModuleSampleHeader(header, s) == 0) ++remark.unreadableSamples;
            written[size_t(s)] = writesSampleData(settings, stats, code, s, header);
            lengths[size_t(s)] = header.length.get();
        }
        InstrumentHeader instrument{};
        GetInstrumentHeader(instrument);
        remark.remappedNotes = uint16_t(ModuleNoteMap(instrument.body.noteMap, written, isDrumKitCode(code)));
        // Notes the song never plays are no fault of the instrument: pruned
        // samples leave the remark as it was.
        pruneUnplayedSamples(settings, stats, code, instrument.body.noteMap, written);
        for (int s = 0; s < count; ++s) {
            if (written[size_t(s)]) dataBytes += lengths[size_t(s)];
            else --total;
        }
        if (remark.remappedNotes != 0 || remark.unreadableSamples != 0) stats.instrumentRemarks.push_back(remark);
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

} // namespace korven
