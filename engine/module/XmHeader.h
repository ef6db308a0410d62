// The 336-byte XM module header. The conversion fills it as it goes and the
// module writer copies it unchanged to the start of the module.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ByteOrder.h"

namespace korven {

inline constexpr char kXmIdText[] = "Extended Module: ";      // 17 characters, no terminator on disk
inline constexpr char kXmTrackerName[] = "Converted by KORVEN"; // 19 characters + zero padding
inline constexpr uint16_t kXmVersion = 0x0104;
inline constexpr uint32_t kXmHeaderSize = 276;                // counted from offset 60
inline constexpr uint16_t kXmFlagLinearFrequencies = 1;
inline constexpr int kXmOrderEntries = 256;

struct XmHeader {
    char idText[17];            // "Extended Module: "
    char moduleName[20];        // zero-padded, need not be terminated
    uint8_t endOfText;          // 0x1A
    char trackerName[20];       // "Converted by KORVEN" and a zero byte
    le16 version;               // 0x0104
    le32 headerSize;            // 276
    le16 songLength;            // order-table entries used (1..255)
    le16 restartPosition;       // 0
    le16 channels;              // XM channel count (2..32)
    le16 patterns;              // distinct patterns stored
    le16 instruments;           // XM instruments (0..127)
    le16 flags;                 // bit 0: linear frequency table
    le16 defaultSpeed;          // ticks per row (1..24)
    le16 defaultBpm;            // 32..255
    uint8_t order[kXmOrderEntries]; // pattern number of each song position
};

static_assert(sizeof(XmHeader) == 336);
static_assert(offsetof(XmHeader, moduleName) == 17);
static_assert(offsetof(XmHeader, endOfText) == 37);
static_assert(offsetof(XmHeader, trackerName) == 38);
static_assert(offsetof(XmHeader, version) == 58);
static_assert(offsetof(XmHeader, headerSize) == 60);
static_assert(offsetof(XmHeader, songLength) == 64);
static_assert(offsetof(XmHeader, restartPosition) == 66);
static_assert(offsetof(XmHeader, channels) == 68);
static_assert(offsetof(XmHeader, patterns) == 70);
static_assert(offsetof(XmHeader, instruments) == 72);
static_assert(offsetof(XmHeader, flags) == 74);
static_assert(offsetof(XmHeader, defaultSpeed) == 76);
static_assert(offsetof(XmHeader, defaultBpm) == 78);
static_assert(offsetof(XmHeader, order) == 80);

// A zeroed header with the constant fields, the module name (20 bytes, copied
// as they are) and the song length and pattern count (both blockCount).
XmHeader makeXmHeader(const char (&moduleName)[20], uint16_t blockCount);

} // namespace korven
