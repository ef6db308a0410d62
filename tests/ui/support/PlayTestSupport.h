// Shared by the playback dialog tests: where the builds of the player
// library are, whether one is still mapped into the process, and a fixture
// that points the loader at a chosen build and puts it back afterwards.
#pragma once

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <string>

#include "player/VantirLoader.h"

namespace korven::test {

inline bool LibraryIsMapped(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

// Names a parameterised test after its case's `name`.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& tested) {
    return tested.param.name;
}

// Points the loader at one build of the library while it lives.
class UsesPlayerLibrary {
public:
    explicit UsesPlayerLibrary(const std::string& path) { vantir::SetLibraryPath(path); }
    ~UsesPlayerLibrary() { vantir::SetLibraryPath(""); }
    UsesPlayerLibrary(const UsesPlayerLibrary&) = delete;
    UsesPlayerLibrary& operator=(const UsesPlayerLibrary&) = delete;
};

} // namespace korven::test
