/*
 * Lays out the file as a header chunk followed by one chunk per track, in the order given. Numbers
 * are written high byte first.
 */
#include "SmfFile.h"

namespace korven::example {

namespace {

void putBe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void putBe32(std::vector<uint8_t>& out, uint32_t v) {
    putBe16(out, v >> 16);
    putBe16(out, v & 0xFFFF);
}

// The id must have at least four characters. The length counts the body alone, so the body has to
// be complete before this call.
void putChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
    out.insert(out.end(), id, id + 4);
    putBe32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

} // namespace

std::vector<uint8_t> smfFileBytes(const std::vector<SmfTrack>& tracks, uint16_t ticksPerQuarter) {
    std::vector<uint8_t> header;
    putBe16(header, 1);
    putBe16(header, uint32_t(tracks.size()));
    putBe16(header, ticksPerQuarter);
    std::vector<uint8_t> file;
    putChunk(file, "MThd", header);
    for (const SmfTrack& track : tracks) putChunk(file, "MTrk", track.eventBytes());
    return file;
}

} // namespace korven::example
