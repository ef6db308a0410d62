/*
 * Works out which samples a module will hold and how they are numbered, without building it. The
 * code list fixes the instrument order. For each instrument the file is opened, the samples to
 * keep are chosen, and their headers and names are read while it stays open. Numbering repeats
 * that listing instrument by instrument and sums the counts.
 */
#include "WrittenSamples.h"

#include <algorithm>
#include <cstring>

#include "ModuleInstrumentName.h"
#include "XmWriter.h"
#include "instruments/access/InstrumentFile.h"

namespace korven {
namespace {

// Stops at the first zero byte or after kShownNameLength bytes, so a name that fills the buffer
// needs no terminator.
std::string nameFrom(const char* buffer) { return std::string(buffer, strnlen(buffer, size_t(kShownNameLength))); }

WrittenSample readSample(int index) {
    SampleHeader header{};
    // Cuts 16-bit data to whole samples: a stated length of 7 bytes is shown as 6.
    ReadModuleSampleHeader(header, index); // as the writer reads it
    char name[kShownNameLength + 1] = {};
    GetSampleName(name, kShownNameLength, index);
    return WrittenSample{index, nameFrom(name), header.length.get(), (header.type & Sample16Bit) != 0};
}

} // namespace

std::vector<uint8_t> ModuleInstrumentCodes(const ConversionStats& stats) {
    std::vector<uint8_t> codes;
    const int count = std::min<int>(stats.instruments, kMaxXmInstruments);
    // Codes start at entry 1, and a zero ends the list even before count: 5, 9, 0, 7 gives 5 and
    // 9.
    for (int n = 1; n <= count && stats.instrumentCode[n] != 0; ++n) codes.push_back(stats.instrumentCode[n]);
    return codes;
}

std::optional<std::vector<WrittenSample>> ReadWrittenSamples(const Settings& settings, const ConversionStats& stats,
                                                             uint8_t code) {
    if (!OpenModuleInstrument(settings, code)) return std::nullopt;
    const InstrumentFileGuard file;
    std::vector<WrittenSample> samples;
    const int count = std::min(GetSampleCount(), kDrumKitSamples);
    // Decided for all samples together, because pruning depends on the note map over the whole
    // set.
    const std::vector<bool> written = moduleWrittenSamples(settings, stats, code, count);
    for (int i = 0; i < count; ++i) {
        if (written[size_t(i)]) samples.push_back(readSample(i));
    }
    return samples;
}

std::optional<std::string> ReadInstrumentName(const Settings& settings, uint8_t code) {
    if (!OpenModuleInstrument(settings, code)) return std::nullopt;
    const InstrumentFileGuard file;
    char name[kShownNameLength + 1] = {};
    if (!GetInstrumentName(name, kShownNameLength)) return std::nullopt;
    return moduleInstrumentName(settings, code, nameFrom(name));
}

std::vector<uint16_t> FirstSampleNumbers(const Settings& settings, const ConversionStats& stats) {
    std::vector<uint16_t> first;
    uint16_t total = 0;
    for (uint8_t code : ModuleInstrumentCodes(stats)) {
        first.push_back(total);
        const auto samples = ReadWrittenSamples(settings, stats, code);
        if (!samples) break;
        // Written counts of 3, 0 and 5 give first numbers 0, 3 and 3: an instrument without
        // written samples shares its number with the next.
        total = uint16_t(total + samples->size());
    }
    return first;
}

} // namespace korven
