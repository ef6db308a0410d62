// The state of the one open instrument file and the reading primitives that
// the format readers share: positioned record reads that report short reads,
// the sample buffer, and the two ways sample data turn into value changes.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "instruments/samples/SampleBuffer.h"
#include "platform/BinaryFile.h"

namespace korven {

// Bit reader over 16-bit little-endian words for packed sample data.
struct PackedBits {
    uint16_t word = 0;
    uint32_t mask = 0x8000;     // 0x8000: the next bit starts a new word
};

struct InstrumentReader {
    // The read buffer of a file opened for long reads: sample data are read
    // in runs of this size (fewer system calls than the default few KiB),
    // and a seek within the run just read reads nothing. Allocated on the
    // first such open and kept for the reader's life; declared before the
    // file, which uses it until it is closed.
    static constexpr size_t kReadBufferSize = 64 * 1024;
    std::unique_ptr<char[]> readBuffer;

    BinaryFile file;
    int64_t fileSize = 0;
    SampleBuffer buffer;
    int32_t previous = 0;       // last absolute value (or low byte) returned
    PackedBits bits;
    // File offsets of the samples found so far, in sample order, as a
    // format's walk over its file finds them (PAT: wave headers, XI: sample
    // data). Kept for the open file only, so that asking for every sample
    // in turn walks the file once instead of once per sample.
    std::vector<int64_t> sampleOffsets;
    // Tempo of the module that the instrument header is made for (XM BPM;
    // 2/5 of it are ticks a second).
    uint16_t tempoBpm = 125;

    // longReads: through readBuffer (a reader that copies whole samples),
    // else through the default buffer (a walk over headers, which reads
    // less around each seek that way).
    bool open(const std::string& path, bool longReads = false);
    void close();

    // Reads n bytes at offset; false on a short read (or a negative offset).
    // The position of the sample data reads stays where it was: they start
    // at startSampleData or startSampleDataLazily.
    bool readAt(int64_t offset, void* dst, size_t n);
    template <class Record>
    bool readRecordAt(int64_t offset, Record& record) { return readAt(offset, &record, sizeof record); }
    // True when [offset, offset + length) lies inside the file.
    bool holds(int64_t offset, uint64_t length) const {
        return offset >= 0 && offset <= fileSize && length <= uint64_t(fileSize - offset);
    }

    // Positions the file at the first data byte and fills the buffer from
    // there; previous = 0.
    bool startSampleData(int64_t offset);
    // Positions the file and leaves the buffer empty, so that the first read
    // refills (or decodes) it; previous = 0.
    bool startSampleDataLazily(int64_t offset);

    uint8_t nextByte() {
        if (buffer.empty()) buffer.fillFrom(file);
        return buffer.takeByte();
    }
    uint16_t nextLe16() {
        if (buffer.hasWholeValue()) return buffer.takeLe16();
        const uint8_t low = nextByte();
        return uint16_t(low | (nextByte() << 8));
    }
};

// The common call, one 16-bit value whose bytes are both in the buffer, is
// answered here; readers keep their general loop out of line, so that this
// path stays a handful of instructions.
inline bool takeSingleLe16(InstrumentReader& reader, int count, uint16_t& word) {
    if (count != 1 || !reader.buffer.hasWholeValue()) return false;
    word = reader.buffer.takeLe16();
    return true;
}

// The change to an absolute value from the previous one.
inline int32_t changeTo(InstrumentReader& reader, int32_t value) {
    const int32_t change = value - reader.previous;
    reader.previous = value;
    return change;
}

// Formats that store deltas: the change over `count` samples is the sum of
// their stored deltas. Over more than 65536 16-bit deltas the sum can leave
// the 32-bit range, so it wraps (the caller keeps only the low 16 bits of
// the values it rebuilds) instead of overflowing.
template <class NextDelta>
int32_t sumOfDeltas(int count, NextDelta nextDelta) {
    uint32_t sum = 0;
    for (int i = 0; i < count; ++i) sum += uint32_t(nextDelta());
    return int32_t(sum);
}

// Formats that store absolute values: skip count - 1 values and return the
// change from the previous returned value to the count-th.
template <class NextValue>
int32_t changeOfValues(InstrumentReader& reader, int count, NextValue nextValue) {
    if (count < 1) return 0;
    for (int i = 1; i < count; ++i) nextValue();
    return changeTo(reader, nextValue());
}

// The changes over count (>= 1) whole 16-bit values at p, low byte first,
// after the value `previous`; returns the last value. Each change is
// worked out from its two values, without a running value from one to the
// next, so that the compiler can do many values at a time.
template <class Value>
int32_t changesOfRun16(const uint8_t* __restrict p, int count, int32_t* __restrict changes, int32_t previous,
                       Value value) {
    const auto word = [p](int i) {
        if constexpr (std::endian::native == std::endian::little) {
            uint16_t w;
            std::memcpy(&w, p + 2 * i, 2);
            return w;
        } else {
            return uint16_t(p[2 * i] | (p[2 * i + 1] << 8));
        }
    };
    changes[0] = value(word(0)) - previous;
    for (int i = 1; i < count; ++i) changes[i] = value(word(i)) - value(word(i - 1));
    return value(word(count - 1));
}

// The run path of formats that store absolute 16-bit values: the changes
// over each of the next n values, decoded straight from the buffer, with the
// previous-value rule of changeOfValues (a value split across a refill is
// read one byte at a time).
template <class Value>
void changesOfValues16(InstrumentReader& reader, int32_t* changes, int n, Value value) {
    int32_t previous = reader.previous;
    while (n > 0) {
        if (reader.buffer.empty()) reader.buffer.fillFrom(reader.file);
        const int got = std::min(n, reader.buffer.wholeValuesLeft());
        if (got <= 0) {
            const int32_t v = value(reader.nextLe16());
            *changes++ = v - previous;
            previous = v;
            --n;
            continue;
        }
        previous = changesOfRun16(reader.buffer.current(), got, changes, previous, value);
        reader.buffer.skip(2 * got);
        changes += got;
        n -= got;
    }
    reader.previous = previous;
}

// Copies at most maxLength bytes of a fixed-width name field as stored.
void copyNameBytes(char* buffer, int maxLength, const char* field, int fieldLength);
// Copies at most maxLength characters of a name field, stopping at a zero
// byte; the caller has zero-filled the buffer.
void copyNameText(char* buffer, int maxLength, const char* field, int fieldLength);

// Puts a file's name field into a record's name, as every name that goes
// into a module or an XI is kept: the text up to the field's first zero
// byte (cut to the record's width), then zeros. Some files keep bytes after
// the terminator (left over from an older, longer name); they are no part
// of the name, and trackers that show the whole field would show them.
void copyName(char* record, int recordLength, const char* field, int fieldLength);
template <size_t RecordLength, size_t FieldLength>
void copyName(char (&record)[RecordLength], const char (&field)[FieldLength]) {
    copyName(record, int(RecordLength), field, int(FieldLength));
}

} // namespace korven
