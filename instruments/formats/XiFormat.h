// On-disk and in-memory records of the XI instrument format. SampleHeader
// and InstrumentHeader have the layouts of the XM module's sample and
// instrument headers, so the XM writer copies them unchanged.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/ByteOrder.h"

namespace korven {

inline constexpr char kXiMagic[] = "Extended Instrument: "; // 21 characters, no terminator on disk
inline constexpr size_t kXiMagicLength = 21;
inline constexpr char kXiTrackerName[] = "Created by KORVEN";   // padded with zeros to 20 bytes
inline constexpr uint16_t kXiVersion = 0x0102;
inline constexpr int kMaxXiSamples = 16;

struct EnvelopePoint {
    le16 x; // ticks
    le16 y; // 0..64
};
static_assert(sizeof(EnvelopePoint) == 4);

// The part shared byte for byte by the XI header (offsets 66..273) and the
// XM instrument header (offsets 33..240).
struct InstrumentBody {
    uint8_t noteMap[96];        // sample number for each note 0 (C0) .. 95 (B7)
    EnvelopePoint volumeEnvelope[12];
    EnvelopePoint panningEnvelope[12];
    uint8_t volumePoints;
    uint8_t panningPoints;
    uint8_t volumeSustain;
    uint8_t volumeLoopStart;
    uint8_t volumeLoopEnd;
    uint8_t panningSustain;
    uint8_t panningLoopStart;
    uint8_t panningLoopEnd;
    uint8_t volumeType;         // bit 0 on, bit 1 sustain, bit 2 loop
    uint8_t panningType;
    uint8_t vibratoType;
    uint8_t vibratoSweep;
    uint8_t vibratoDepth;
    uint8_t vibratoRate;
    le16 fadeout;
};
static_assert(sizeof(InstrumentBody) == 208);

// The first 298 bytes of every XI file.
struct XiFileHeader {
    char magic[21];             // "Extended Instrument: "
    char name[22];              // zero-padded
    uint8_t endOfText;          // 0x1A
    char trackerName[20];       // "Created by KORVEN" + 3 zeros
    le16 version;               // 0x0102
    InstrumentBody body;
    uint8_t reserved[22];
    le16 sampleCount;           // at most 16
};
static_assert(sizeof(XiFileHeader) == 298);
static_assert(offsetof(XiFileHeader, body) == 66);
static_assert(offsetof(XiFileHeader, sampleCount) == 296);

// Sample type bits.
enum SampleTypeBits : uint8_t {
    SampleLoopMask = 0x03,      // 0 none, 1 forward, 2 ping-pong
    SampleLoopForward = 0x01,
    SampleLoopPingPong = 0x02,
    Sample16Bit = 0x10,
};

// 40 bytes, identical in the XI file, in memory and in the module.
struct SampleHeader {
    le32 length;                // sample data length in bytes
    le32 loopStart;             // bytes
    le32 loopLength;            // bytes
    uint8_t volume;             // 0..64
    int8_t finetune;            // 1/128 semitone
    uint8_t type;               // SampleTypeBits
    uint8_t panning;            // 0..255, 128 = centre
    int8_t relativeNote;        // semitones
    uint8_t reserved;
    char name[22];
};
static_assert(sizeof(SampleHeader) == 40);

// 263 bytes, the layout of an XM instrument header.
struct InstrumentHeader {
    le32 headerSize;            // always 263
    char name[22];
    uint8_t type;               // 0
    le16 sampleCount;
    le32 sampleHeaderSize;      // always 40
    InstrumentBody body;
    uint8_t reserved[22];
};
static_assert(sizeof(InstrumentHeader) == 263);
static_assert(offsetof(InstrumentHeader, body) == 33);

// What the WAVE reader found and decided about a WAVE file's sample data.
struct WaveInfo {
    uint32_t total = 0;         // size of the data chunk
    uint32_t rate = 0;          // samples per second
    int16_t is16Bit = 0;
    int16_t isSigned = 0;       // equal to is16Bit for WAVE data
    uint32_t dataOffset = 0;    // file position of the first sample used
    uint32_t dataLength = 0;    // bytes used from dataOffset
    uint32_t cutStart = 0;      // bytes dropped before dataOffset
    uint32_t cutEnd = 0;        // bytes dropped after the used part
    double volumeScale = 1.0;   // factor applied to every sample value
    int32_t loopStart = -1;     // relative to dataOffset, -1 = no loop
    int32_t loopEnd = 0;        // relative to dataOffset
};

inline bool hasXiMagic(const void* first21Bytes) {
    return std::memcmp(first21Bytes, kXiMagic, kXiMagicLength) == 0;
}

} // namespace korven
