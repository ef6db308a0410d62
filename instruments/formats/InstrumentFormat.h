// One entry per instrument file format: its display name and the ten
// operations through which the access layer reads any instrument file as one
// XM-style instrument. Adding a format means one reader file and one entry
// in kInstrumentFormats.
#pragma once

#include <cstdint>
#include <iterator>

#include "InstrumentReader.h"
#include "XiFormat.h"

namespace korven {

// Bits of the ReaderFlags that a sample-header operation yields and the read
// operations take back. Bits 0..7 are the sample header's type byte.
enum ReaderFlagBits : uint16_t {
    ReaderTypeMask = 0x00FF,
    ReaderSigned = 0x1000,      // PAT: the data are signed
    ReaderPacked8 = 0x2000,     // IST: the data use the 8-bit packing
    ReaderPacked16 = 0x4000,    // IST: the data use the 16-bit packing
};

struct InstrumentFormat {
    const char* name;
    // 1 when the open file is of this format, else 0.
    int (*detect)(InstrumentReader&);
    // 1, or 0 on a short read. The buffer is zero-filled by the caller.
    int (*instrumentName)(InstrumentReader&, char* buffer, int maxLength);
    int (*sampleCount)(InstrumentReader&);
    int (*sampleName)(InstrumentReader&, char* buffer, int maxLength, int index);
    // Fills the zeroed record (sizes already set); 1, or 0 on a short read.
    int (*instrumentHeader)(InstrumentReader&, InstrumentHeader&);
    // 0 on failure, else r >= 1: r - 1 are the ReaderFlags when r >= 256,
    // otherwise the header's type byte is.
    int (*sampleHeader)(InstrumentReader&, SampleHeader&, int index);
    // Positions the reader at the sample's data; 1, or 0 when that fails.
    int (*seekSample)(InstrumentReader&, int index);
    // Change of the sample value over the next `count` samples. read8 is
    // null for a format whose samples are always 16-bit.
    int32_t (*read8)(InstrumentReader&, int count, uint16_t flags);
    int32_t (*read16)(InstrumentReader&, int count, uint16_t flags);
    // Optional: the changes over each of the next n samples, the values n
    // calls of read16(1) give, for a format that can decode them in one go.
    void (*readChanges16)(InstrumentReader&, int32_t* changes, int n, uint16_t flags);
};

extern const InstrumentFormat kXiFormat;
extern const InstrumentFormat kPatFormat;
extern const InstrumentFormat kSmpFormat;
extern const InstrumentFormat kIstFormat;

// Detection order. The first entry whose detect() accepts a file wins, so the
// formats are tried from the strongest evidence to the weakest: XI has a
// 21-character text at offset 0; PAT a 9-character text at offset 12 plus two
// counts that must be 1; SMP two texts at offsets 0 and 18; IST only four
// characters and a version byte, and a walk over its chunks. A file that
// happens to satisfy two formats is thus read as the better-marked one. The
// position (from 1) is also the format number that DetectInstrumentFormat
// returns and that callers keep: 1 means XI.
inline constexpr const InstrumentFormat* kInstrumentFormats[] = {
    &kXiFormat,
    &kPatFormat,
    &kSmpFormat,
    &kIstFormat,
};
inline constexpr int kInstrumentFormatCount = int(std::size(kInstrumentFormats));
inline constexpr int kXiFormatNumber = 1;

} // namespace korven
