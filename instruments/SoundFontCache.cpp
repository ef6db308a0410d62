/*
 * Maps an imported file to a cache directory whose name depends on the file's identity, and
 * returns the patch set in it. Both entry points get the directory first and give up when it is
 * empty. The SoundFont path imports only when no patch set is found, while the TiMidity path
 * always imports.
 */
#include "SoundFontCache.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace korven {

namespace {

// FNV-1a over n bytes. The running hash goes in and comes out, so calls can be chained over
// several fields, and their order affects the key.
uint64_t fnv1a(uint64_t hash, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        hash ^= p[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

} // namespace

std::string korvenCacheDirectory() {
    // A relative XDG_CACHE_HOME is ignored, as the XDG specification asks, and HOME is tried
    // instead.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') return (fs::path(xdg) / "korven").string();
    if (const char* home = std::getenv("HOME"); home && *home) return (fs::path(home) / ".cache" / "korven").string();
    return {};
}

std::string soundFontCacheDirectory(const std::string& sf2Path) {
    std::error_code ec;
    // Resolving symbolic links first gives every link to a file the same key and directory.
    const fs::path canonical = fs::canonical(sf2Path, ec);
    struct stat st {};
    if (ec || ::stat(canonical.c_str(), &st) != 0) return {};
    const std::string root = korvenCacheDirectory();
    if (root.empty()) return {};
    const std::string text = canonical.string();
    uint64_t hash = 0xcbf29ce484222325ULL;
    hash = fnv1a(hash, text.data(), text.size());
    // Fixed 64-bit copies, so the number of bytes hashed does not depend on the platform's stat
    // types.
    const int64_t size = st.st_size;
    const int64_t seconds = st.st_mtim.tv_sec, nanos = st.st_mtim.tv_nsec;
    hash = fnv1a(hash, &size, sizeof size);
    hash = fnv1a(hash, &seconds, sizeof seconds);
    hash = fnv1a(hash, &nanos, sizeof nanos);
    // 16 hexadecimal digits and the terminating zero.
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
    return (fs::path(root) / (canonical.stem().string() + "-" + key)).string();
}

std::optional<std::string> cachedSoundFontPatchSet(const std::string& sf2Path, std::string& error, bool* imported) {
    if (imported) *imported = false;
    const std::string dir = soundFontCacheDirectory(sf2Path);
    if (dir.empty()) {
        error = sf2Path + ": can't open the file, or no cache directory ($XDG_CACHE_HOME, $HOME) is set";
        return std::nullopt;
    }
    // The patch set is written last, by a safe replace: when it is there,
    // the import was complete.
    std::error_code ec;
    const fs::path canonical = fs::canonical(sf2Path, ec); // the import names the patch set after the real file
    const std::string patchSet = (fs::path(dir) / (canonical.stem().string() + ".kvp")).string();
    // An error here counts as not found and leads to an import.
    if (fs::is_regular_file(patchSet, ec)) return patchSet;
    Settings settings = defaultSettings();
    SoundFontImportResult result;
    if (!ImportSoundFont(canonical.string(), dir, SoundFontImportOptions{}, settings, result, error))
        return std::nullopt;
    if (imported) *imported = true;
    return result.patchSetPath;
}

// No existing patch set is looked for: the key covers only the configuration file itself, so it
// can't show that a patch used by it has changed.
std::optional<std::string> cachedTimidityPatchSet(const std::string& cfgPath, std::string& error) {
    const std::string dir = soundFontCacheDirectory(cfgPath);
    if (dir.empty()) {
        error = cfgPath + ": can't open the file, or no cache directory ($XDG_CACHE_HOME, $HOME) is set";
        return std::nullopt;
    }
    std::error_code ec;
    const fs::path canonical = fs::canonical(cfgPath, ec);
    Settings settings = defaultSettings();
    TimidityImportResult result;
    const std::string patchSet = (fs::path(dir) / (canonical.stem().string() + ".kvp")).string();
    if (!ImportTimidity(canonical.string(), patchSet, settings, result, error)) return std::nullopt;
    return result.patchSetPath;
}

} // namespace korven
