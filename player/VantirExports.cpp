// The library's four entry points. Nothing else is exported (vantir.map).
//
// Test builds compile these same sources with one of the VANTIR_TEST_*
// definitions to stand in for a faulty or outdated library:
//   VANTIR_TEST_OMIT_UPDATE       leaves out the "Update" entry
//   VANTIR_TEST_VERSION=v         reports version v
//   VANTIR_TEST_INIT_RESULT=r     "InitXM" answers r without opening a device
//   VANTIR_TEST_PLAY_FAILS        "Vantir" answers 0
#include <exception>

#include "player/Player.h"
#include "player/VantirApi.h"

#define VANTIR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using korven::vantir::Player;

// Destroyed when the library is unloaded, which is what ends playback.
Player gPlayer;

} // namespace

VANTIR_EXPORT int32_t InitXM(int32_t device) {
#ifdef VANTIR_TEST_INIT_RESULT
    (void)device;
    return VANTIR_TEST_INIT_RESULT;
#else
    try {
        return gPlayer.Open(device);
    } catch (...) {
        return korven::vantir::kDeviceError;
    }
#endif
}

VANTIR_EXPORT void GetInfo(korven::vantir::PlayerInfo* info) {
    if (info == nullptr) return;
    gPlayer.Describe(*info);
#ifdef VANTIR_TEST_VERSION
    info->version = uint16_t(VANTIR_TEST_VERSION);
#endif
}

VANTIR_EXPORT int32_t Vantir(const void* moduleImage) {
#ifdef VANTIR_TEST_PLAY_FAILS
    (void)moduleImage;
    return 0;
#else
    try {
        return gPlayer.Play(moduleImage) ? 1 : 0;
    } catch (...) {
        return 0;
    }
#endif
}

#ifndef VANTIR_TEST_OMIT_UPDATE
VANTIR_EXPORT void Update(korven::vantir::PlayerStatus* status) {
    if (status != nullptr) gPlayer.Report(*status);
}
#endif
