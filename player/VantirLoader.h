// Loads the XM player library at run time and calls its four entry points.
// The playback dialog runs its steps through one VantirLibrary: Load, the
// device choice, InitXM, GetInfo, Play, then Update every 100 ms; destroying
// the object (or Unload) unloads the library, which ends playback.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/PlaybackText.h"
#include "player/VantirApi.h"

namespace korven::vantir {

// The library's file name, looked for beside the executable, then where the
// installation puts it (<libdir>/korven, found from <prefix>/bin), then by the
// dynamic loader's own search (LD_LIBRARY_PATH, run path, system paths).
inline constexpr const char* kLibraryFileName = "libvantir.so";
// When set, names the one library file to load instead of that search.
inline constexpr const char* kLibraryPathVariable = "KORVEN_VANTIR_LIBRARY";

// Names the one library file to load (tests point it at a test build); an
// empty path restores the ordinary search. Takes precedence over
// kLibraryPathVariable.
void SetLibraryPath(std::string path);

// The result of one step; code is the entry's own result where it has one.
struct PlayOutcome {
    PlayFailure failure = PlayFailure::None;
    int32_t code = 0;

    bool ok() const { return failure == PlayFailure::None; }
    std::string Message() const { return PlayFailureMessage(failure, code); }
};

class VantirLibrary {
public:
    VantirLibrary() = default;
    VantirLibrary(const VantirLibrary&) = delete;
    VantirLibrary& operator=(const VantirLibrary&) = delete;
    ~VantirLibrary() { Unload(); }

    // Loads the library, resolves "InitXM", "GetInfo", "Vantir" and "Update"
    // in that order and checks its version. LibraryMissing, EntryMissing or
    // OldVersion leave nothing loaded.
    PlayOutcome Load();
    bool loaded() const { return handle_ != nullptr; }
    // The file that was loaded, or the dynamic loader's reason for failing.
    const std::string& libraryPath() const { return path_; }
    const std::string& loadError() const { return loadError_; }
    // The loaded library's file as the dynamic loader found it (a path also
    // when the loader searched for the bare name); empty when none is loaded.
    std::string loadedFile() const;

    // Opens output device `device` (kDefaultDevice or an index into
    // OutputDevices() minus one). The failure tells -1, -2 and device errors
    // apart; code holds the entry's result.
    PlayOutcome InitXM(int32_t device);
    PlayerInfo GetInfo() const;
    // Starts playing the module image; the caller may free the image as soon
    // as this returns.
    PlayOutcome Play(const void* moduleImage);
    PlayerStatus Update() const;

    void Unload();

private:
    void* handle_ = nullptr;
    InitXMEntry initXM_ = nullptr;
    GetInfoEntry getInfo_ = nullptr;
    VantirEntry vantir_ = nullptr;
    UpdateEntry update_ = nullptr;
    std::string path_;
    std::string loadError_;
};

// True when the library can be loaded (it is unloaded again at once).
bool HasGenericThunks();

// The output devices to choose from: the default device first, then each of
// the audio system's output devices in its order, so that entry i is device
// number i - 1. Empty when there is no output device at all.
std::vector<std::string> OutputDevices();

} // namespace korven::vantir
