// The cache of imported SoundFonts: each SoundFont is imported once into
// $XDG_CACHE_HOME/korven/NAME-KEY/ (default ~/.cache/korven), KEY a hash of
// the file's path, size and modification time, and the patch set found
// there is used again on every later run. A changed file gets a new key.
#pragma once

#include <optional>
#include <string>

#include "SoundFontImport.h"
#include "TimidityImport.h"

namespace korven {

// $XDG_CACHE_HOME/korven, or ~/.cache/korven; empty when neither is known.
std::string korvenCacheDirectory();
// The cache directory of one SoundFont (or other imported file), or empty
// when the file can't be examined.
std::string soundFontCacheDirectory(const std::string& sf2Path);

// The patch set of the SoundFont's cached import, importing it first when
// the cache has none. Empty with error set when the import fails.
// imported tells whether this call did the import.
std::optional<std::string> cachedSoundFontPatchSet(const std::string& sf2Path, std::string& error,
                                                   bool* imported = nullptr);

// A TiMidity++ configuration's patch set in the cache: imported on every
// call (it only maps files and reads the drum patches), into the
// configuration's cache directory. Empty with error set on failure.
std::optional<std::string> cachedTimidityPatchSet(const std::string& cfgPath, std::string& error);

} // namespace korven
