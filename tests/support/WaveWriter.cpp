/*
 * Assembles a RIFF file in memory. The chunk calls append an id, a size and a body to one shared
 * buffer and return the writer, so they can be chained; the specific builders encode a body and
 * hand it to chunk(). bytes() puts the twelve-byte header before that buffer. Form type and RIFF
 * size are kept apart until then, so their overrides may come before or after the chunks.
 */
#include "WaveWriter.h"

#include "platform/ByteOrder.h"
#include "support/TempDir.h"

namespace korven::test {

namespace {

// Writes exactly four bytes: a short id is filled with spaces ("ab" becomes "ab  "), a long one is
// cut.
void putId(std::vector<uint8_t>& out, const std::string& id) {
    for (size_t i = 0; i < 4; ++i) out.push_back(i < id.size() ? uint8_t(id[i]) : uint8_t(' '));
}

} // namespace

WaveWriter& WaveWriter::chunk(const std::string& id, const std::vector<uint8_t>& bytes,
                              std::optional<uint32_t> claimedSize) {
    putId(chunks_, id);
    // Only the size field takes the claimed value; the body below is written in full either way.
    appendLe32(chunks_, claimedSize.value_or(uint32_t(bytes.size())));
    chunks_.insert(chunks_.end(), bytes.begin(), bytes.end());
    return *this;
}

WaveWriter& WaveWriter::pad() {
    // The byte stays out of the previous chunk's size field but counts in the RIFF size.
    chunks_.push_back(0);
    return *this;
}

WaveWriter& WaveWriter::format(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t formatTag) {
    // Bits round up to whole bytes: 16-bit stereo gives 2 * ((16 + 7) / 8) = 4.
    const uint16_t blockAlign = uint16_t(channels * ((bits + 7) / 8));
    std::vector<uint8_t> fmt;
    appendLe16(fmt, formatTag);
    appendLe16(fmt, channels);
    appendLe32(fmt, rate);
    appendLe32(fmt, rate * blockAlign);
    appendLe16(fmt, blockAlign);
    appendLe16(fmt, bits);
    return chunk("fmt ", fmt);
}

WaveWriter& WaveWriter::data16(const std::vector<int16_t>& samples, std::optional<uint32_t> claimedSize) {
    std::vector<uint8_t> bytes;
    for (int16_t s : samples) appendLe16(bytes, uint16_t(s));
    return chunk("data", bytes, claimedSize);
}

WaveWriter& WaveWriter::data8(const std::vector<uint8_t>& samples, std::optional<uint32_t> claimedSize) {
    return chunk("data", samples, claimedSize);
}

WaveWriter& WaveWriter::cue(const std::vector<uint32_t>& sampleOffsets, std::optional<uint32_t> claimedCount) {
    std::vector<uint8_t> bytes;
    appendLe32(bytes, claimedCount.value_or(uint32_t(sampleOffsets.size())));
    uint32_t id = 1;
    for (uint32_t offset : sampleOffsets) {
        appendLe32(bytes, id++);   // identifier
        appendLe32(bytes, offset); // play order position
        putId(bytes, "data");   // chunk id
        appendLe32(bytes, 0);      // chunk start
        appendLe32(bytes, 0);      // block start
        appendLe32(bytes, offset); // sample offset
    }
    return chunk("cue ", bytes);
}

WaveWriter& WaveWriter::formType(const std::string& type) {
    formType_ = type;
    return *this;
}

WaveWriter& WaveWriter::riffSize(uint32_t size) {
    riffSize_ = size;
    return *this;
}

std::vector<uint8_t> WaveWriter::bytes() const {
    std::vector<uint8_t> out;
    putId(out, "RIFF");
    // The size covers the form type's 4 bytes and the chunks, but not "RIFF" or the size field
    // itself.
    appendLe32(out, riffSize_.value_or(uint32_t(4 + chunks_.size())));
    putId(out, formType_);
    out.insert(out.end(), chunks_.begin(), chunks_.end());
    return out;
}

void WaveWriter::writeTo(const std::string& path) const { writeFile(path, bytes()); }

std::vector<int16_t> countingSamples16(size_t count, int16_t step) {
    std::vector<int16_t> samples(count);
    // Counting in unsigned makes the wrap well defined: with step 1, 32767 is followed by -32768.
    uint16_t value = 0;
    for (int16_t& s : samples) {
        s = int16_t(value);
        value = uint16_t(value + uint16_t(step));
    }
    return samples;
}

} // namespace korven::test
