// The manifest of a cache entry: what the import wrote, so that a later run
// can check cheaply that the entry is whole before it uses it again. For
// the source (the SoundFont) it records size, modification time and a
// digest of all its bytes; for every file of the entry its size,
// modification time and a digest of its first and last 64 KB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace korven {

inline constexpr const char* kCacheManifestName = "manifest";

// What one file looked like.
struct FileStamp {
    uint64_t size = 0;
    int64_t mtime = 0; // nanoseconds
    uint64_t digest = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of a regular file: the digest of all its bytes (whole) or of
// its first and last 64 KB. False when it can't be read.
bool stampOf(const std::string& path, bool whole, FileStamp& out);

struct CacheManifest {
    std::string source; // the SoundFont's whole path
    FileStamp sourceStamp;
    std::string patchSet; // file name in the entry
    std::vector<std::pair<std::string, FileStamp>> files;
    uint64_t bytes = 0; // of all files
};

// False when the entry has no manifest or it is damaged.
bool readCacheManifest(const std::filesystem::path& dir, CacheManifest& m);
// Every file of the manifest is there as it was written.
bool cacheEntryIsWhole(const std::filesystem::path& dir, const CacheManifest& m);
// Records every regular file of dir (patchSet among them) and the source.
bool writeCacheManifest(const std::filesystem::path& dir, const std::string& source, const FileStamp& sourceStamp,
                        const std::string& patchSet);

} // namespace korven
