#include "WavePreview.h"

#include "instruments/formats/FileErrorText.h"
#include "instruments/formats/WaveReader.h"
#include "platform/ErrorState.h"

#include <SDL.h>

#include <QMetaObject>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

namespace korven::ui {

namespace {

// Samples as the device is asked to take them; SDL converts to whatever
// the output really uses.
struct PcmClip {
    SDL_AudioFormat format = AUDIO_U8;
    uint8_t channels = 1;
    int rate = 0;
    std::vector<uint8_t> bytes;
};

// The sample data that a conversion would take: the data chunk of a mono
// PCM WAVE, untrimmed. A failure leaves its message in `error`.
bool readConvertibleWave(const std::string& path, PcmClip& clip, std::string& error) {
    WaveInfo info;
    if (!ReadWaveInfo(path, info, WaveReadOptions{})) {
        error = FileErrorText();
        return false;
    }
    if (info.rate > uint32_t(INT_MAX)) {
        setLastError(FileError::UnsupportedWave);
        error = FileErrorText();
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    clip.bytes.resize(info.dataLength);
    in.seekg(std::streamoff(info.dataOffset));
    in.read(reinterpret_cast<char*>(clip.bytes.data()), std::streamsize(clip.bytes.size()));
    if (!in) {
        setLastError(FileError::UnexpectedEnd, path);
        error = FileErrorText();
        return false;
    }
    clip.format = info.is16Bit ? AUDIO_S16LSB : AUDIO_U8;
    clip.channels = 1;
    clip.rate = int(info.rate);
    return true;
}

// Any other WAVE that SDL can read (stereo, ADPCM, ...): it can be heard,
// though not converted.
bool readOtherWave(const std::string& path, PcmClip& clip) {
    SDL_AudioSpec stored{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &stored, &buffer, &length)) return false;
    clip.bytes.assign(buffer, buffer + length);
    SDL_FreeWAV(buffer);
    clip.format = stored.format;
    clip.channels = stored.channels;
    clip.rate = stored.freq;
    return true;
}

// The reader's own words describe the file best when SDL fails too.
bool loadClip(const std::string& path, PcmClip& clip, std::string& error) {
    std::string readerError;
    if (readConvertibleWave(path, clip, readerError)) return true;
    if (readOtherWave(path, clip)) return true;
    error = readerError;
    return false;
}

} // namespace

struct WavePreview::Playback {
    PcmClip clip;
    size_t position = 0;
    uint8_t silence = 0;
    bool endAnnounced = false;
    QObject* context = nullptr;
    std::function<void()> announceEnd; // queued to the context's thread
};

WavePreview::WavePreview(WavePreviewConfig config, QObject* parent) : QObject(parent), config_(std::move(config)) {}

WavePreview::~WavePreview() {
    closeDevice();
    if (audioInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool WavePreview::hasOutputDevice() {
    if (!hasOutput_) {
        std::string ignored;
        // A driver that cannot list its devices (-1) still has its default one.
        hasOutput_ = initAudio(ignored) && SDL_GetNumAudioDevices(0) != 0;
    }
    return *hasOutput_;
}

bool WavePreview::initAudio(std::string& error) {
    if (audioInitialised_) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The driver named here counts for the audio subsystem only when SDL
    // audio is not in use yet; the override outranks SDL_AUDIODRIVER.
    const bool chooseDriver = !config_.audioDriver.empty();
    if (chooseDriver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, config_.audioDriver.c_str(), SDL_HINT_OVERRIDE);
    const int result = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (chooseDriver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (result != 0) {
        error = SDL_GetError();
        return false;
    }
    audioInitialised_ = true;
    return true;
}

bool WavePreview::play(const std::string& path, std::string& error) {
    stop();
    if (path.empty()) {
        error = kNoWaveChosenText;
        return false;
    }
    if (!initAudio(error)) return false;
    auto playback = std::make_unique<Playback>();
    if (!loadClip(path, playback->clip, error)) return false;
    return openDevice(std::move(playback), error);
}

bool WavePreview::openDevice(std::unique_ptr<Playback> playback, std::string& error) {
    SDL_AudioSpec desired{};
    desired.freq = playback->clip.rate;
    desired.format = playback->clip.format;
    desired.channels = playback->clip.channels;
    desired.samples = 2048;
    desired.callback = &WavePreview::fillAudio;
    desired.userdata = playback.get();
    const uint32_t generation = ++generation_;
    playback->context = this;
    playback->announceEnd = [this, generation] { playbackEnded(generation); };
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts our format to the device's. The
    // device opens paused, so fillAudio runs only once it is resumed.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, 0);
    if (device == 0) {
        error = SDL_GetError();
        return false;
    }
    playback->silence = obtained.silence;
    playback_ = std::move(playback);
    device_ = device;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void WavePreview::fillAudio(void* userdata, uint8_t* stream, int length) {
    auto& playback = *static_cast<Playback*>(userdata);
    const size_t wanted = size_t(std::max(length, 0));
    const size_t remaining = playback.clip.bytes.size() - playback.position;
    const size_t copied = std::min(wanted, remaining);
    std::memcpy(stream, playback.clip.bytes.data() + playback.position, copied);
    std::memset(stream + copied, playback.silence, wanted - copied);
    playback.position += copied;
    // The end is announced when a request finds nothing left, so that the
    // last samples have been handed over (and mostly heard) by then.
    if (remaining == 0 && !playback.endAnnounced) {
        playback.endAnnounced = true;
        QMetaObject::invokeMethod(playback.context, playback.announceEnd, Qt::QueuedConnection);
    }
}

void WavePreview::playbackEnded(uint32_t generation) {
    if (generation == generation_ && isPlaying()) stop();
}

void WavePreview::stop() {
    if (!isPlaying()) return;
    closeDevice();
    emit finished();
}

void WavePreview::closeDevice() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_); // waits for the audio thread to leave fillAudio
    device_ = 0;
    playback_.reset();
}

} // namespace korven::ui
