// Texts of XM playback: the failures of starting it, the output device's
// error texts and the lines the playback dialog shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "player/VantirApi.h"

namespace korven::vantir {

inline constexpr const char* kPlayErrorTitle = "Play XM Error";

// Where starting playback stopped, in the order the steps run.
enum class PlayFailure : uint8_t {
    None,
    LibraryMissing, // the library could not be loaded
    EntryMissing,   // one of the four entries is missing
    OldVersion,     // version below kMinimumVersion
    Cancelled,      // device selection cancelled: no message
    NoOutputMode,   // "InitXM" answered -1
    MixerFailed,    // "InitXM" answered -2
    DeviceError,    // "InitXM" answered another non-zero code
    PlayFailed,     // "Vantir" answered 0
    TimerFailed,    // the dialog's refresh timer could not be started
};

inline constexpr uint16_t kMinimumVersion = 0x0101;

// The failure that an "InitXM" result stands for (None for 0).
PlayFailure InitFailure(int32_t initResult);

// The message shown for `failure`; empty for None and Cancelled. For
// DeviceError it is the device error text of the low 16 bits of `initResult`.
std::string PlayFailureMessage(PlayFailure failure, int32_t initResult = 0);

// The text of an output device error code, at most kDeviceErrorTextLimit
// characters.
inline constexpr size_t kDeviceErrorTextLimit = 200;
std::string DeviceErrorText(uint16_t code);

// "m:ss" for the elapsed seconds.
std::string ElapsedText(uint16_t seconds);

// The dialog's device lines: its template text (cut to kLabelLimit
// characters) followed by the device name, or by rate, width and channels.
inline constexpr size_t kLabelLimit = 19;
std::string DeviceNameText(std::string_view label, const PlayerInfo& info);
std::string OutputModeText(std::string_view label, const PlayerInfo& info);

} // namespace korven::vantir
