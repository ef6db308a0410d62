/*
 * Lays out an in-memory instrument as XI bytes and writes them in one replace. All sample headers
 * come before all data, both in sample order, because a reader finds a sample's data by adding up
 * the lengths before it.
 */
#include "XiInstrument.h"

#include <algorithm>
#include <cstring>

#include "XiOperations.h"
#include "platform/ByteOrder.h"

namespace korven {

namespace {

template <class Record>
void append(std::vector<uint8_t>& out, const Record& record) {
    // Copies the record's memory as it stands, so its layout must already be that of the file.
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    out.insert(out.end(), p, p + sizeof record);
}

SampleHeader finishedHeader(const XiSample& s) {
    SampleHeader h = s.header;
    const uint32_t frames = uint32_t(s.values.size());
    h.length = frames * 2;
    h.type = uint8_t((h.type & ~(SampleLoopMask | Sample16Bit)) | Sample16Bit);
    // Testing the start first keeps the subtraction from wrapping. With 100 frames, start 90 and
    // length 20 give no loop; length 10 fits and is stored in bytes as 180 and 20.
    const bool loops = s.loopLength > 0 && s.loopStart < frames && s.loopLength <= frames - s.loopStart;
    h.loopStart = loops ? s.loopStart * 2 : 0;
    h.loopLength = loops ? s.loopLength * 2 : 0;
    if (loops)
        h.type = uint8_t(h.type | (s.loopType & SampleLoopMask ? s.loopType & SampleLoopMask : SampleLoopForward));
    return h;
}

} // namespace

std::vector<uint8_t> xiInstrumentBytes(const XiInstrument& instrument) {
    const size_t count = std::min<size_t>(instrument.samples.size(), kMaxXiSamples);
    XiFileHeader header = newXiHeader(instrument.name.substr(0, kXiNameLength), count > 0);
    // Replaces the envelope and fadeout defaults that newXiHeader put in the body.
    header.body = instrument.body;
    header.sampleCount = uint16_t(count);
    std::vector<uint8_t> out;
    size_t dataBytes = 0;
    for (size_t i = 0; i < count; ++i) dataBytes += instrument.samples[i].values.size() * 2;
    out.reserve(sizeof header + count * sizeof(SampleHeader) + dataBytes);
    append(out, header);
    for (size_t i = 0; i < count; ++i) append(out, finishedHeader(instrument.samples[i]));
    // The deltas are written into the bytes sized once, not appended one byte at a time.
    size_t at = out.size();
    out.resize(at + dataBytes);
    uint8_t* data = out.data();
    for (size_t i = 0; i < count; ++i) {
        // Restarts at 0 for each sample, so its first delta is the value itself.
        int16_t previous = 0;
        for (int16_t v : instrument.samples[i].values) {
            // Wraps modulo 65536: from 30000 to -30000 the delta is 5536, and adding it back in 16
            // bits gives -30000.
            const uint16_t delta = uint16_t(uint16_t(v) - uint16_t(previous));
            data[at++] = uint8_t(delta);
            data[at++] = uint8_t(delta >> 8);
            previous = v;
        }
    }
    return out;
}

ReplaceStatus writeXiInstrument(const std::string& path, const XiInstrument& instrument) {
    const std::vector<uint8_t> bytes = xiInstrumentBytes(instrument);
    return writeFileSafely(path, bytes.data(), bytes.size());
}

} // namespace korven
