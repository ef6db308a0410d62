// Listening to a WAVE file before converting it: its samples play once
// through the default audio output of SDL, which stands for whatever output
// the system routes sound to. One preview plays at a time; the end of the
// sound, or stop(), ends it and emits finished().
#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace korven::ui {

// Play with no file chosen: the message, in the words of the MIDI preview's.
inline constexpr const char* kNoWaveChosenText = "No WAVE file is chosen: choose one in the list of WAVE files first.";

struct WavePreviewConfig {
    // The SDL audio driver to use ("dummy", "pulseaudio", ...); empty leaves
    // the choice to SDL (SDL_AUDIODRIVER, then its own order).
    std::string audioDriver;
};

class WavePreview : public QObject {
    Q_OBJECT
public:
    explicit WavePreview(WavePreviewConfig config = {}, QObject* parent = nullptr);
    ~WavePreview() override;
    WavePreview(const WavePreview&) = delete;
    WavePreview& operator=(const WavePreview&) = delete;

    const WavePreviewConfig& config() const { return config_; }
    // Whether the audio driver has an output device; found out once, on the
    // first call.
    bool hasOutputDevice();
    bool isPlaying() const { return device_ != 0; }

    // Starts playing the WAVE at `path` from its first sample; false with
    // the reason in `error` (nothing is left open then). A preview that
    // plays is stopped first. An empty path is no file chosen.
    bool play(const std::string& path, std::string& error);
    // Ends a preview that plays; finished() follows at once. Harmless when
    // nothing plays.
    void stop();

signals:
    void finished();

private:
    struct Clip;
    struct Playback;

    // Runs on SDL's audio thread: copies the next samples, then silence, and
    // announces the end once everything was handed to the device.
    static void fillAudio(void* playback, uint8_t* stream, int length);

    bool initAudio(std::string& error);
    bool openDevice(std::unique_ptr<Playback> playback, std::string& error);
    void playbackEnded(uint32_t generation);
    void closeDevice();

    WavePreviewConfig config_;
    bool audioInitialised_ = false;
    std::optional<bool> hasOutput_;
    uint32_t device_ = 0;
    uint32_t generation_ = 0;
    std::unique_ptr<Playback> playback_;
};

} // namespace korven::ui
