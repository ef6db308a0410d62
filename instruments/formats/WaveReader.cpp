// RIFF layout: "RIFF", size, "WAVE", then chunks of a 4-character id, a
// 32-bit size and that many bytes; a chunk of odd size is followed by one
// pad byte, so that the next chunk starts at an even offset (a writer that
// forgot it is recognised too). Chunk sizes are
// trusted only as far as the file reaches.
#include "WaveReader.h"

#include <cstring>
#include <limits>

#include "FileErrorText.h"
#include "WaveScans.h"
#include "platform/BinaryFile.h"
#include "platform/ByteOrder.h"
#include "platform/ErrorState.h"

namespace korven {

namespace {

constexpr uint32_t kFmtBytesUsed = 16;
constexpr uint32_t kCuePointSize = 24;
constexpr uint32_t kCueOffsetField = 20; // the sample offset within a cue point

struct Chunk {
    char id[4];
    uint32_t size = 0;
    uint64_t dataStart = 0; // file position of the chunk's first data byte
    uint64_t dataEnd() const { return dataStart + size; }
    bool is(const char* name) const { return std::memcmp(id, name, 4) == 0; }
};

class WaveParser {
public:
    WaveParser(const std::string& path, WaveInfo& info, const WaveReadOptions& options)
        : path_(path), info_(info), options_(options) {}

    int run();

private:
    int fail(int16_t code) {
        setLastError(code, path_);
        return 0;
    }
    bool checkMagic();
    bool walkChunks();
    bool readChunkHeader(uint64_t position, Chunk& chunk);
    bool looksLikeChunkId(uint64_t position);
    uint64_t nextChunkPosition(const Chunk& chunk);
    bool handleFormat(const Chunk& chunk);
    bool handleData(const Chunk& chunk);
    void handleCue(const Chunk& chunk);
    void adjustLoop();

