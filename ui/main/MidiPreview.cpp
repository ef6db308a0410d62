/*
 * Plays one MIDI file at a time through fluidsynth. The first hasOutputDevice() call tries the
 * configured drivers in order and remembers the one that opened; play() then loads the synthesiser
 * if needed and creates an audio driver and a player. A timer watches for the end of the file, and
 * both that and stop() go through closePlayback() before finished() is emitted. The synthesiser
 * stays loaded for the next preview, so its SoundFont is read once.
 */
#include "MidiPreview.h"

#include <SDL.h>
#include <fluidsynth.h>

#include <algorithm>
#include <mutex>

namespace korven::ui {

namespace {

constexpr int kEndPollMilliseconds = 100;
constexpr const char* kSdlDriver = "sdl2";

// fluidsynth reports failures through its log: the last error is kept to
// explain a failed play, everything else is kept off the terminal.
std::mutex gLogMutex;
std::string gLastFluidError;

// The text is copied under the lock, since fluidsynth may log from a thread of its own; a null
// message counts as no text.
void keepFluidError(int, const char* message, void*) {
    std::lock_guard lock(gLogMutex);
    gLastFluidError = message ? message : "";
}

void installFluidLog() {
    static std::once_flag once;
    // fluidsynth's log functions belong to the whole process, not to one preview, so they are set
    // once however many previews are made.
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, keepFluidError, nullptr);
        fluid_set_log_function(FLUID_ERR, keepFluidError, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

void clearFluidError() {
    std::lock_guard lock(gLogMutex);
    gLastFluidError.clear();
}

// "text" or "text (what fluidsynth said)".
std::string withFluidError(const std::string& text) {
    // The lock covers both the test and the copy, so the text can't change between them.
    std::lock_guard lock(gLogMutex);
    return gLastFluidError.empty() ? text : text + " (" + gLastFluidError + ")";
}

struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};
struct DriverDeleter {
    void operator()(fluid_audio_driver_t* d) const { delete_fluid_audio_driver(d); }
};
struct PlayerDeleter {
    // Stopped before it is deleted, so that a player dropped on its own, without closePlayback(),
    // isn't still playing.
    void operator()(fluid_player_t* p) const {
        fluid_player_stop(p);
        delete_fluid_player(p);
    }
};

using SettingsPtr = std::unique_ptr<fluid_settings_t, SettingsDeleter>;
using SynthPtr = std::unique_ptr<fluid_synth_t, SynthDeleter>;
using DriverPtr = std::unique_ptr<fluid_audio_driver_t, DriverDeleter>;
using PlayerPtr = std::unique_ptr<fluid_player_t, PlayerDeleter>;

SettingsPtr makeSettings(const std::string& driver, const std::string& outputFile) {
    SettingsPtr settings(new_fluid_settings());
    if (!settings) return settings;
    fluid_settings_setstr(settings.get(), "audio.driver", driver.c_str());
    // With an empty name the setting is left untouched, which keeps fluidsynth's default.
    if (!outputFile.empty()) fluid_settings_setstr(settings.get(), "audio.file.name", outputFile.c_str());
    // Only the samples a file uses are read from the SoundFont.
    fluid_settings_setint(settings.get(), "synth.dynamic-sample-loading", 1);
    return settings;
}

} // namespace

// The synthesiser and its SoundFont stay loaded between previews; the audio
// output and the player exist only while a preview plays.
struct MidiPreview::Fluid {
    // The order matters: members are destroyed last to first, so the player and the driver go
    // before the synthesiser they use, and the synthesiser before its settings.
    SettingsPtr settings;
    SynthPtr synth;
    DriverPtr driver;
    PlayerPtr player;
};

MidiPreview::MidiPreview(MidiPreviewConfig config, QObject* parent)
    : QObject(parent), config_(std::move(config)), fluid_(std::make_unique<Fluid>()) {
    installFluidLog();
    endPoll_.setInterval(kEndPollMilliseconds);
    connect(&endPoll_, &QTimer::timeout, this, &MidiPreview::checkEnd);
}

// The driver and the synthesiser go before SDL's audio, which the driver
// may play through.
MidiPreview::~MidiPreview() {
    closePlayback();
    fluid_.reset();
    // SDL counts initialisations per subsystem, so this gives back exactly the one made in
    // initSdlAudio() and leaves other users of SDL audio alone.
    if (sdlAudioInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// fluidsynth's SDL driver plays through SDL but leaves SDL itself to the
// program: without the audio subsystem initialised it opens nothing.
bool MidiPreview::initSdlAudio() {
    if (sdlAudioInitialised_) return true;
    // Set before SDL starts, so that SDL leaves SIGINT and SIGTERM to the program's own handling.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdlAudioInitialised_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return sdlAudioInitialised_;
}

bool MidiPreview::hasOutputDevice() {
    // A failed probe is remembered too: the outer optional is then set and the inner one empty, so
    // an output that appears later isn't found by this object.
    if (!driver_) {
        const auto& drivers = config_.audioDrivers;
        if (std::find(drivers.begin(), drivers.end(), kSdlDriver) != drivers.end()) initSdlAudio();
        driver_ = probeDrivers();
    }
    return driver_->has_value();
}

bool MidiPreview::isPlaying() const { return fluid_->player != nullptr; }

std::optional<std::string> MidiPreview::probeDrivers() const {
    for (const std::string& name : config_.audioDrivers) {
        // Without SDL's audio subsystem this driver can't work, so the next name is tried.
        if (name == kSdlDriver && !sdlAudioInitialised_) continue;
        SettingsPtr settings = makeSettings(name, config_.outputFile);
        if (!settings) continue;
        SynthPtr synth(new_fluid_synth(settings.get()));
        if (!synth) continue;
        // Opening a driver is the real test of an output. The trial driver, synthesiser and
        // settings are released in that order when the round ends, so the device is free again for
        // the preview itself.
        DriverPtr driver(new_fluid_audio_driver(settings.get(), synth.get()));
        if (driver) return name;
    }
    return std::nullopt;
}

bool MidiPreview::play(const std::string& path, std::string& error) {
    // Clears what earlier calls logged, so that a failure below isn't explained with an old
    // message.
    clearFluidError();
    // Emits finished() for the preview being replaced, before the new file is checked; if the new
    // one then fails, nothing plays.
    if (isPlaying()) stop();
    if (path.empty()) {
        error = "No MIDI file is chosen: choose one in the list of MIDI files first.";
        return false;
    }
    if (!hasOutputDevice()) {
        error = "No audio output can be opened for playing MIDI files.";
        return false;
    }
    if (!fluid_is_midifile(path.c_str())) {
        error = "The file " + path + " can't be opened, or it is not a MIDI file.";
        return false;
    }
    // The synthesiser must exist before the driver and the player are made from it. On failure
    // closePlayback() removes whatever startPlayer() had opened, but a synthesiser that loaded is
    // kept for the next try.
    if (!openSynth(error) || !startPlayer(path, error)) {
        closePlayback();
        return false;
    }
    endPoll_.start();
    return true;
}

bool MidiPreview::openSynth(std::string& error) {
    // An existing synthesiser has its SoundFont loaded, because every failure below resets it.
    if (fluid_->synth) return true;
    // Both optionals must hold a value here; play() makes sure of it by calling hasOutputDevice()
    // first.
    fluid_->settings = makeSettings(**driver_, config_.outputFile);
    if (fluid_->settings) fluid_->synth.reset(new_fluid_synth(fluid_->settings.get()));
    if (!fluid_->synth) {
        error = withFluidError("The MIDI synthesiser can't be started.");
        fluid_->settings.reset();
        return false;
    }
    // Success returns the SoundFont's id, so the test is against FLUID_FAILED and not against
    // FLUID_OK. The last argument has the channels' presets assigned anew from this SoundFont.
    if (fluid_synth_sfload(fluid_->synth.get(), config_.soundFont.c_str(), 1) == FLUID_FAILED) {
        error = withFluidError("The SoundFont " + config_.soundFont + " can't be loaded.");
        fluid_->synth.reset();
        fluid_->settings.reset();
        return false;
    }
    return true;
}

bool MidiPreview::startPlayer(const std::string& path, std::string& error) {
    fluid_->driver.reset(new_fluid_audio_driver(fluid_->settings.get(), fluid_->synth.get()));
    if (!fluid_->driver) {
        error = withFluidError("The audio output (" + **driver_ + ") can't be opened.");
        return false;
    }
    // From here on isPlaying() is true, even if a step below fails; play() then calls
    // closePlayback(), which resets the player.
    fluid_->player.reset(new_fluid_player(fluid_->synth.get()));
    if (!fluid_->player || fluid_player_add(fluid_->player.get(), path.c_str()) != FLUID_OK ||
        fluid_player_play(fluid_->player.get()) != FLUID_OK) {
        error = withFluidError("The file " + path + " can't be played.");
        return false;
    }
    return true;
}

void MidiPreview::stop() {
    if (!isPlaying()) return;
    // Closed before the signal, so that a receiver of finished() finds isPlaying() false and can
    // start another preview.
    closePlayback();
    emit finished();
}

void MidiPreview::checkEnd() {
    // Reaching the end of the file takes the same way out as a stop by the user, at most about one
    // poll interval late.
    if (isPlaying() && fluid_player_get_status(fluid_->player.get()) == FLUID_PLAYER_DONE) stop();
}

// The audio output goes first, so that nothing renders while the player is
// taken down; the notes still sounding are cut for the next preview.
void MidiPreview::closePlayback() {
    // Each step copes with a missing object, since this also runs after a half-opened play() and
    // from the destructor with nothing playing.
    endPoll_.stop();
    if (fluid_->player) fluid_player_stop(fluid_->player.get());
    fluid_->driver.reset();
    fluid_->player.reset();
    if (fluid_->synth) fluid_synth_system_reset(fluid_->synth.get());
}

} // namespace korven::ui
