// The player behind the library's entry points: one SDL output device and one
// libopenmpt module rendered into it from SDL's audio thread.
#pragma once

#include <cstdint>
#include <string>

#include <SDL.h>

#include "player/VantirApi.h"

struct openmpt_module;

namespace korven::vantir {

class Player {
public:
    Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    // Stops the sound: the library is unloaded with the player still playing.
    ~Player();

    // Opens output device `device` (kDefaultDevice or an index into SDL's
    // list), paused. 0, or one of the "InitXM" failure results.
    int32_t Open(int32_t device);
    void Describe(PlayerInfo& info) const;
    // Decodes the module image (copied, so the caller may free it at once)
    // and starts playing it from the beginning. False when no device is open
    // or the image is not a module the decoder accepts.
    bool Play(const void* image);
    void Report(PlayerStatus& status);

private:
    static void SDLCALL renderCallback(void* player, Uint8* stream, int bytes);
    void render(int16_t* interleaved, size_t frames);
    int32_t openDevice(const char* sdlName);
    void closeDevice();

    bool audioStarted_ = false;
    SDL_AudioDeviceID device_ = 0;
    std::string deviceName_;
    int32_t rate_ = 0;
    uint16_t length_ = 0;
    double duration_ = 0.0;

    // Shared with the audio thread: touched only under the device lock.
    openmpt_module* module_ = nullptr;
    uint64_t framesPlayed_ = 0;
    bool ended_ = false;
};

// The status length for a song of `seconds`: tenths of a second, scaled into
// 16 bits for very long songs.
uint16_t StatusLength(double seconds);
// The status position for `seconds` into a song of `duration` seconds whose
// status length is `length`.
uint16_t StatusPosition(double seconds, double duration, uint16_t length);
// Copies `name` into a device name field, cut on a UTF-8 character boundary.
void CopyDeviceName(const std::string& name, char (&field)[32]);

} // namespace korven::vantir
