/*
 * Turns an Ogg Vorbis stream, reached through a caller's read function, into a frame count or
 * 16-bit samples. The three callbacks present that function to vorbisfile as a file with a
 * position, and Decoder ties the position to the open decoder for the length of one call. Both
 * public functions build a Decoder, stop when it did not open, and keep nothing between calls.
 */
#include "SoundFontVorbis.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>

namespace korven {

namespace {

// The stream as vorbisfile sees it: a seekable window of size bytes.
struct Stream {
    // Borrowed, so the caller's reader must outlive the Decoder.
    const VorbisByteReader* read;
    uint64_t size;
    uint64_t position = 0;
};

size_t readCallback(void* dst, size_t size, size_t count, void* source) {
    auto& s = *static_cast<Stream*>(source);
    if (size == 0 || s.position >= s.size) return 0;
    const size_t wanted = size_t(std::min<uint64_t>(uint64_t(size) * count, s.size - s.position));
    const size_t got = (*s.read)(s.position, dst, wanted);
    s.position += got;
    // Whole items, as fread reports them, while position moves on by bytes.
    return got / size;
}

int seekCallback(void* source, ogg_int64_t offset, int whence) {
    auto& s = *static_cast<Stream*>(source);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = int64_t(s.position);
    else if (whence == SEEK_END) base = int64_t(s.size);
    const int64_t target = base + offset;
    // The end itself is a valid target: vorbisfile seeks there to learn the length.
    if (target < 0 || uint64_t(target) > s.size) return -1;
    s.position = uint64_t(target);
    return 0;
}

long tellCallback(void* source) { return long(static_cast<Stream*>(source)->position); }

// An open decoder that is cleared however the caller leaves.
class Decoder {
public:
    Decoder(const VorbisByteReader& read, uint64_t size) : stream_{&read, size} {
        // The null close callback leaves ov_clear nothing to close, since the reader belongs to
        // the caller.
        const ov_callbacks callbacks{readCallback, seekCallback, nullptr, tellCallback};
        open_ = ov_open_callbacks(&stream_, &file_, nullptr, 0, callbacks) == 0;
        if (open_) {
            const vorbis_info* info = ov_info(&file_, -1);
            channels_ = info ? info->channels : 0;
            if (channels_ < 1) {
                // Cleared here because the destructor skips a decoder that is marked as not open.
                ov_clear(&file_);
                open_ = false;
            }
        }
    }
    ~Decoder() {
        if (open_) ov_clear(&file_);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool open() const { return open_; }
    int channels() const { return channels_; }
    OggVorbis_File* file() { return &file_; }

private:
    Stream stream_;
    OggVorbis_File file_{};
    bool open_ = false;
    int channels_ = 0;
};

} // namespace

int64_t vorbisStreamFrames(const VorbisByteReader& read, uint64_t size) {
    Decoder decoder(read, size);
    if (!decoder.open()) return -1;
    const ogg_int64_t frames = ov_pcm_total(decoder.file(), -1);
    return frames < 0 ? -1 : int64_t(frames);
}

bool decodeVorbisStream(const VorbisByteReader& read, uint64_t size, uint32_t maxFrames, std::vector<int16_t>& out) {
    out.clear();
    Decoder decoder(read, size);
    if (!decoder.open()) return false;
    const ogg_int64_t total = ov_pcm_total(decoder.file(), -1);
    // The cap keeps a huge total from reserving more than the caller asked for.
    if (total > 0) out.reserve(size_t(std::min<ogg_int64_t>(total, maxFrames)));
    while (out.size() < maxFrames) {
        float** pcm = nullptr;
        int section = 0;
        const long frames = ov_read_float(decoder.file(), &pcm, 4096, &section);
        if (frames == 0) break; // the end of the stream
        if (frames < 0) {
            if (frames == OV_HOLE) continue; // a gap in the pages: decoding goes on after it
            return false;
        }
        const size_t take = std::min<size_t>(size_t(frames), maxFrames - out.size());
        for (size_t i = 0; i < take; ++i) {
            const float v = pcm[0][i] * 32768.0f;
            // Half a step is added away from zero because the cast drops the fraction: 0.7 becomes
            // 1.2 and then 1. Full scale 1.0 gives 32768.5, which the clamp brings to 32767.
            out.push_back(int16_t(std::clamp(v >= 0 ? v + 0.5f : v - 0.5f, -32768.0f, 32767.0f)));
        }
    }
    return true;
}

} // namespace korven
