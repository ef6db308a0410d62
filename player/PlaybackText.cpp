/*
 * Builds the texts shown around playback: why it could not start, the elapsed time, the device
 * name and the output mode. For a failed start, InitFailure sorts the library's result into a
 * PlayFailure, and PlayFailureMessage turns that into words. It needs the same result again,
 * because a device error takes its text from the code. The functions share no changing state.
 */
#include "player/PlaybackText.h"

#include <cstdio>
#include <cstring>

namespace korven::vantir {
namespace {

struct DeviceErrorEntry {
    int32_t code;
    const char* text;
};

// The codes the library answers for a device it cannot open.
constexpr DeviceErrorEntry kDeviceErrors[] = {
    {kDeviceError, "The output device could not be opened."},
    {kBadDeviceNumber, "There is no output device with this number."},
    {kNoMemory, "There is not enough memory to open the output device."},
};

std::string_view Label(std::string_view label) { return label.substr(0, kLabelLimit); }

// The name may fill its whole array without a terminating zero, so the search is bounded by the
// array's size and the full array is taken when none is found.
std::string deviceNameOf(const PlayerInfo& info) {
    const void* end = std::memchr(info.deviceName, 0, sizeof info.deviceName);
    const size_t length = end != nullptr ? size_t(static_cast<const char*>(end) - info.deviceName)
                                         : sizeof info.deviceName;
    return std::string(info.deviceName, length);
}

} // namespace

PlayFailure InitFailure(int32_t initResult) {
    switch (initResult) {
    case 0: return PlayFailure::None;
    case kNoOutputMode: return PlayFailure::NoOutputMode;
    case kMixerFailed: return PlayFailure::MixerFailed;
    // Any other nonzero result counts as a device error, including codes that kDeviceErrors does
    // not list.
    default: return PlayFailure::DeviceError;
    }
}

std::string PlayFailureMessage(PlayFailure failure, int32_t initResult) {
    switch (failure) {
    case PlayFailure::None:
    // An empty text means that there is nothing to report.
    case PlayFailure::Cancelled: return {};
    case PlayFailure::LibraryMissing: return "Can't load VANTIR.DLL";
    case PlayFailure::EntryMissing: return "Can't initialize VANTIR.DLL";
    case PlayFailure::OldVersion: return "VANTIR.DLL is an old version";
    case PlayFailure::NoOutputMode: return "Can't find a supported output mode for this device";
    case PlayFailure::MixerFailed: return "Can't initialize mixer";
    // Only the low 16 bits form the device code, so a result of -1 is looked up as 65535.
    case PlayFailure::DeviceError: return DeviceErrorText(uint16_t(uint32_t(initResult) & 0xFFFF));
    case PlayFailure::PlayFailed: return "Can't play XM";
    case PlayFailure::TimerFailed: return "Can't initialize timer";
    }
    return {};
}

std::string DeviceErrorText(uint16_t code) {
    for (const DeviceErrorEntry& entry : kDeviceErrors)
        if (entry.code == code) return entry.text;
    char text[64];
    std::snprintf(text, sizeof text, "Unknown output device error %u.", unsigned(code));
    // The length limit is applied to this composed text only; texts from the table are returned
    // whole.
    return std::string(text).substr(0, kDeviceErrorTextLimit);
}

std::string ElapsedText(uint16_t seconds) {
    char text[16];
    // Minutes are not split into hours: 125 seconds give "2:05", and the largest value, 65535,
    // gives "1092:15".
    std::snprintf(text, sizeof text, "%u:%02u", unsigned(seconds / 60u), unsigned(seconds % 60u));
    return text;
}

std::string DeviceNameText(std::string_view label, const PlayerInfo& info) {
    std::string text(Label(label));
    text += ' ';
    text += deviceNameOf(info);
    return text;
}

std::string OutputModeText(std::string_view label, const PlayerInfo& info) {
    char mode[64];
    // The leading space separates the mode from the label: a rate of 44100 with both flags set
    // gives " 44100hz 16 bit STEREO".
    std::snprintf(mode, sizeof mode, " %ldhz %d bit %s", long(int32_t(info.outputRate.get())),
                  (info.flags & kSixteenBit) != 0 ? 16 : 8, (info.flags & kStereo) != 0 ? "STEREO" : "MONO");
    return std::string(Label(label)) + mode;
}

} // namespace korven::vantir
