/*
 * Plays one module at a time through one SDL output device. Open prepares a paused device; Play
 * swaps a decoded module in and unpauses it, and from then on SDL's audio thread pulls sound
 * through renderCallback into render. The module, frame count and end flag are shared with that
 * thread, so Play and Report take the device lock around them, while closeDevice first closes the
 * device. Report converts seconds into the 16-bit units of the status record.
 */
#include "player/Player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <libopenmpt/libopenmpt.h>

#include "player/XmImageSize.h"

namespace korven::vantir {
namespace {

constexpr int kPreferredRate = 44100;
constexpr Uint16 kBufferFrames = 1024;     // about 23 ms at 44100 Hz
constexpr int kLowestRate = 8000;          // the decoder's supported range
constexpr int kHighestRate = 192000;
constexpr int kChannels = 2;

void destroyModule(openmpt_module*& module) {
    if (module != nullptr) openmpt_module_destroy(module);
    module = nullptr;
}

} // namespace

// Whole tenths, rounded down: 12.34 s gives 123, while 7000 s would be 70000 and is held at 65535.
// The negated test also sends NaN to 0, before it can reach the cast.
uint16_t StatusLength(double seconds) {
    const double tenths = std::floor(seconds * 10.0);
    if (!(tenths > 0.0)) return 0;
    return tenths >= 65535.0 ? uint16_t(65535) : uint16_t(tenths);
}

// Scaling by length instead of by 10 keeps the fraction right when the length was held at 65535:
// 3500 s of 7000 s gives 32767.
uint16_t StatusPosition(double seconds, double duration, uint16_t length) {
    if (!(duration > 0.0) || !(seconds > 0.0)) return 0;
    const double scaled = std::floor(seconds / duration * double(length));
    return scaled >= double(length) ? length : uint16_t(scaled);
}

void CopyDeviceName(const std::string& name, char (&field)[32]) {
    // One byte stays free for the terminating zero. With 30 ASCII letters and a two-byte
    // character, cut starts at 31, on a continuation byte, and falls back to 30.
    size_t cut = std::min(name.size(), sizeof field - 1);
    if (cut < name.size()) {
        // Back up to the first byte of the character that does not fit.
        while (cut > 0 && (uint8_t(name[cut]) & 0xC0) == 0x80) --cut;
    }
    std::memset(field, 0, sizeof field);
    std::memcpy(field, name.data(), cut);
}

Player::~Player() {
    closeDevice();
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int32_t Player::Open(int32_t device) {
    closeDevice();
    if (!audioStarted_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return kMixerFailed;
        audioStarted_ = true;
    }
    try {
        if (device == kDefaultDevice) {
            deviceName_ = kDefaultDeviceName;
            return openDevice(nullptr);
        }
        // This can be -1 when SDL cannot list devices; no index passes the range check then, and
        // only kDefaultDevice can be opened.
        const int count = SDL_GetNumAudioDevices(0);
        const char* name = device >= 0 && device < count ? SDL_GetAudioDeviceName(device, 0) : nullptr;
        if (name == nullptr) return kBadDeviceNumber;
        deviceName_ = name;
        return openDevice(deviceName_.c_str());
    } catch (const std::bad_alloc&) {
        closeDevice();
        return kNoMemory;
    }
}

int32_t Player::openDevice(const char* sdlName) {
    SDL_AudioSpec desired{};
    desired.freq = kPreferredRate;
    desired.format = AUDIO_S16SYS;
    desired.channels = kChannels;
    desired.samples = kBufferFrames;
    desired.callback = &Player::renderCallback;
    desired.userdata = this;
    SDL_AudioSpec obtained{};
    // SDL converts format and channel count for us; only the rate may differ.
    device_ = SDL_OpenAudioDevice(sdlName, 0, &desired, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) return kDeviceError;
    // Closing here keeps the rule that an open device has a non-zero rate_, which Report divides
    // by.
    if (obtained.freq < kLowestRate || obtained.freq > kHighestRate) {
        closeDevice();
        return kNoOutputMode;
    }
    rate_ = obtained.freq;
    return 0;
}

// The device goes first: once it is closed no callback can run, so the module and counters are
// reset without a lock.
void Player::closeDevice() {
    if (device_ != 0) SDL_CloseAudioDevice(device_); // waits for the audio thread to finish
    device_ = 0;
    rate_ = 0;
    destroyModule(module_);
    length_ = 0;
    duration_ = 0.0;
    framesPlayed_ = 0;
    ended_ = false;
}

void Player::Describe(PlayerInfo& info) const {
    info = PlayerInfo{};
    info.version = kLibraryVersion;
    if (device_ == 0) return;
    CopyDeviceName(deviceName_, info.deviceName);
    info.flags = kStereo | kSixteenBit;
    info.outputRate = uint32_t(rate_);
}

bool Player::Play(const void* image) {
    if (device_ == 0) return false;
    const size_t size = XmImageSize(static_cast<const uint8_t*>(image));
    if (size == 0) return false;
    openmpt_module* module = openmpt_module_create_from_memory2(
        image, size, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr, nullptr, nullptr,
        nullptr);
    if (module == nullptr) return false;
    // No repeats, so the decoder eventually renders short and render can set ended_.
    openmpt_module_set_repeat_count(module, 0);
    const double duration = openmpt_module_get_duration_seconds(module);

    // Decoding happened before the lock, so the audio thread waits only for the swap. Afterwards
    // `module` holds the old song, which render can no longer reach.
    SDL_LockAudioDevice(device_);
    std::swap(module_, module);
    framesPlayed_ = 0;
    ended_ = false;
    SDL_UnlockAudioDevice(device_);
    destroyModule(module); // the one played before, if any

    duration_ = duration;
    length_ = StatusLength(duration);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void Player::Report(PlayerStatus& status) {
    status = PlayerStatus{};
    if (device_ == 0) return;
    // One lock covers the three reads, so they describe the same moment.
    SDL_LockAudioDevice(device_);
    const double seconds = module_ != nullptr ? openmpt_module_get_position_seconds(module_) : 0.0;
    const uint64_t frames = framesPlayed_;
    const bool ended = ended_;
    SDL_UnlockAudioDevice(device_);

    status.length = length_;
    status.position = ended ? length_ : StatusPosition(seconds, duration_, length_);
    const uint64_t elapsed = frames / uint64_t(rate_);
    status.elapsed = uint16_t(std::min<uint64_t>(elapsed, 65535));
}

void SDLCALL Player::renderCallback(void* player, Uint8* stream, int bytes) {
    const size_t frames = size_t(bytes) / (sizeof(int16_t) * kChannels);
    static_cast<Player*>(player)->render(reinterpret_cast<int16_t*>(stream), frames);
}

// SDL holds the device lock while the callback runs, so no locking is needed here.
void Player::render(int16_t* interleaved, size_t frames) {
    size_t rendered = 0;
    if (module_ != nullptr && !ended_) {
        rendered = openmpt_module_read_interleaved_stereo(module_, rate_, frames, interleaved);
        framesPlayed_ += rendered;
        ended_ = rendered < frames; // the decoder renders short only at the song's end
    }
    // SDL expects the whole buffer to be written: this silences the tail of the last block, or all
    // of it when nothing is playing.
    std::fill(interleaved + rendered * kChannels, interleaved + frames * kChannels, int16_t(0));
}

} // namespace korven::vantir