    const std::string& path_;
    WaveInfo& info_;
    const WaveReadOptions& options_;
    BinaryFile file_;
    uint64_t fileSize_ = 0;
    uint32_t riffSize_ = 0;
    int16_t error_ = 0;
};

bool WaveParser::checkMagic() {
    uint8_t head[12];
    if (!file_.readExact(head, sizeof(head))) return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
    riffSize_ = readLe32(head + 4);
    return true;
}

bool WaveParser::readChunkHeader(uint64_t position, Chunk& chunk) {
    uint8_t head[8];
    if (!file_.seek(int64_t(position)) || !file_.readExact(head, sizeof(head))) return false;
    std::memcpy(chunk.id, head, 4);
    chunk.size = readLe32(head + 4);
    chunk.dataStart = position + 8;
    return true;
}

bool WaveParser::looksLikeChunkId(uint64_t position) {
    uint8_t id[4];
    if (!file_.seek(int64_t(position)) || !file_.readExact(id, sizeof(id))) return false;
    for (uint8_t c : id)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// After a chunk of odd size comes its pad byte. Some writers leave it out:
// when no chunk id follows the pad byte but one follows the data directly,
// the next chunk starts there.
uint64_t WaveParser::nextChunkPosition(const Chunk& chunk) {
    const uint64_t end = chunk.dataEnd();
    if ((chunk.size & 1u) == 0) return end;
    if (!looksLikeChunkId(end + 1) && looksLikeChunkId(end)) return end;
    return end + 1;
}

bool WaveParser::walkChunks() {
    // The walk ends at the RIFF's declared end or the file's, whichever comes
    // first, and at a chunk header that the file does not hold in full. A
    // file that ends before the RIFF does, without having shown its data,
    // was cut short: it is refused rather than read as a WAVE without data.
    const uint64_t riffEnd = 12 + uint64_t(riffSize_) - 4;
    const uint64_t end = std::min<uint64_t>(riffEnd, fileSize_);
    uint64_t position = 12;
    bool sawData = false;
    while (position < end) {
        Chunk chunk;
        if (!readChunkHeader(position, chunk)) break;
        if (chunk.is("fmt ") && !handleFormat(chunk)) return false;
        if (chunk.is("data")) {
            if (!handleData(chunk)) return false;
            sawData = true;
        }
        if (chunk.is("cue ") && options_.useLoop) handleCue(chunk);
        position = nextChunkPosition(chunk);
    }
    if (!sawData && fileSize_ < riffEnd) return (error_ = FileError::UnexpectedEnd), false;
    return true;
}

bool WaveParser::handleFormat(const Chunk& chunk) {
    // A format shorter than the fields used is no PCM format this reader knows;
    // reading on would take the next chunk's bytes for it.
    if (chunk.size < kFmtBytesUsed) return (error_ = FileError::UnsupportedWave), false;
    uint8_t fmt[kFmtBytesUsed];
    if (!file_.readExact(fmt, sizeof(fmt))) return (error_ = FileError::UnexpectedEnd), false;
    const uint16_t formatTag = readLe16(fmt);
    const uint16_t channels = readLe16(fmt + 2);
    const uint16_t bits = readLe16(fmt + 14);
    if (formatTag != 1 || (bits != 8 && bits != 16)) return (error_ = FileError::UnsupportedWave), false;
    if (channels != 1) return (error_ = FileError::NotMono), false;
    info_.rate = readLe32(fmt + 4);
    info_.is16Bit = info_.isSigned = int16_t(bits == 16);
    return true;
}

bool WaveParser::handleData(const Chunk& chunk) {
    if (chunk.dataEnd() > fileSize_) return (error_ = FileError::UnexpectedEnd), false;
    // Positions are 32-bit in WaveInfo.
    if (chunk.dataEnd() > std::numeric_limits<uint32_t>::max()) return (error_ = FileError::UnsupportedWave), false;
    info_.total = info_.dataLength = chunk.size;
    info_.dataOffset = uint32_t(chunk.dataStart);
    if (options_.startLevel != 0) applyStartTrigger(file_, info_, options_.startLevel, chunk.dataEnd());
    if (options_.endLevel != 0) applyEndTrigger(file_, info_, options_.endLevel);
    if (options_.maximize) applyPeakScale(file_, info_);
    return true;
}

void WaveParser::handleCue(const Chunk& chunk) {
    uint32_t count = 0;
    if (!file_.readLe32(count)) return;
    // No more points than the chunk and the file hold.
    const uint64_t held = std::min<uint64_t>(chunk.dataEnd(), fileSize_);
    const uint64_t firstPoint = chunk.dataStart + 4;
    const uint64_t room = held > firstPoint ? (held - firstPoint) / kCuePointSize : 0;
    const uint64_t points = std::min<uint64_t>(count, room);
    uint32_t first = uint32_t(info_.loopStart);
    uint32_t last = uint32_t(info_.loopEnd);
    for (uint64_t i = 0; i < points; ++i) {
        uint32_t offset = 0;
        if (!file_.seek(int64_t(firstPoint + i * kCuePointSize + kCueOffsetField)) || !file_.readLe32(offset)) break;
        // Unsigned comparisons: the first offset replaces the initial -1.
        if (offset < first) first = offset;
        if (offset > last) last = offset;
    }
    info_.loopStart = int32_t(first);
    info_.loopEnd = int32_t(last);
    if (first == last) info_.loopStart = -1;
}

void WaveParser::adjustLoop() {
    uint64_t start = uint32_t(info_.loopStart);
    uint64_t end = uint32_t(info_.loopEnd);
    if (info_.is16Bit) { // samples to bytes
        start *= 2;
        end *= 2;
    }
    const uint64_t total = info_.total;
    if (end > total) end = total;
    // Cue points at or beyond the data's end leave nothing to loop.
    if (start >= end) {
        info_.loopStart = -1;
        info_.loopEnd = 0;
        return;
    }
    if (start < info_.cutStart) { // the loop begins inside the trimmed lead-in
        const uint32_t back = uint32_t(info_.cutStart - start);
        info_.dataLength += back;
        info_.dataOffset -= back;
        info_.cutStart = uint32_t(start);
    }
    const uint64_t usedEnd = total - info_.cutEnd;
    if (usedEnd < end) { // the loop ends inside the trimmed tail
        info_.dataLength += uint32_t(end - usedEnd);
        info_.cutEnd = uint32_t(total - end);
    }
    info_.loopStart = int32_t(start - info_.cutStart);
    info_.loopEnd = int32_t(end - info_.cutStart);
}

int WaveParser::run() {
    info_ = WaveInfo{};
    info_.volumeScale = 1.0;
    info_.loopStart = -1;
    if (!file_.open(path_, BinaryFile::Mode::Read)) return fail(FileError::CantOpen);
    const int64_t size = file_.size();
    fileSize_ = size < 0 ? 0 : uint64_t(size);
    if (!checkMagic()) return fail(FileError::NotWave);
    if (!walkChunks()) return fail(error_);
    file_.close();
    if (info_.rate == 0) return fail(FileError::UnsupportedWave);
    if (info_.loopStart >= 0) adjustLoop();
    return 1;
}

} // namespace

bool IsWaveFile(const std::string& path) {
    BinaryFile file(path, BinaryFile::Mode::Read);
    uint8_t head[12];
    if (!file.isOpen() || !file.readExact(head, sizeof(head))) return false;
    return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

int ReadWaveInfo(const std::string& path, WaveInfo& info, const WaveReadOptions& options) {
    return WaveParser(path, info, options).run();
}

} // namespace korven
