/*
 * Records what a cache directory holds in a text manifest, and later tells whether the directory
 * still matches it. Writing stamps each regular file in the directory with size, modification time
 * and digest, and puts one line per file after a header and a line for the source. Reading parses
 * those lines back into a CacheManifest, and the whole-entry check stamps the listed files again
 * and compares. The check and the writer must sample files the same way, or unchanged files would
 * seem altered.
 */
#include "CacheManifest.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

namespace fs = std::filesystem;

namespace korven {

namespace {

constexpr size_t kEdgeBytes = 65536;
// Its number goes up whenever the import writes an entry differently (2: key
// tables in the patch set), so that entries an older import made are made again.
constexpr const char* kManifestHeader = "korven-soundfont-cache 2";

// A digest of bytes read a block at a time: eight bytes per step, so that
// a SoundFont of 150 MB is digested in well under a second.
class Digest {
public:
    // The result depends on how the bytes are split between calls: a length that is not a multiple
    // of 8 ends in a padded word of its own.
    void add(const uint8_t* p, size_t n) {
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            mix(w);
        }
        // The 1 to 7 bytes left over are padded with zeros, and their count goes into the top
        // byte: 11 bytes give one full word, then 3 bytes marked with 3. Trailing zero bytes thus
        // differ from absent ones.
        uint64_t tail = 0;
        std::memcpy(&tail, p + i, n - i);
        if (n > i) mix(tail ^ (uint64_t(n - i) << 56));
        bytes_ += n;
    }
    uint64_t value() const {
        uint64_t h = h_ ^ bytes_;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        return h ^ (h >> 33);
    }

private:
    void mix(uint64_t w) {
        // Multiplying carries changes only towards higher bits; the rotation brings them down
        // again for the next round.
        h_ ^= w * 0x9e3779b97f4a7c15ULL;
        h_ = ((h_ << 27) | (h_ >> 37)) * 0xc2b2ae3d27d4eb4fULL;
    }
    uint64_t h_ = 0x27d4eb2f165667c5ULL;
    uint64_t bytes_ = 0;
};

bool statOf(const std::string& path, uint64_t& size, int64_t& mtime) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = uint64_t(st.st_size);
    mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

} // namespace

// Without whole, a large file is judged by its two ends, so a change in its middle shows only
// through size or time. On failure out may already hold the new size and time.
bool stampOf(const std::string& path, bool whole, FileStamp& out) {
    BinaryFile f;
    if (openRegularFile(path, f) != RegularFileStatus::Ok || !statOf(path, out.size, out.mtime)) return false;
    Digest d;
    std::vector<uint8_t> block(1 << 20);
    auto digestRange = [&](uint64_t from, uint64_t count) {
        if (!f.seek(int64_t(from))) return false;
        while (count > 0) {
            const size_t n = f.read(block.data(), size_t(std::min<uint64_t>(count, block.size())));
            // Nothing read before count is used up means an error or a file that has become
            // shorter, so no digest is given.
            if (n == 0) return false;
            d.add(block.data(), n);
            count -= n;
        }
        return true;
    };
    // Up to 131072 bytes the two ends would meet or overlap, so the file is read once in full. One
    // of 200000 bytes gives bytes 0 to 65535 and 134464 to 199999.
    if (whole || out.size <= 2 * kEdgeBytes) {
        if (!digestRange(0, out.size)) return false;
    } else if (!digestRange(0, kEdgeBytes) || !digestRange(out.size - kEdgeBytes, kEdgeBytes)) {
        return false;
    }
    out.digest = d.value();
    return true;
}

namespace {

std::string stampText(const FileStamp& s) {
    // The longest text is 20 + 1 + 20 + 1 + 16 characters and the final zero, 59 bytes.
    char text[80];
    std::snprintf(text, sizeof text, "%llu %lld %016llx", static_cast<unsigned long long>(s.size),
                  static_cast<long long>(s.mtime), static_cast<unsigned long long>(s.digest));
    return text;
}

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

} // namespace

// Files and bytes are added to what m already holds, so pass a fresh one, and ignore it when the
// result is false.
bool readCacheManifest(const fs::path& dir, CacheManifest& m) {
    std::string text;
    if (readRegularFile((dir / kCacheManifestName).string(), uint64_t(1) << 20, text) != RegularFileStatus::Ok)
        return false;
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
            if (name.find('/') != std::string::npos) return false;
            if (kind == "patchset") m.patchSet = name;
            m.files.emplace_back(name, stamp);
            m.bytes += stamp.size;
        } else {
            return false;
        }
    }
    return haveSource && !m.patchSet.empty();
}

// The entry is whole: every file is there as the import wrote it.
bool cacheEntryIsWhole(const fs::path& dir, const CacheManifest& m) {
    for (const auto& [name, stamp] : m.files) {
        FileStamp now;
        if (!stampOf((dir / name).string(), false, now) || !(now == stamp)) return false;
    }
    return true;
}

bool writeCacheManifest(const fs::path& dir, const std::string& source, const FileStamp& sourceStamp,
                        const std::string& patchSet) {
    std::string text = std::string(kManifestHeader) + "\n";
    text += "source " + stampText(sourceStamp) + " " + source + "\n";
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The manifest cannot carry its own stamp, and a line break in a name would split its
        // line.
        if (name != kCacheManifestName && name.find('\n') == std::string::npos && it->is_regular_file(ec))
            names.push_back(name);
    }
    // Directory order is unspecified; sorting makes the text independent of it.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        FileStamp stamp;
        if (!stampOf((dir / name).string(), false, stamp)) return false;
        text += std::string(name == patchSet ? "patchset " : "file ") + stampText(stamp) + " " + name + "\n";
    }
    return writeFileSafely((dir / kCacheManifestName).string(), text) == ReplaceStatus::Ok;
}

} // namespace korven
