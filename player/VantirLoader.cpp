/*
 * Finds the player library, opens it and forwards calls through four function pointers resolved by
 * name. libraryCandidates orders the paths, openLibrary takes the first that opens, and Load keeps
 * it only if the entries resolve and the version is high enough. With nothing loaded, the steps
 * answer LibraryMissing and the queries return zeroed records. Unload clears the handle and
 * pointers together, so the handle alone tells whether the entries may be called.
 */
#include "player/VantirLoader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <link.h>

#include <SDL.h>

// Where an installed library lies, relative to the installed executable's
// directory (set by the build from the install directories).
#ifndef KORVEN_PLAYER_INSTALL_DIR
#define KORVEN_PLAYER_INSTALL_DIR ""
#endif

namespace korven::vantir {
namespace {

// A function-local static is built on first use, so the path can be set even during static
// initialisation elsewhere.
std::string& pathOverride() {
    static std::string path;
    return path;
}

std::string executableDirectory() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.parent_path().string();
}

// The files to try, in order. A set path is the only candidate, so that a
// test build is never replaced by an installed library.
std::vector<std::string> libraryCandidates() {
    std::string chosen = pathOverride();
    if (chosen.empty()) {
        // An empty variable counts as unset and leaves the ordinary search in force.
        const char* variable = std::getenv(kLibraryPathVariable);
        if (variable != nullptr) chosen = variable;
    }
    if (!chosen.empty()) return {chosen};

    std::vector<std::string> candidates;
    const std::string exeDir = executableDirectory();
    if (!exeDir.empty()) {
        const std::filesystem::path dir(exeDir);
        candidates.push_back((dir / kLibraryFileName).string());
        // Found without the run path, which a sanitizer's dlopen would not consult.
        if (*KORVEN_PLAYER_INSTALL_DIR != '\0')
            candidates.push_back((dir / KORVEN_PLAYER_INSTALL_DIR / kLibraryFileName).lexically_normal().string());
    }
    candidates.emplace_back(kLibraryFileName); // no slash: the dynamic loader searches
    return candidates;
}

struct OpenedLibrary {
    void* handle = nullptr;
    std::string path;
    std::string error;
};

// When no candidate opens, the handle is null and error holds the reason for the last one only, as
// each failure overwrites the one before.
OpenedLibrary openLibrary() {
    OpenedLibrary opened;
    for (const std::string& candidate : libraryCandidates()) {
        // RTLD_NOW makes unresolved functions fail here instead of at their first call. RTLD_LOCAL
        // keeps names as general as "Update" out of other libraries' symbol lookup.
        opened.handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (opened.handle != nullptr) {
            opened.path = candidate;
            opened.error.clear();
            return opened;
        }
        const char* reason = dlerror();
        opened.error = reason != nullptr ? reason : candidate;
    }
    return opened;
}

template <typename Entry>
bool resolve(void* handle, const char* name, Entry& entry) {
    entry = reinterpret_cast<Entry>(dlsym(handle, name));
    return entry != nullptr;
}

} // namespace

void SetLibraryPath(std::string path) { pathOverride() = std::move(path); }

PlayOutcome VantirLibrary::Load() {
    Unload();
    OpenedLibrary opened = openLibrary();
    loadError_ = opened.error;
    if (opened.handle == nullptr) return {PlayFailure::LibraryMissing};
    handle_ = opened.handle;
    path_ = opened.path;

    // The chain stops at the first missing entry; Unload then clears the pointers already set,
    // which would dangle after dlclose.
    const bool resolved = resolve(handle_, kInitXMName, initXM_) && resolve(handle_, kGetInfoName, getInfo_) &&
                          resolve(handle_, kVantirName, vantir_) && resolve(handle_, kUpdateName, update_);
    if (!resolved) {
        Unload();
        return {PlayFailure::EntryMissing};
    }
    // The library fills in its version even before a device is open, so this check can precede
    // InitXM. 0x0100 would be refused, with the number kept as the outcome's code.
    const uint16_t version = GetInfo().version;
    if (version < kMinimumVersion) {
        Unload();
        return {PlayFailure::OldVersion, version};
    }
    return {};
}

std::string VantirLibrary::loadedFile() const {
    link_map* map = nullptr;
    if (handle_ == nullptr || dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return {};
    return map->l_name != nullptr ? map->l_name : "";
}

PlayOutcome VantirLibrary::InitXM(int32_t device) {
    if (!loaded()) return {PlayFailure::LibraryMissing};
    const int32_t result = initXM_(device);
    // The raw result travels along because the message for DeviceError is built from it.
    return {InitFailure(result), result};
}

PlayerInfo VantirLibrary::GetInfo() const {
    PlayerInfo info{};
    if (loaded()) getInfo_(&info);
    return info;
}

PlayOutcome VantirLibrary::Play(const void* moduleImage) {
    if (!loaded()) return {PlayFailure::LibraryMissing};
    const int32_t result = vantir_(moduleImage);
    // Zero means failure here, the reverse of InitXM.
    return {result != 0 ? PlayFailure::None : PlayFailure::PlayFailed, result};
}

PlayerStatus VantirLibrary::Update() const {
    PlayerStatus status{};
    if (loaded()) update_(&status);
    return status;
}

// loadError_ is left as it is, so the reason stays readable after a failed Load. A second call
// finds a null handle and does nothing.
void VantirLibrary::Unload() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
    initXM_ = nullptr;
    getInfo_ = nullptr;
    vantir_ = nullptr;
    update_ = nullptr;
    path_.clear();
}

// Only opening is tried: neither entries nor version are checked, so Load can still fail after
// true.
bool HasGenericThunks() {
    OpenedLibrary opened = openLibrary();
    if (opened.handle == nullptr) return false;
    dlclose(opened.handle);
    return true;
}

std::vector<std::string> OutputDevices() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return {};
    // -1: the audio system cannot list its devices but has a default one.
    const int count = SDL_GetNumAudioDevices(0);
    std::vector<std::string> devices;
    // A count of -1 passes this test but skips the loop, leaving just the default device.
    if (count != 0) {
        devices.emplace_back(kDefaultDeviceName);
        for (int i = 0; i < count; ++i) {
            const char* name = SDL_GetAudioDeviceName(i, 0);
            // A nameless device still gets an entry; skipping it would shift the device numbers of
            // those after it.
            devices.emplace_back(name != nullptr ? name : "");
        }
    }
    // SDL counts subsystem users, so this undoes only the init above.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return devices;
}

} // namespace korven::vantir
