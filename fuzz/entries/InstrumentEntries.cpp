// The four instrument readers through the access layer, as the module writer
// and the instrument browser use them: detection, names, headers and every
// sample's data read to its end.
#include <algorithm>
#include <cstring>
#include <limits>

#include "ScratchFiles.h"
#include "fuzz/FuzzEntries.h"
#include "instruments/access/InstrumentFile.h"

namespace korven::fuzz {

namespace {

// Headers and names are asked of at most this many samples; data is read of
// the first kDataSamples (a module instrument holds 16, a drum kit too).
constexpr int kHeaderSamples = 1024;
constexpr int kDataSamples = 32;

void checkName(const char* buffer, size_t width) {
    if (std::memchr(buffer, '\0', width + 1) == nullptr) broken("a name that is not terminated");
}

// Reads the sample's data in pieces of `piece` samples (the last one
// shorter); the sum of the changes, which is the last value.
uint32_t readSampleData(int index, const SampleHeader& header, uint16_t flags, int piece) {
    if (!SeekSampleData(index)) return 0;
    const bool sixteenBit = (flags & Sample16Bit) != 0;
    uint64_t left = header.length.get() >> (sixteenBit ? 1 : 0);
    uint32_t sum = 0;
    while (left > 0) {
        const int count = int(std::min<uint64_t>(left, uint64_t(piece)));
        sum += uint32_t(sixteenBit ? ReadSamples16(count, flags) : ReadSamples8(count, flags));
        left -= uint64_t(count);
    }
    return sum;
}

void readOpenInstrument() {
    char name[23] = {}; // the call fills 22 bytes; the 23rd is the terminator the check relies on
    (void)InstrumentFormatName();
    (void)GetInstrumentName(name, 22);
    checkName(name, 22);
    InstrumentHeader instrument;
    (void)GetInstrumentHeader(instrument);
    const int count = GetSampleCount();
    if (count < 0) broken("a negative sample count");
    // The first sample in one call, as a caller that wants only the last value
    // would; the others one at a time and in pieces.
    static constexpr int kPieces[] = {std::numeric_limits<int>::max(), 1, 7, 4096};
    for (int i = 0; i < std::min(count, kHeaderSamples); ++i) {
        (void)GetSampleName(name, 22, i);
        checkName(name, 22);
        SampleHeader header;
        const int result = GetSampleHeader(header, i);
        if (result == 0 || i >= kDataSamples) continue;
        const uint16_t flags = ReaderFlagsOf(result, header);
        const uint32_t last = readSampleData(i, header, flags, kPieces[i % 4]);
        // Read in one call or value by value, the sample ends on the same value.
        if (i == 0 && uint16_t(readSampleData(i, header, flags, 1)) != uint16_t(last))
            broken("the last value depends on how the sample is read");
    }
    // Past the last sample: every query fails cleanly.
    SampleHeader past;
    (void)GetSampleHeader(past, count);
    (void)SeekSampleData(count);
}

void fuzzInstrument(int format, const char* fileName, const uint8_t* data, size_t size) {
    const std::string path = writeScratch(fileName, data, size);
    if (!OpenInstrumentFile(path)) broken("an instrument file that exists can't be opened");
    const int found = DetectInstrumentFormat();
    if (found == format) readOpenInstrument();
    CloseInstrumentFile();
    if ((IsInstrumentFile(path) != 0) != (found != 0)) broken("IsInstrumentFile disagrees with detection");
    if ((IsXiFile(path) != 0) != (found == 1)) broken("IsXiFile disagrees with detection");
    // Queries with nothing open are harmless.
    char name[23] = {}; // the call fills 22 bytes; the 23rd is the terminator the check relies on
    (void)GetInstrumentName(name, 22);
    (void)GetSampleCount();
    (void)ReadSamples16(10, 0);
}

} // namespace

void fuzzInstrumentXi(const uint8_t* data, size_t size) { fuzzInstrument(1, "fuzz.xi", data, size); }
void fuzzInstrumentPat(const uint8_t* data, size_t size) { fuzzInstrument(2, "fuzz.pat", data, size); }
void fuzzInstrumentSmp(const uint8_t* data, size_t size) { fuzzInstrument(3, "fuzz.smp", data, size); }
void fuzzInstrumentIst(const uint8_t* data, size_t size) { fuzzInstrument(4, "fuzz.ist", data, size); }

} // namespace korven::fuzz
