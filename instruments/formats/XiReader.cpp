// XI reader: the file is already an XM instrument, so headers are copied and
// sample data are the stored deltas.
#include <algorithm>
#include <cstring>
#include <vector>

#include "InstrumentFormat.h"

namespace korven {

namespace {

constexpr int64_t kXiHeaderSize = int64_t(sizeof(XiFileHeader));
constexpr int64_t kXiSampleHeaderSize = int64_t(sizeof(SampleHeader));

// The one header check shared by detection and every query: all 298 bytes
// present and the magic text in place.
bool readXiHeader(InstrumentReader& r, XiFileHeader& header) {
    return r.readRecordAt(0, header) && hasXiMagic(header.magic);
}

bool readXiSampleHeader(InstrumentReader& r, int index, SampleHeader& sample) {
    return r.readRecordAt(kXiHeaderSize + kXiSampleHeaderSize * index, sample);
}

bool validIndex(const XiFileHeader& header, int index) {
    return index >= 0 && index < header.sampleCount.get();
}

// File offset of sample `index`'s data: after all sample headers and the
// data of the samples before it. The offsets found are kept in the reader,
// so that asking for every sample in turn reads each header once.
bool xiSampleDataOffset(InstrumentReader& r, const XiFileHeader& header, int index, int64_t& offset) {
    std::vector<int64_t>& offsets = r.sampleOffsets;
    if (offsets.empty()) offsets.push_back(kXiHeaderSize + kXiSampleHeaderSize * header.sampleCount.get());
    while (offsets.size() <= size_t(index)) {
        SampleHeader earlier;
        if (!readXiSampleHeader(r, int(offsets.size() - 1), earlier)) return false;
        offsets.push_back(offsets.back() + earlier.length.get());
    }
    offset = offsets[size_t(index)];
    return true;
}

int xiDetect(InstrumentReader& r) {
    XiFileHeader header;
    return readXiHeader(r, header) ? 1 : 0;
}

int xiInstrumentName(InstrumentReader& r, char* buffer, int maxLength) {
    XiFileHeader header;
    if (!readXiHeader(r, header)) return 0;
    copyNameBytes(buffer, maxLength, header.name, int(sizeof header.name));
    return 1;
}

int xiSampleCount(InstrumentReader& r) {
    XiFileHeader header;
    return readXiHeader(r, header) ? header.sampleCount.get() : 0;
}

int xiSampleName(InstrumentReader& r, char* buffer, int maxLength, int index) {
    XiFileHeader header;
    SampleHeader sample;
    if (!readXiHeader(r, header) || !validIndex(header, index) || !readXiSampleHeader(r, index, sample))
        return 0;
    copyNameBytes(buffer, maxLength, sample.name, int(sizeof sample.name));
    return 1;
}

int xiInstrumentHeader(InstrumentReader& r, InstrumentHeader& record) {
    XiFileHeader header;
    if (!readXiHeader(r, header)) return 0;
    copyName(record.name, header.name);
    record.sampleCount = header.sampleCount;
    record.body = header.body;
    return 1;
}

// The stored header, its name kept as every reader keeps names. A sample
// whose data would run past the end of the file is refused, so that no
// caller reads a length the file lacks.
int xiSampleHeader(InstrumentReader& r, SampleHeader& record, int index) {
    XiFileHeader header;
    int64_t dataOffset = 0;
    if (!readXiHeader(r, header) || !validIndex(header, index) || !readXiSampleHeader(r, index, record) ||
        !xiSampleDataOffset(r, header, index, dataOffset) || !r.holds(dataOffset, record.length.get()))
        return 0;
    char stored[sizeof record.name];
    std::memcpy(stored, record.name, sizeof stored);
    copyName(record.name, stored);
    return 1;
}

int xiSeekSample(InstrumentReader& r, int index) {
    XiFileHeader header;
    int64_t dataOffset = 0;
    if (!readXiHeader(r, header) || !validIndex(header, index) || !xiSampleDataOffset(r, header, index, dataOffset))
        return 0;
    return r.startSampleData(dataOffset) ? 1 : 0;
}

int32_t xiRead8(InstrumentReader& r, int count, uint16_t) {
    return sumOfDeltas(count, [&r] { return int32_t(int8_t(r.nextByte())); });
}

[[gnu::noinline]] int32_t xiRead16Loop(InstrumentReader& r, int count) {
    return sumOfDeltas(count, [&r] { return int32_t(int16_t(r.nextLe16())); });
}

int32_t xiRead16(InstrumentReader& r, int count, uint16_t) {
    uint16_t word = 0;
    if (takeSingleLe16(r, count, word)) return int16_t(word);
    return xiRead16Loop(r, count);
}

// The deltas themselves are the changes: whole runs are decoded straight
// from the buffer, a value split across a refill one at a time.
void xiReadChanges16(InstrumentReader& r, int32_t* changes, int n, uint16_t) {
    while (n > 0) {
        if (r.buffer.empty()) r.buffer.fillFrom(r.file);
        int got = r.buffer.takeSignedLe16Run(changes, n);
        if (got == 0) {
            changes[0] = int16_t(r.nextLe16());
            got = 1;
        }
        changes += got;
        n -= got;
    }
}

} // namespace

const InstrumentFormat kXiFormat = {
    "FastTracker 2 XI", xiDetect,     xiInstrumentName, xiSampleCount, xiSampleName,
    xiInstrumentHeader, xiSampleHeader, xiSeekSample,   xiRead8,       xiRead16,
    xiReadChanges16,
};

} // namespace korven
