// Instrument file access: reads an XI, PAT, SMP or IST file as one XM-style
// instrument without the caller knowing its format. One file is open at a
// time per thread (the reader state is thread-local).
//
// Calling order: OpenInstrumentFile, DetectInstrumentFormat, then any
// queries; SeekSampleData(i) before reading sample i's data, then
// ReadSamples8 or ReadSamples16 (by bit 4 of the ReaderFlags) until the
// sample's length is consumed; CloseInstrumentFile at the end.
//
// Results are 1 (or a count) on success and 0 on failure; the layer sets no
// LastError, callers report failures in their own words.
#pragma once

#include <cstdint>
#include <string>

#include "instruments/formats/XiFormat.h"

namespace korven {

// 1, or 0 when the file cannot be opened. Closes any file still open.
int OpenInstrumentFile(const std::string& path);
// Harmless when no file is open.
void CloseInstrumentFile();

// Closes the open file when it goes out of scope, on every way out of the
// code that reads it (returns, exceptions). It opens the file itself:
//
//   const InstrumentFileGuard file(path);
//   if (!file.opened() || !DetectInstrumentFormat()) return ...;
//
// or, made without a path, takes over the file that a helper such as
// OpenModuleInstrument left open:
//
//   if (!OpenModuleInstrument(settings, code)) return ...;
//   const InstrumentFileGuard file;
class InstrumentFileGuard {
public:
    InstrumentFileGuard() = default;
    explicit InstrumentFileGuard(const std::string& path) : opened_(OpenInstrumentFile(path) != 0) {}
    ~InstrumentFileGuard() { CloseInstrumentFile(); }
    InstrumentFileGuard(const InstrumentFileGuard&) = delete;
    InstrumentFileGuard& operator=(const InstrumentFileGuard&) = delete;

    // False when the path given could not be opened.
    bool opened() const { return opened_; }

private:
    bool opened_ = true;
};

// While one lives on a thread, the instrument files opened there are read
// in long runs (InstrumentReader::kReadBufferSize), for code that copies
// whole samples in order (the module writer). Without one a file is read
// in the few KiB that suit a walk over its headers (the instrument check).
class LongInstrumentReads {
public:
    LongInstrumentReads();
    ~LongInstrumentReads();
    LongInstrumentReads(const LongInstrumentReads&) = delete;
    LongInstrumentReads& operator=(const LongInstrumentReads&) = delete;

private:
    bool previous_;
};

// 1..4, the number of the first format in table order (1 XI, 2 PAT, 3 SMP,
// 4 IST) that accepts the open file, which then becomes current; or 0.
int DetectInstrumentFormat();
// The current format's display name ("" when there is none).
const char* InstrumentFormatName();

// Zero-fill maxLength bytes of buffer, then copy the name (at most
// maxLength bytes); pass one less than the buffer's size so that names
// arrive terminated. 1, or 0 on a short read.
int GetInstrumentName(char* buffer, int maxLength);
int GetSampleCount();
int GetSampleName(char* buffer, int maxLength, int index);

// The XM default tempo, 50 ticks a second.
inline constexpr uint16_t kDefaultXmBpm = 125;
// Zero the record, set its header sizes (263, 40), fill it. 1 or 0. `bpm` is
// the tempo of the module the instrument plays in: a format that times its
// vibrato in seconds (PAT) converts it to XM ticks at that tempo.
int GetInstrumentHeader(InstrumentHeader& record, uint16_t bpm = kDefaultXmBpm);
// Zero and fill the record. 0 on failure, else r >= 1: see ReaderFlagsOf.
// Fails too when the file does not hold the sample's whole data.
int GetSampleHeader(SampleHeader& record, int index);
// The ReaderFlags of a GetSampleHeader result: r - 1 when r >= 256, else
// the header's type byte.
uint16_t ReaderFlagsOf(int sampleHeaderResult, const SampleHeader& record);

// Positions the reader at sample `index`'s data. 1, or 0 when that fails.
int SeekSampleData(int index);
// The change of the sample value over the next `count` source samples
// (0 for a count below 1); summing the results rebuilds the values.
int32_t ReadSamples8(int count, uint16_t flags);
int32_t ReadSamples16(int count, uint16_t flags);
// The changes over each of the next n source samples, one by one: the values
// that n calls of ReadSamples8(1, flags) / ReadSamples16(1, flags) return, in
// one call (the module writer copies whole samples this way).
void ReadSampleChanges8(int32_t* changes, int n, uint16_t flags);
void ReadSampleChanges16(int32_t* changes, int n, uint16_t flags);

// 1 when the file opens and any format (IsXiFile: the XI format) accepts it.
// Both close the file again.
int IsInstrumentFile(const std::string& path);
int IsXiFile(const std::string& path);

} // namespace korven
