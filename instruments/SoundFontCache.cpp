/*
 * Keeps the patch sets imported from SoundFonts and TiMidity configurations in a per-user cache,
 * one directory per source file, named by a hash of its canonical path. For a SoundFont, the entry
 * is locked, the source digested and compared with the manifest in the entry, and the import runs
 * only when something differs; the manifest is written last, so its presence marks a finished
 * import. A TiMidity configuration is imported on every call and uses the manifest just to date
 * the entry. Both then release the lock and trim the other entries by age and total size.
 */
#include "SoundFontCache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

namespace fs = std::filesystem;

namespace korven {

namespace {

constexpr const char* kManifestName = "manifest";
// Compared as a whole line, so changing the number makes existing manifests unreadable: their
// SoundFonts are imported again when next asked for.
constexpr const char* kManifestHeader = "korven-soundfont-cache 1";
// Counted at each end, so files of up to 131072 bytes are digested completely.
constexpr size_t kEdgeBytes = 65536;

// The hash so far is passed in and returned, so calls can be chained. The result names the cache
// directories; a change here would leave existing entries unfound.
uint64_t fnv1a(uint64_t hash, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        hash ^= p[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// A digest of bytes read a block at a time: eight bytes per step, so that
// a SoundFont of 150 MB is digested in well under a second.
class Digest {
public:
    // A remainder of 1 to 7 bytes is mixed in at the end of each call, so the same bytes give the
    // same value only if calls are split alike or at multiples of 8. The blocks of stampOf hold
    // 1048576 bytes, a multiple of 8.
    void add(const uint8_t* p, size_t n) {
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            // Copying avoids a misaligned read. Words are taken in the machine's byte order, so
            // digests are comparable only between machines of the same order.
            std::memcpy(&w, p + i, 8);
            mix(w);
        }
        uint64_t tail = 0;
        std::memcpy(&tail, p + i, n - i);
        // The number of leftover bytes goes into the top byte, which up to 7 bytes leave free in
        // little-endian order, so one trailing zero byte and two give different words.
        if (n > i) mix(tail ^ (uint64_t(n - i) << 56));
        bytes_ += n;
    }
    uint64_t value() const {
        // The total length takes part too, and the shifts carry the high bits down into the low
        // ones.
        uint64_t h = h_ ^ bytes_;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        return h ^ (h >> 33);
    }

private:
    void mix(uint64_t w) {
        // The rotation and second multiplication make the result depend on the order of the words,
        // not just on which ones occur.
        h_ ^= w * 0x9e3779b97f4a7c15ULL;
        h_ = ((h_ << 27) | (h_ >> 37)) * 0xc2b2ae3d27d4eb4fULL;
    }
    uint64_t h_ = 0x27d4eb2f165667c5ULL;
    uint64_t bytes_ = 0;
};

struct FileStamp {
    uint64_t size = 0;
    int64_t mtime = 0; // nanoseconds
    uint64_t digest = 0;
    // All three fields must match, so a file that is merely touched counts as changed even when
    // its digest is the same.
    bool operator==(const FileStamp&) const = default;
};

// Follows symbolic links and refuses anything but a regular file. On false the two outputs keep
// their values.
bool statOf(const std::string& path, uint64_t& size, int64_t& mtime) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = uint64_t(st.st_size);
    mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// Digest of the whole file (whole = true) or of its first and last kEdgeBytes.
bool stampOf(const std::string& path, bool whole, FileStamp& out) {
    BinaryFile f;
    if (openRegularFile(path, f) != RegularFileStatus::Ok || !statOf(path, out.size, out.mtime)) return false;
    Digest d;
    std::vector<uint8_t> block(1 << 20);
    auto digestRange = [&](uint64_t from, uint64_t count) {
        if (!f.seek(int64_t(from))) return false;
        while (count > 0) {
            const size_t n = f.read(block.data(), size_t(std::min<uint64_t>(count, block.size())));
            // Nothing read while bytes are still due means that the file has shrunk or can't be
            // read, and there is no stamp then.
            if (n == 0) return false;
            d.add(block.data(), n);
            count -= n;
        }
        return true;
    };
    // Above this size the two edges can't overlap. For such a file the whole and the edge digest
    // differ, so stamps must be compared in the same mode: sources are always taken whole, the
    // files of an entry always by their edges.
    if (whole || out.size <= 2 * kEdgeBytes) {
        if (!digestRange(0, out.size)) return false;
    } else if (!digestRange(0, kEdgeBytes) || !digestRange(out.size - kEdgeBytes, kEdgeBytes)) {
        return false;
    }
    out.digest = d.value();
    return true;
}

std::string stampText(const FileStamp& s) {
    char text[80];
    // The digest is padded to 16 hex digits because parseStamp accepts no other length. The
    // longest text, 20 + 1 + 20 + 1 + 16 characters, fits the buffer.
    std::snprintf(text, sizeof text, "%llu %lld %016llx", static_cast<unsigned long long>(s.size),
                  static_cast<long long>(s.mtime), static_cast<unsigned long long>(s.digest));
    return text;
}

// Leaves the stream right behind the digest, so the caller can still read the file name that
// follows.
bool parseStamp(std::istringstream& in, FileStamp& s) {
    unsigned long long size = 0, digest = 0;
    long long mtime = 0;
    std::string hex;
    if (!(in >> size >> mtime >> hex)) return false;
    char* end = nullptr;
    digest = std::strtoull(hex.c_str(), &end, 16);
    if (hex.size() != 16 || *end != '\0') return false;
    s = {uint64_t(size), int64_t(mtime), uint64_t(digest)};
    return true;
}

// What a manifest records.
struct Manifest {
    std::string source; // the SoundFont's whole path
    FileStamp sourceStamp;
    std::string patchSet; // file name in the entry
    // Includes the patch set itself, so it is checked and counted like the other files.
    std::vector<std::pair<std::string, FileStamp>> files;
    uint64_t bytes = 0; // of all files
};

// Any line that doesn't parse makes the whole manifest invalid, and m may then be partly filled.
// Callers pass a fresh Manifest and ignore it on false.
bool readManifest(const fs::path& dir, Manifest& m) {
    std::string text;
    // A manifest over 1 MiB is refused instead of being read into memory.
    if (readRegularFile((dir / kManifestName).string(), uint64_t(1) << 20, text) != RegularFileStatus::Ok) return false;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kManifestHeader) return false;
    bool haveSource = false;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        FileStamp stamp;
        if (!parseStamp(in, stamp)) return false;
        std::string name;
        // Drops the one space after the digest; the rest of the line is the name, which may itself
        // contain spaces.
        in.get();
        std::getline(in, name);
        if (name.empty()) return false;
        if (kind == "source") {
            m.source = name;
            m.sourceStamp = stamp;
            haveSource = true;
        } else if (kind == "file" || kind == "patchset") {
            // A name with a slash could lead out of the entry's directory, so it is refused.
            if (name.find('/') != std::string::npos) return false;
            if (kind == "patchset") m.patchSet = name;
            m.files.emplace_back(name, stamp);
            m.bytes += stamp.size;
        } else {
            return false;
        }
    }
    // Without a source line or a patchset line there is nothing to compare or to return.
    return haveSource && !m.patchSet.empty();
}

// The entry is whole: every file is there as the import wrote it.
bool entryIsWhole(const fs::path& dir, const Manifest& m) {
    for (const auto& [name, stamp] : m.files) {
        FileStamp now;
        // A change in the middle of a large file that keeps its size and modification time goes
        // unnoticed, since only the edges are read. Files that the manifest doesn't list are
        // ignored.
        if (!stampOf((dir / name).string(), false, now) || !(now == stamp)) return false;
    }
    return true;
}

bool writeManifest(const fs::path& dir, const std::string& source, const FileStamp& sourceStamp,
                   const std::string& patchSet) {
    std::string text = std::string(kManifestHeader) + "\n";
    text += "source " + stampText(sourceStamp) + " " + source + "\n";
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The manifest can't contain its own stamp, and a newline in a name would break its one
        // line per file.
        if (name != kManifestName && name.find('\n') == std::string::npos && it->is_regular_file(ec))
            names.push_back(name);
    }
    // Directory order is arbitrary; sorting gives the same manifest for the same files.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        FileStamp stamp;
        if (!stampOf((dir / name).string(), false, stamp)) return false;
        // If no file is called patchSet, no patchset line is written and readManifest will refuse
        // the result.
        text += std::string(name == patchSet ? "patchset " : "file ") + stampText(stamp) + " " + name + "\n";
    }
    return writeFileSafely((dir / kManifestName).string(), text) == ReplaceStatus::Ok;
}

