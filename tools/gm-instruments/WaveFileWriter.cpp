/*
 * Builds a whole WAVE file in memory and writes it in one call. Each chunk body is assembled
 * first, because its size stands in front of it; the joined chunks then give the size in the RIFF
 * header.
 */
#include "WaveFileWriter.h"

#include <cstdint>
#include <vector>

#include "platform/BinaryFile.h"

namespace korven::gm {

namespace {

using Bytes = std::vector<uint8_t>;

// The array holds four characters and a terminating null, which is not copied.
void putId(Bytes& out, const char (&id)[5]) { out.insert(out.end(), id, id + 4); }

void putChunk(Bytes& out, const char (&id)[5], const Bytes& body) {
    putId(out, id);
    appendLe32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// With 16 bits at 22050 Hz, blockAlign is 2 and the byte rate 44100.
Bytes formatChunk(const PcmSample& s) {
    const uint16_t blockAlign = uint16_t(s.bits / 8);
    Bytes body;
    appendLe16(body, 1); // PCM
    appendLe16(body, 1); // mono
    appendLe32(body, s.rate);
    appendLe32(body, s.rate * blockAlign);
    appendLe16(body, blockAlign);
    appendLe16(body, s.bits);
    return body;
}

// One cue point: identifier, play-order position, chunk "data", chunk start,
// block start, sample offset (the field the WAVE reader takes).
void putCuePoint(Bytes& body, uint32_t id, uint32_t sampleOffset) {
    appendLe32(body, id);
    appendLe32(body, sampleOffset);
    putId(body, "data");
    appendLe32(body, 0);
    appendLe32(body, 0);
    appendLe32(body, sampleOffset);
}

// Since loop.end is one past the last sample, the second cue point marks the first sample after
// the loop.
Bytes cueChunk(const SampleLoop& loop) {
    Bytes body;
    appendLe32(body, 2);
    putCuePoint(body, 1, loop.start);
    putCuePoint(body, 2, loop.end);
    return body;
}

// 8-bit WAVE data are unsigned, 16-bit data signed little-endian.
Bytes dataChunk(const PcmSample& s) {
    Bytes body;
    body.reserve(s.values.size() * (s.bits / 8));
    for (int16_t v : s.values) {
        // 8-bit values move up by 128: -127 becomes 1, 0 becomes 128 and 127 becomes 255.
        if (s.bits == 16)
            appendLe16(body, uint16_t(v));
        else
            body.push_back(uint8_t(v + 128));
    }
    return body;
}

} // namespace

bool writeWaveFile(const std::string& path, const PcmSample& sample) {
    Bytes chunks;
    putChunk(chunks, "fmt ", formatChunk(sample));
    if (sample.loop) putChunk(chunks, "cue ", cueChunk(*sample.loop));
    putChunk(chunks, "data", dataChunk(sample));

    Bytes file;
    putId(file, "RIFF");
    // The size counts the four bytes of "WAVE" and the chunks, not the eight bytes before them.
    appendLe32(file, uint32_t(4 + chunks.size()));
    putId(file, "WAVE");
    file.insert(file.end(), chunks.begin(), chunks.end());

    BinaryFile out(path, BinaryFile::Mode::Create);
    if (!out.isOpen() || !out.writeAll(file.data(), file.size())) return false;
    // failed() is asked after close(), so an error recorded while closing counts too.
    out.close();
    return !out.failed();
}

} // namespace korven::gm
