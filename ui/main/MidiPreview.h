// Listening to a MIDI file before converting it: libfluidsynth plays it with
// a General MIDI SoundFont through the first audio output that opens. One
// preview at a time; the end of the file, or stop(), ends it and emits
// finished().
#pragma once

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korven::ui {

inline constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

struct MidiPreviewConfig {
    std::string soundFont = kDefaultSoundFont;
    // fluidsynth audio drivers, tried in this order; none means no output.
    // "sdl2" plays through SDL's audio, which the preview initialises (SDL
    // chooses its own driver, SDL_AUDIODRIVER first).
    std::vector<std::string> audioDrivers = {"pulseaudio", "pipewire", "alsa", "sdl2"};
    // Where fluidsynth's "file" driver writes (empty: its own default).
    std::string outputFile;
};

class MidiPreview : public QObject {
    Q_OBJECT
public:
    explicit MidiPreview(MidiPreviewConfig config = {}, QObject* parent = nullptr);
    ~MidiPreview() override;
    MidiPreview(const MidiPreview&) = delete;
    MidiPreview& operator=(const MidiPreview&) = delete;

    const MidiPreviewConfig& config() const { return config_; }
    // Whether an audio output can be opened; found out once, on the first call.
    bool hasOutputDevice();
    bool isPlaying() const;

    // Starts playing the MIDI file at `path`; false with the reason in `error`
    // (nothing is left open then).
    bool play(const std::string& path, std::string& error);
    // Ends a preview that is playing; finished() follows at once.
    void stop();

signals:
    void finished();

private:
    struct Fluid;

    bool initSdlAudio();
    std::optional<std::string> probeDrivers() const;
    bool openSynth(std::string& error);
    bool startPlayer(const std::string& path, std::string& error);
    void checkEnd();
    void closePlayback();

    MidiPreviewConfig config_;
    std::optional<std::optional<std::string>> driver_; // outer: probed yet; inner: the driver that opened
    std::unique_ptr<Fluid> fluid_;
    QTimer endPoll_;
    bool sdlAudioInitialised_ = false;
};

} // namespace korven::ui