// An exclusive lock on an entry while it is checked or imported, so that
// two runs never import into the same directory at once.
class EntryLock {
public:
    // wait = false only tries: held() tells whether the lock was had.
    explicit EntryLock(const std::string& dir, bool wait = true) {
        // The lock file lies beside the entry, not in it, so that it outlives remove_all on the
        // directory while the lock is held.
        fd_ = ::open((dir + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) held_ = ::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0;
    }
    ~EntryLock() {
        // Closing the descriptor also gives up the flock lock; a copy of the object would close it
        // twice, hence the deleted copies.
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
    // The length alone rules out the lock files, whose names have 21 characters. The cast keeps
    // negative char values away from isxdigit, which is undefined for them.
    return name.size() == 16 && std::all_of(name.begin(), name.end(), [](char c) { return std::isxdigit(uint8_t(c)); });
}

// When an entry was last used, in seconds: a run of --soundfont sets the
// manifest's time, and a patch set loaded once and converted with for
// months reads the XIs, whose access times the system keeps (at least
// daily, under the usual relatime).
int64_t lastUseOf(const fs::path& dir, const Manifest& m) {
    struct stat st {};
    // A manifest whose time can't be read counts as 0, so the entry looks unused unless one of its
    // files has a later access time.
    int64_t last = ::stat((dir / kManifestName).c_str(), &st) == 0 ? int64_t(st.st_mtime) : 0;
    for (const auto& file : m.files)
        if (::stat((dir / file.first).c_str(), &st) == 0) last = std::max(last, int64_t(st.st_atime));
    return last;
}

} // namespace

// A relative XDG_CACHE_HOME is ignored in favour of HOME. The result is empty when neither serves,
// which the callers take as having no cache.
std::string korvenCacheDirectory() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') return (fs::path(xdg) / "korven").string();
    if (const char* home = std::getenv("HOME"); home && *home) return (fs::path(home) / ".cache" / "korven").string();
    return {};
}

