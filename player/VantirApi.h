// The binary interface of the XM player library (libvantir.so): the records it
// fills and the four entry points that the playback dialog calls by name.
// Records are little-endian byte layouts with fixed offsets; the caller
// reserves exactly sizeof(record) bytes for each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ByteOrder.h"

namespace korven::vantir {

// Filled by "GetInfo": the library's version and, once "InitXM" has opened a
// device, that device's name and output mode.
struct PlayerInfo {
    le16 version;          //  0: 0x0101 or later
    uint8_t reserved0[4];  //  2
    char deviceName[32];   //  6: zero-terminated UTF-8, cut on a character boundary
    uint8_t flags;         // 38: kStereo | kSixteenBit
    uint8_t reserved1[3];  // 39
    le32 outputRate;       // 42: Hz (signed), 0 before "InitXM"
    uint8_t reserved2[18]; // 46
};
static_assert(sizeof(PlayerInfo) == 64);
static_assert(offsetof(PlayerInfo, deviceName) == 6 && offsetof(PlayerInfo, flags) == 38 &&
              offsetof(PlayerInfo, outputRate) == 42);

inline constexpr uint8_t kStereo = 0x01;
inline constexpr uint8_t kSixteenBit = 0x02;

// Filled by "Update". length and position are in tenths of a second of the
// song; a song longer than 6553.5 seconds is scaled down so that position
// stays proportional to length. elapsed counts the seconds played so far.
struct PlayerStatus {
    le16 length;           //  0
    le16 position;         //  2: 0..length
    uint8_t reserved0[2];  //  4
    le16 elapsed;          //  6: seconds
    uint8_t reserved1[24]; //  8
};
static_assert(sizeof(PlayerStatus) == 32);
static_assert(offsetof(PlayerStatus, position) == 2 && offsetof(PlayerStatus, elapsed) == 6);

// Device numbers for "InitXM": the default device, or an index into the
// audio system's list of output devices.
inline constexpr int32_t kDefaultDevice = -1;
inline constexpr const char* kDefaultDeviceName = "Default output device";

// Results of "InitXM" besides 0 (success).
inline constexpr int32_t kNoOutputMode = -1; // the device offers no rate the mixer can render at
inline constexpr int32_t kMixerFailed = -2;  // the audio system could not be initialised
// Output device error codes, numbered as the classic wave-output errors.
inline constexpr int32_t kDeviceError = 1;       // the device could not be opened
inline constexpr int32_t kBadDeviceNumber = 2;   // no device has that number
inline constexpr int32_t kNoMemory = 7;          // memory ran out while opening

inline constexpr uint16_t kLibraryVersion = 0x0101;

// Signatures of the entry points, as resolved by name.
using InitXMEntry = int32_t (*)(int32_t device);
using GetInfoEntry = void (*)(PlayerInfo* info);
using VantirEntry = int32_t (*)(const void* moduleImage);
using UpdateEntry = void (*)(PlayerStatus* status);

inline constexpr const char* kInitXMName = "InitXM";
inline constexpr const char* kGetInfoName = "GetInfo";
inline constexpr const char* kVantirName = "Vantir";
inline constexpr const char* kUpdateName = "Update";

} // namespace korven::vantir
