// On-disk records of the DigiTrakker instrument (IST): "DIST", a version
// byte, then chunks of a 2-character id, a 32-bit data size and the data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "InstrumentReader.h"
#include "platform/ByteOrder.h"

namespace korven {

inline constexpr char kIstMagic[] = "DIST";
inline constexpr uint8_t kIstVersion = 1;
inline constexpr int64_t kIstFirstChunk = 5;

struct IstChunkHead {
    char id[2];
    le32 size;                  // bytes of data after this head
};
static_assert(sizeof(IstChunkHead) == 6);

// Chunk "II": an instrument count byte, this record, then sampleCount note
// records.
struct IstInstrumentRecord {
    uint8_t number;
    uint8_t sampleCount;        // number of note records
    char name[32];
};
static_assert(sizeof(IstInstrumentRecord) == 34);

enum IstEnvelopeByteBits : uint8_t {
    IstEnvelopeInUse = 0xC0,
    IstEnvelopeNumberMask = 0x3F,
};

struct IstNoteRecord {
    uint8_t sampleNumber;
    uint8_t lastNote;           // exclusive upper bound of the notes it covers
    uint8_t volume;             // 0..255
    uint8_t volumeEnvelope;     // IstEnvelopeByteBits
    uint8_t panning;            // 0..127
    uint8_t panningEnvelope;    // IstEnvelopeByteBits
    le16 fadeout;
    uint8_t vibratoSpeed;
    uint8_t vibratoDepth;
    uint8_t vibratoSweep;
    uint8_t reserved[3];
};
static_assert(sizeof(IstNoteRecord) == 14);

enum IstSampleFlagBits : uint8_t {
    IstSample16Bit = 0x01,
    IstSamplePingPong = 0x02,
    IstPackingMask = 0x0C,      // 0 none, 1 8-bit packing, 2 16-bit packing, 3 unsupported
    IstPackingShift = 2,
};

// Chunk "IS": a count byte, then these records.
struct IstSampleRecord {
    uint8_t number;
    char name[32];
    uint8_t reserved[8];
    le32 c4Speed;               // Hz at C4
    le32 length;                // bytes (unpacked)
    le32 loopStart;             // bytes
    le32 loopLength;            // bytes
    uint8_t reserved2;
    uint8_t flags;              // IstSampleFlagBits
};
static_assert(sizeof(IstSampleRecord) == 59);
static_assert(offsetof(IstSampleRecord, c4Speed) == 41);
static_assert(offsetof(IstSampleRecord, flags) == 58);

inline int istPacking(const IstSampleRecord& sample) { return (sample.flags & IstPackingMask) >> IstPackingShift; }

enum IstEnvelopeFlagBits : uint8_t {
    IstEnvelopeSustainPointMask = 0x0F,
    IstEnvelopeSustainOn = 0x10,
    IstEnvelopeLoopOn = 0x20,
};

// Chunks "VE" and "PE": a count byte, then these records.
struct IstEnvelopeRecord {
    uint8_t number;
    struct {
        uint8_t step;           // ticks since the previous point; 0 ends the envelope
        uint8_t y;
    } pairs[15];
    uint8_t sustain;            // IstEnvelopeFlagBits
    uint8_t loop;               // bits 0..3 loop start, bits 4..7 loop end
};
static_assert(sizeof(IstEnvelopeRecord) == 33);

struct IstChunk {
    int64_t dataOffset = -1;    // -1: not in the file
    uint32_t size = 0;
    bool found() const { return dataOffset >= 0; }
};

// Where the chunks that the reader uses start (the first of each id).
struct IstLayout {
    IstChunk instrument;        // "II"
    IstChunk samples;           // "IS"
    IstChunk sampleData;        // "SA"
    IstChunk volumeEnvelopes;   // "VE"
    IstChunk panningEnvelopes;  // "PE"
};

// Where one sample's data lie in "SA".
struct IstSampleLocation {
    IstSampleRecord sample{};
    int64_t dataOffset = 0;     // first data byte (after a packed sample's size field)
    uint64_t storedSize = 0;    // bytes the file holds for it
};

// The one header check shared by detection and every query: "DIST",
// version 1, an "II" chunk with one instrument, "IS" and "SA" present.
bool readIstLayout(InstrumentReader& r, IstLayout& layout, IstInstrumentRecord& instrument);
bool readIstNoteRecord(InstrumentReader& r, const IstLayout& layout, int index, IstNoteRecord& note);
// Finds the "IS" record with the given number; `found` is false when none
// has it. False on a short read.
bool findIstSample(InstrumentReader& r, const IstLayout& layout, uint8_t number, IstSampleRecord& sample,
                   bool& found);
// Locates the data of the sample with the given number; false when no
// record has it or on a short read.
bool locateIstSample(InstrumentReader& r, const IstLayout& layout, uint8_t number, IstSampleLocation& location);

} // namespace korven
