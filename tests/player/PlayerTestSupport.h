// Shared by the player tests: where the test builds of the library are, and a
// fixture that runs with SDL's dummy audio driver and the ordinary search.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "player/VantirLoader.h"

namespace korven::test {

// True while the library file at `path` is mapped into this process.
inline bool LibraryIsMapped(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0); // ctest sets it; a direct run may not
        vantir::SetLibraryPath(VANTIR_LIBRARY);
    }
    void TearDown() override {
        vantir::SetLibraryPath("");
        // Every test leaves the audio system as it found it: shut down.
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    }
};

} // namespace korven::test