std::string soundFontCacheDirectory(const std::string& sf2Path) {
    std::error_code ec;
    // Links and relative spellings of one file resolve to the same path and so share an entry. The
    // contents aren't part of the key: an edited file finds its old directory, and the stamp tells
    // that it is out of date.
    const fs::path canonical = fs::canonical(sf2Path, ec);
    struct stat st {};
    if (ec || ::stat(canonical.c_str(), &st) != 0) return {};
    const std::string root = korvenCacheDirectory();
    if (root.empty()) return {};
    const std::string text = canonical.string();
    const uint64_t hash = fnv1a(0xcbf29ce484222325ULL, text.data(), text.size());
    char key[17];
    // Gives the 16 hex digits that isEntryName looks for; a name of another form would never be
    // trimmed.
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
    // The lock file is created in this parent directory, so it must exist before EntryLock opens
    // it.
    fs::create_directories(fs::path(dir).parent_path(), ec);
    std::optional<std::string> patchSet;
    {
        const EntryLock lock(dir);
        FileStamp source;
        if (!stampOf(canonical.string(), true, source)) {
            struct stat st {};
            // The stamp failed for one of several reasons; a second stat separates a path that is
            // no regular file from one that couldn't be read.
            const bool regular = ::stat(canonical.c_str(), &st) == 0 && S_ISREG(st.st_mode);
            error =
                sf2Path + ": " + soundFontErrorText(regular ? SoundFontError::CantOpen : SoundFontError::NotRegular);
            return std::nullopt;
        }
        Manifest m;
        // The tests go from cheap to costly: entryIsWhole opens every file of the entry and runs
        // only when the source is known to be unchanged.
        if (readManifest(dir, m) && m.source == canonical.string() && m.sourceStamp == source && entryIsWhole(dir, m)) {
            ::utimensat(AT_FDCWD, (fs::path(dir) / kManifestName).c_str(), nullptr, 0); // the time of last use
            patchSet = (fs::path(dir) / m.patchSet).string();
        } else {
            // A damaged, old or other entry is imported again from scratch.
            fs::remove_all(dir, ec);
            // The import needs settings to fill, but they are dropped afterwards; the caller gets
            // only the path of the patch set.
            auto settings = std::make_unique<Settings>(defaultSettings());
            SoundFontImportResult result;
            const bool ok =
                ImportSoundFont(canonical.string(), dir, SoundFontImportOptions{}, *settings, result, error);
            // Done before the result is checked, so a failed import passes on its warnings too. A
            // cache hit adds none.
            if (warnings) warnings->insert(warnings->end(), result.warnings.begin(), result.warnings.end());
            if (!ok) {
                fs::remove_all(dir, ec);
                return std::nullopt;
            }
            // Comes after the import has written its files, as it takes their stamps. An import
            // cut short leaves no manifest, so the next call starts over.
            if (!writeManifest(dir, canonical.string(), source, fs::path(result.patchSetPath).filename().string())) {
                error = dir + ": can't write the cache's manifest";
                return std::nullopt;
            }
            if (imported) *imported = true;
            patchSet = result.patchSetPath;
        }
    }
    // The lock was released at the end of the block above. Passing dir keeps the entry just
    // returned from being trimmed.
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
        Manifest again;
        // The manifest is read again under the lock, because an import may have finished since the
        // caller found none.
        if (!lock.held() || (onlyWithoutManifest && readManifest(dir, again))) return;
        fs::remove_all(dir, ec);
    };
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path dir = it->path();
        std::error_code e2;
        if (!it->is_directory(e2) || !isEntryName(dir.filename().string()) || dir.string() == keep) continue;
        Manifest m;
        if (!readManifest(dir, m)) {
            // An import cut short (no manifest was written): removed once it is a day old.
            struct stat st {};
            // A running import has no manifest yet either; the day's grace and the lock together
            // keep it from being deleted.
            if (::stat(dir.c_str(), &st) == 0 && now - int64_t(st.st_mtime) > 86400) remove(dir, true);
            continue;
        }
        struct stat st {};
        const int64_t lastUse = lastUseOf(dir, m);
        // An entry goes when its source no longer exists, however recent it is, or when it has
        // been unused for too long.
        if (::stat(m.source.c_str(), &st) != 0 || now - lastUse > unused) {
            remove(dir);
            continue;
        }
        entries.push_back({dir, lastUse, m.bytes});
    }
    Manifest kept;
    // The kept entry counts towards the total but is never a candidate, so the total can stay
    // above maxBytes.
    uint64_t total = readManifest(keep, kept) ? kept.bytes : 0;
    for (const Entry& e : entries) total += e.bytes;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    for (const Entry& e : entries) {
        // Goes from the longest unused entry onwards until the limit is met. With a limit of 100,
        // 60 kept and entries of 30 and 40, the total of 130 falls to 100 after the first, and the
        // second stays.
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
    // Named after the real file, so a configuration timidity.cfg gives timidity.kvp.
    const std::string patchSet = (fs::path(dir) / (canonical.stem().string() + ".kvp")).string();
    {
        const EntryLock lock(dir);
        FileStamp source;
        // Covers the configuration file alone, not the files it refers to, so this stamp couldn't
        // show whether an earlier import is still current.
        if (!stampOf(canonical.string(), true, source)) {
            error = cfgPath + ": can't open the file";
            return std::nullopt;
        }
        const bool ok = ImportTimidity(canonical.string(), patchSet, *settings, result, error);
        if (warnings) warnings->insert(warnings->end(), result.warnings.begin(), result.warnings.end());
        if (!ok) return std::nullopt;
        // The manifest only dates the entry, for the trimming of the cache.
        writeManifest(dir, canonical.string(), source, fs::path(result.patchSetPath).filename().string());
    }
    trimSoundFontCache(dir);
    return result.patchSetPath;
}

} // namespace korven
