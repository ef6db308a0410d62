/*
 * Checks the file's magic and version, walks the chunk list once to note where the data of five
 * chunk ids start, and reads note and sample records at offsets computed from those starts.
 * Nothing is kept here between calls: the layout that readIstLayout fills carries the state to the
 * other functions. They use its offsets without testing found(), so they may be called only after
 * readIstLayout has returned true.
 */
#include <cstring>

#include "IstFormat.h"

namespace korven {

namespace {

// Measured from the start of the "II" data: 1 count byte and the 34-byte record put note record 0
// at 35 and note record 2 at 35 + 28 = 63.
constexpr int64_t kNoteRecordsOffset = 1 + int64_t(sizeof(IstInstrumentRecord));

bool isChunk(const IstChunkHead& head, const char* id) { return head.id[0] == id[0] && head.id[1] == id[1]; }

void noteChunk(const IstChunkHead& head, int64_t dataOffset, const char* id, IstChunk& chunk) {
    if (!chunk.found() && isChunk(head, id)) chunk = {dataOffset, head.size.get()};
}

// Every chunk is searched from the first one; the first of each id counts.
// The walk ends at the first short head read; it always moves forward, so
// it ends at the end of the file.
void scanIstChunks(InstrumentReader& r, IstLayout& layout) {
    IstChunkHead head;
    for (int64_t offset = kIstFirstChunk; r.readRecordAt(offset, head);) {
        const int64_t dataOffset = offset + int64_t(sizeof head);
        noteChunk(head, dataOffset, "II", layout.instrument);
        noteChunk(head, dataOffset, "IS", layout.samples);
        noteChunk(head, dataOffset, "SA", layout.sampleData);
        noteChunk(head, dataOffset, "VE", layout.volumeEnvelopes);
        noteChunk(head, dataOffset, "PE", layout.panningEnvelopes);
        // A chunk head at 5 with size 100 has its data at 11 and the next head at 111. A size of 0
        // still advances by the 6-byte head, and the 64-bit sum keeps a large 32-bit size from
        // wrapping backwards.
        offset = dataOffset + head.size.get();
    }
}

int64_t sampleRecordOffset(const IstLayout& layout, int index) {
    return layout.samples.dataOffset + 1 + int64_t(sizeof(IstSampleRecord)) * index;
}

bool readCount(InstrumentReader& r, const IstChunk& chunk, uint8_t& count) {
    return r.readRecordAt(chunk.dataOffset, count);
}

} // namespace

bool readIstLayout(InstrumentReader& r, IstLayout& layout, IstInstrumentRecord& instrument) {
    char magic[4];
    uint8_t version = 0;
    if (!r.readAt(0, magic, sizeof magic) || std::memcmp(magic, kIstMagic, 4) != 0 ||
        !r.readRecordAt(4, version) || version != kIstVersion)
        return false;
    // noteChunk fills only entries not yet found, so offsets left in a reused layout would
    // otherwise hide this file's chunks.
    layout = IstLayout{};
    scanIstChunks(r, layout);
    uint8_t instrumentCount = 0;
    // The found() tests come before the reads that use the offsets. "VE" and "PE" may be absent,
    // so users of those two must test found() themselves.
    return layout.instrument.found() && layout.samples.found() && layout.sampleData.found() &&
           readCount(r, layout.instrument, instrumentCount) && instrumentCount == 1 &&
           r.readRecordAt(layout.instrument.dataOffset + 1, instrument);
}

bool readIstNoteRecord(InstrumentReader& r, const IstLayout& layout, int index, IstNoteRecord& note) {
    // Only negative indexes are refused here; the caller checks the upper bound against
    // sampleCount.
    return index >= 0 &&
           r.readRecordAt(layout.instrument.dataOffset + kNoteRecordsOffset + int64_t(sizeof note) * index, note);
}

bool findIstSample(InstrumentReader& r, const IstLayout& layout, uint8_t number, IstSampleRecord& sample,
                   bool& found) {
    found = false;
    uint8_t count = 0;
    if (!readCount(r, layout.samples, count)) return false;
    for (int k = 0; k < count; ++k) {
        if (!r.readRecordAt(sampleRecordOffset(layout, k), sample)) return false;
        if (sample.number == number) {
            found = true;
            return true;
        }
    }
    // No match is still a success: `sample` then holds the last record read, so callers must look
    // at `found`.
    return true;
}

// Samples lie in "SA" in "IS" order; a packed one starts with its 32-bit
// packed size, an unpacked one takes exactly its length.
bool locateIstSample(InstrumentReader& r, const IstLayout& layout, uint8_t number, IstSampleLocation& location) {
    uint8_t count = 0;
    if (!readCount(r, layout.samples, count)) return false;
    int64_t offset = layout.sampleData.dataOffset;
    for (int k = 0; k < count; ++k) {
        IstSampleRecord& sample = location.sample;
        if (!r.readRecordAt(sampleRecordOffset(layout, k), sample)) return false;
        uint64_t stored = sample.length.get();
        // With the running offset at S, an unpacked sample of 1000 bytes moves it to S + 1000; one
        // with packed size 300 has its data at S + 4 and moves it to S + 304.
        int64_t dataOffset = offset;
        if (istPacking(sample) != 0) {
            le32 packedSize;
            if (!r.readRecordAt(offset, packedSize)) return false;
            stored = packedSize.get();
            dataOffset += int64_t(sizeof packedSize);
        }
        if (sample.number == number) {
            location.dataOffset = dataOffset;
            location.storedSize = stored;
            return true;
        }
        offset = dataOffset + int64_t(stored);
    }
    return false;
}

} // namespace korven
