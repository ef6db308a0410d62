#include "WaveFileWriter.h"

#include <cstdint>
#include <vector>

#include "platform/BinaryFile.h"

namespace korven::gm {

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(Bytes& out, uint32_t v) {
    put16(out, uint16_t(v));
    put16(out, uint16_t(v >> 16));
}

void putId(Bytes& out, const char (&id)[5]) { out.insert(out.end(), id, id + 4); }

void putChunk(Bytes& out, const char (&id)[5], const Bytes& body) {
    putId(out, id);
    put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

Bytes formatChunk(const PcmSample& s) {
    const uint16_t blockAlign = uint16_t(s.bits / 8);
    Bytes body;
    put16(body, 1); // PCM
    put16(body, 1); // mono
    put32(body, s.rate);
    put32(body, s.rate * blockAlign);
    put16(body, blockAlign);
    put16(body, s.bits);
    return body;
}

// One cue point: identifier, play-order position, chunk "data", chunk start,
// block start, sample offset (the field the WAVE reader takes).
void putCuePoint(Bytes& body, uint32_t id, uint32_t sampleOffset) {
    put32(body, id);
    put32(body, sampleOffset);
    putId(body, "data");
    put32(body, 0);
    put32(body, 0);
    put32(body, sampleOffset);
}

Bytes cueChunk(const SampleLoop& loop) {
    Bytes body;
    put32(body, 2);
    putCuePoint(body, 1, loop.start);
    putCuePoint(body, 2, loop.end);
    return body;
}

// 8-bit WAVE data are unsigned, 16-bit data signed little-endian.
Bytes dataChunk(const PcmSample& s) {
    Bytes body;
    body.reserve(s.values.size() * (s.bits / 8));
    for (int16_t v : s.values) {
        if (s.bits == 16)
            put16(body, uint16_t(v));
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
    put32(file, uint32_t(4 + chunks.size()));
    putId(file, "WAVE");
    file.insert(file.end(), chunks.begin(), chunks.end());

    BinaryFile out(path, BinaryFile::Mode::Create);
    if (!out.isOpen() || !out.writeAll(file.data(), file.size())) return false;
    out.close();
    return !out.failed();
}

} // namespace korven::gm
