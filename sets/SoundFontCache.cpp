#include "SoundFontCache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "CacheManifest.h"

namespace fs = std::filesystem;

namespace korven {

namespace {

uint64_t fnv1a(uint64_t hash, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        hash ^= p[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// An exclusive lock on an entry while it is checked or imported, so that
// two runs never import into the same directory at once.
class EntryLock {
public:
    // wait = false only tries: held() tells whether the lock was had.
    explicit EntryLock(const std::string& dir, bool wait = true) {
        fd_ = ::open((dir + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) held_ = ::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0;
    }
    ~EntryLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    EntryLock(const EntryLock&) = delete;
    EntryLock& operator=(const EntryLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// An entry's directory: the hash alone.
bool isEntryName(const std::string& name) {
    return name.size() == 16 && std::all_of(name.begin(), name.end(), [](char c) { return std::isxdigit(uint8_t(c)); });
}

// When an entry was last used, in seconds: a run of --soundfont sets the
// manifest's time, and a patch set loaded once and converted with for
// months reads the XIs, whose access times the system keeps (at least
// daily, under the usual relatime).
int64_t lastUseOf(const fs::path& dir, const CacheManifest& m) {
    struct stat st {};
    int64_t last = ::stat((dir / kCacheManifestName).c_str(), &st) == 0 ? int64_t(st.st_mtime) : 0;
    for (const auto& file : m.files)
        if (::stat((dir / file.first).c_str(), &st) == 0) last = std::max(last, int64_t(st.st_atime));
    return last;
}

} // namespace

std::string korvenCacheDirectory() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') return (fs::path(xdg) / "korven").string();
    if (const char* home = std::getenv("HOME"); home && *home) return (fs::path(home) / ".cache" / "korven").string();
    return {};
}

std::string soundFontCacheDirectory(const std::string& sf2Path) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(sf2Path, ec);
    struct stat st {};
    if (ec || ::stat(canonical.c_str(), &st) != 0) return {};
    const std::string root = korvenCacheDirectory();
    if (root.empty()) return {};
    const std::string text = canonical.string();
    const uint64_t hash = fnv1a(0xcbf29ce484222325ULL, text.data(), text.size());
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
    return (fs::path(root) / key).string();
}

std::optional<std::string> cachedSoundFontPatchSet(const std::string& sf2Path, std::string& error, bool* imported,
                                                   std::vector<std::string>* warnings) {
    if (imported) *imported = false;
    const std::string dir = soundFontCacheDirectory(sf2Path);
    if (dir.empty()) {
        error = sf2Path + ": can't open the file, or no cache directory ($XDG_CACHE_HOME, $HOME) is set";
        return std::nullopt;
    }
    std::error_code ec;
    const fs::path canonical = fs::canonical(sf2Path, ec); // the import names the patch set after the real file
    fs::create_directories(fs::path(dir).parent_path(), ec);
    std::optional<std::string> patchSet;
    {
        const EntryLock lock(dir);
        FileStamp source;
        if (!stampOf(canonical.string(), true, source)) {
            struct stat st {};
            const bool regular = ::stat(canonical.c_str(), &st) == 0 && S_ISREG(st.st_mode);
            error =
                sf2Path + ": " + soundFontErrorText(regular ? SoundFontError::CantOpen : SoundFontError::NotRegular);
            return std::nullopt;
        }
        CacheManifest m;
        if (readCacheManifest(dir, m) && m.source == canonical.string() && m.sourceStamp == source &&
            cacheEntryIsWhole(dir, m)) {
            ::utimensat(AT_FDCWD, (fs::path(dir) / kCacheManifestName).c_str(), nullptr, 0); // the time of last use
            patchSet = (fs::path(dir) / m.patchSet).string();
        } else {
            // A damaged, old or other entry is imported again from scratch.
            fs::remove_all(dir, ec);
            auto settings = std::make_unique<Settings>(defaultSettings());
            SoundFontImportResult result;
            const bool ok =
                ImportSoundFont(canonical.string(), dir, SoundFontImportOptions{}, *settings, result, error);
            if (warnings) warnings->insert(warnings->end(), result.warnings.begin(), result.warnings.end());
            if (!ok) {
                fs::remove_all(dir, ec);
                return std::nullopt;
            }
            if (!writeCacheManifest(dir, canonical.string(), source,
                                    fs::path(result.patchSetPath).filename().string())) {
                error = dir + ": can't write the cache's manifest";
                return std::nullopt;
            }
            if (imported) *imported = true;
            patchSet = result.patchSetPath;
        }
    }
    trimSoundFontCache(dir);
    return patchSet;
}

void trimSoundFontCache(const std::string& keep, uint64_t maxBytes) {
    const std::string root = korvenCacheDirectory();
    if (root.empty()) return;
    struct Entry {
        fs::path dir;
        int64_t lastUse;
        uint64_t bytes;
    };
    std::vector<Entry> entries;
    const int64_t now = int64_t(std::time(nullptr));
    const int64_t unused = int64_t(kCacheMaxUnusedDays) * 86400;
    std::error_code ec;
    // An entry another run is using or importing right now is left; the lock
    // files stay, since removing one could let two runs lock different files
    // for one entry.
    auto remove = [&](const fs::path& dir, bool onlyWithoutManifest = false) {
        const EntryLock lock(dir.string(), false);
        CacheManifest again;
        if (!lock.held() || (onlyWithoutManifest && readCacheManifest(dir, again))) return;
        fs::remove_all(dir, ec);
    };
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path dir = it->path();
        std::error_code e2;
        if (!it->is_directory(e2) || !isEntryName(dir.filename().string()) || dir.string() == keep) continue;
        CacheManifest m;
        if (!readCacheManifest(dir, m)) {
            // An import cut short (no manifest was written): removed once it is a day old.
            struct stat st {};
            if (::stat(dir.c_str(), &st) == 0 && now - int64_t(st.st_mtime) > 86400) remove(dir, true);
            continue;
        }
        struct stat st {};
        const int64_t lastUse = lastUseOf(dir, m);
        if (::stat(m.source.c_str(), &st) != 0 || now - lastUse > unused) {
            remove(dir);
            continue;
        }
        entries.push_back({dir, lastUse, m.bytes});
    }
    CacheManifest kept;
    uint64_t total = readCacheManifest(keep, kept) ? kept.bytes : 0;
    for (const Entry& e : entries) total += e.bytes;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    for (const Entry& e : entries) {
        if (total <= maxBytes) break;
        remove(e.dir);
        total -= e.bytes;
    }
}

std::optional<std::string> cachedTimidityPatchSet(const std::string& cfgPath, std::string& error,
                                                  std::vector<std::string>* warnings) {
    const std::string dir = soundFontCacheDirectory(cfgPath);
    if (dir.empty()) {
        error = cfgPath + ": can't open the file, or no cache directory ($XDG_CACHE_HOME, $HOME) is set";
        return std::nullopt;
    }
    std::error_code ec;
    const fs::path canonical = fs::canonical(cfgPath, ec);
    auto settings = std::make_unique<Settings>(defaultSettings());
    TimidityImportResult result;
    const std::string patchSet = (fs::path(dir) / (canonical.stem().string() + ".kvp")).string();
    {
        const EntryLock lock(dir);
        FileStamp source;
        if (!stampOf(canonical.string(), true, source)) {
            error = cfgPath + ": can't open the file";
            return std::nullopt;
        }
        const bool ok = ImportTimidity(canonical.string(), patchSet, *settings, result, error);
        if (warnings) warnings->insert(warnings->end(), result.warnings.begin(), result.warnings.end());
        if (!ok) return std::nullopt;
        // The manifest only dates the entry, for the trimming of the cache.
        writeCacheManifest(dir, canonical.string(), source, fs::path(result.patchSetPath).filename().string());
    }
    trimSoundFontCache(dir);
    return result.patchSetPath;
}

} // namespace korven
