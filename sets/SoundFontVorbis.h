// The Ogg Vorbis samples of SoundFont 3 files (SF3), decoded with
// libvorbisfile. Each sample is one mono Vorbis stream stored whole in the
// smpl chunk; the stream is read through a callback, so the compressed bytes
// never have to be in memory at once.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace korven {

// Reads n bytes at offset of the stream into dst; the bytes delivered (fewer
// at the stream's end or on an error).
using VorbisByteReader = std::function<size_t(uint64_t offset, void* dst, size_t n)>;

// The frames the stream of size bytes decodes to, or -1 when it is not an
// Ogg Vorbis stream that can be decoded.
int64_t vorbisStreamFrames(const VorbisByteReader& read, uint64_t size);

// Decodes at most maxFrames frames of the stream's first channel into out.
// False when the stream can't be decoded (out then holds what was).
bool decodeVorbisStream(const VorbisByteReader& read, uint64_t size, uint32_t maxFrames, std::vector<int16_t>& out);

} // namespace korven
