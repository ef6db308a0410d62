// The cache of imported SoundFonts: each SoundFont is imported once into
// $XDG_CACHE_HOME/korven/KEY/ (default ~/.cache/korven), KEY a hash of the
// file's whole path, and the patch set found there is used again on every
// later run while the entry is whole and the SoundFont unchanged.
//
// Each entry holds a manifest (CacheManifest.h), written last, that records the SoundFont's
// size, modification time and a digest of all its bytes, and the size,
// modification time and a digest of the first and last 64 KB of every file
// the import wrote. An entry is used again only when the SoundFont still
// matches all three (so a change of the same size with the time set back is
// seen) and every file is there as written; otherwise it is imported again.
// Entries whose SoundFont no longer exists or that were not used for
// kCacheMaxUnusedDays (by --soundfont, or by conversions reading their XIs)
// are removed, and the least recently used go while the cache holds more
// than kCacheMaxBytes; an entry in use by another run at that moment stays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SoundFontImport.h"
#include "TimidityImport.h"

namespace korven {

inline constexpr int kCacheMaxUnusedDays = 90;
inline constexpr uint64_t kCacheMaxBytes = uint64_t(4) << 30;

// $XDG_CACHE_HOME/korven, or ~/.cache/korven; empty when neither is known.
std::string korvenCacheDirectory();
// The cache directory of one SoundFont (or other imported file), or empty
// when the file can't be examined.
std::string soundFontCacheDirectory(const std::string& sf2Path);

// The patch set of the SoundFont's cached import, importing it first when
// the cache has none that can be used. Empty with error set when the import
// fails. imported tells whether this call did the import; warnings receive
// the import's warnings when it did.
std::optional<std::string> cachedSoundFontPatchSet(const std::string& sf2Path, std::string& error,
                                                   bool* imported = nullptr,
                                                   std::vector<std::string>* warnings = nullptr);

// A TiMidity++ configuration's patch set in the cache: imported on every
// call (it may name SoundFonts and patches anywhere), into the
// configuration's cache directory. Empty with error set on failure.
std::optional<std::string> cachedTimidityPatchSet(const std::string& cfgPath, std::string& error,
                                                  std::vector<std::string>* warnings = nullptr);

// Removes the entries of SoundFonts that no longer exist, those unused for
// kCacheMaxUnusedDays, and the least recently used while the entries
// together hold more than maxBytes; keep is never removed.
void trimSoundFontCache(const std::string& keep, uint64_t maxBytes = kCacheMaxBytes);

} // namespace korven
