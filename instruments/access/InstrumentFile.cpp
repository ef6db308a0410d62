/*
 * Routes the queries for names, counts, headers and sample data to the operation table of the
 * format that accepted the open file. The reader and the chosen format share one thread-local
 * record, so each thread has its own open file. Opening leaves no format chosen; detection stores
 * the first match, and until then queries yield 0, zeros or an empty name. Sample reads go on from
 * where the last seek or read left the reader, so their order matters.
 */
#include "InstrumentFile.h"

#include <algorithm>

#include <cstring>
#include <utility>

#include "instruments/formats/InstrumentFormat.h"

namespace korven {

namespace {

struct OpenInstrument {
    InstrumentReader reader;
    const InstrumentFormat* format = nullptr;
};

thread_local OpenInstrument tOpenFile;
thread_local bool tLongReads = false;

// The current format, or null when no file is open or none was detected:
// opening and closing clear it, and only detection on an open file sets it.
const InstrumentFormat* currentFormat() { return tOpenFile.format; }

// Runs before the format check, so the buffer holds an empty name even when the query fails. A
// length below 1 is skipped, since the cast to size_t would turn -1 into a huge count.
void zeroFill(char* buffer, int maxLength) {
    if (buffer && maxLength > 0) std::memset(buffer, 0, size_t(maxLength));
}

// Detects the open file with the first `formats` table entries only.
int detectAmong(int formats) {
    tOpenFile.format = nullptr;
    tOpenFile.reader.sampleOffsets.clear(); // found under another format's rules
    if (!tOpenFile.reader.file.isOpen()) return 0;
    for (int i = 0; i < formats; ++i) {
        if (kInstrumentFormats[i]->detect(tOpenFile.reader)) {
            tOpenFile.format = kInstrumentFormats[i];
            // Counted from 1 so that 0 is left for no match: table entry 0 (XI) gives 1, entry 3
            // (IST) gives 4.
            return i + 1;
        }
    }
    return 0;
}

int openAndDetect(const std::string& path, int formats) {
    // The guard closes the file and clears the format after the result is worked out. A file that
    // the caller had open on this thread is closed as well.
    const InstrumentFileGuard file(path);
    return file.opened() && detectAmong(formats) != 0 ? 1 : 0;
}

} // namespace

// Keeps the earlier value, so nested objects work: the inner one puts back true, the outer one
// false.
LongInstrumentReads::LongInstrumentReads() : previous_(std::exchange(tLongReads, true)) {}
LongInstrumentReads::~LongInstrumentReads() { tLongReads = previous_; }

int OpenInstrumentFile(const std::string& path) {
    // Cleared before the open, so that after a failed open the former file's format can't answer
    // queries.
    tOpenFile.format = nullptr;
    return tOpenFile.reader.open(path, tLongReads) ? 1 : 0;
}

void CloseInstrumentFile() {
    tOpenFile.reader.close();
    tOpenFile.format = nullptr;
}

int DetectInstrumentFormat() { return detectAmong(kInstrumentFormatCount); }

const char* InstrumentFormatName() {
    const InstrumentFormat* format = currentFormat();
    return format ? format->name : "";
}

int GetInstrumentName(char* buffer, int maxLength) {
    zeroFill(buffer, maxLength);
    const InstrumentFormat* format = currentFormat();
    return format && buffer ? format->instrumentName(tOpenFile.reader, buffer, maxLength) : 0;
}

int GetSampleCount() {
    const InstrumentFormat* format = currentFormat();
    return format ? format->sampleCount(tOpenFile.reader) : 0;
}

int GetSampleName(char* buffer, int maxLength, int index) {
    zeroFill(buffer, maxLength);
    const InstrumentFormat* format = currentFormat();
    return format && buffer ? format->sampleName(tOpenFile.reader, buffer, maxLength, index) : 0;
}

int GetInstrumentHeader(InstrumentHeader& record, uint16_t bpm) {
    record = InstrumentHeader{};
    // The format's operation takes no tempo argument, so it has to be in the reader before the
    // call.
    tOpenFile.reader.tempoBpm = bpm == 0 ? kDefaultXmBpm : bpm;
    record.headerSize = uint32_t(sizeof(InstrumentHeader));
    record.sampleHeaderSize = uint32_t(sizeof(SampleHeader));
    const InstrumentFormat* format = currentFormat();
    return format ? format->instrumentHeader(tOpenFile.reader, record) : 0;
}

int GetSampleHeader(SampleHeader& record, int index) {
    record = SampleHeader{};
    const InstrumentFormat* format = currentFormat();
    return format ? format->sampleHeader(tOpenFile.reader, record, index) : 0;
}

uint16_t ReaderFlagsOf(int sampleHeaderResult, const SampleHeader& record) {
    // A result of 0x1011 gives the flags 0x1010, ReaderSigned with type byte 0x10; a result of 1
    // falls back to the record's own type.
    return sampleHeaderResult >= 256 ? uint16_t(sampleHeaderResult - 1) : record.type;
}

int SeekSampleData(int index) {
    const InstrumentFormat* format = currentFormat();
    return format ? format->seekSample(tOpenFile.reader, index) : 0;
}

// A format without 8-bit data (SMP) has no read8; asking it for 8-bit values
// yields no change rather than a crash.
int32_t ReadSamples8(int count, uint16_t flags) {
    const InstrumentFormat* format = currentFormat();
    return format && format->read8 && count >= 1 ? format->read8(tOpenFile.reader, count, flags) : 0;
}

int32_t ReadSamples16(int count, uint16_t flags) {
    const InstrumentFormat* format = currentFormat();
    return format && count >= 1 ? format->read16(tOpenFile.reader, count, flags) : 0;
}

namespace {

using ReadFunction = int32_t (*)(InstrumentReader&, int, uint16_t);

void readChanges(ReadFunction read, int32_t* changes, int n, uint16_t flags) {
    // Without a read function the n changes become zeros, so the caller never sums unset values.
    if (!read) {
        std::fill(changes, changes + std::max(n, 0), 0);
        return;
    }
    InstrumentReader& reader = tOpenFile.reader;
    for (int i = 0; i < n; ++i) changes[i] = read(reader, 1, flags);
}

} // namespace

void ReadSampleChanges8(int32_t* changes, int n, uint16_t flags) {
    const InstrumentFormat* format = currentFormat();
    readChanges(format ? format->read8 : nullptr, changes, n, flags);
}

void ReadSampleChanges16(int32_t* changes, int n, uint16_t flags) {
    const InstrumentFormat* format = currentFormat();
    // The fallback below also takes n of 0 or less, for which it writes nothing.
    if (format && format->readChanges16 && n > 0) return format->readChanges16(tOpenFile.reader, changes, n, flags);
    readChanges(format ? format->read16 : nullptr, changes, n, flags);
}

int IsInstrumentFile(const std::string& path) { return openAndDetect(path, kInstrumentFormatCount); }

int IsXiFile(const std::string& path) { return openAndDetect(path, kXiFormatNumber); }

} // namespace korven
