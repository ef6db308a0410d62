/*
 * Builds an XM module byte by byte around one XI instrument, has libopenmpt play it and measures
 * how loud a stretch of the result is. The put helpers append to one shared byte vector, so their
 * call order is the file layout: module header, one pattern, one instrument. Failure travels as an
 * empty vector, from a too short XI through the module to the samples, whose level then comes out
 * as 0.
 */
#include "OneInstrumentModule.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <libopenmpt/libopenmpt.hpp>
#include <string>

#include "instruments/formats/XiFormat.h"

namespace korven::test {

namespace {

using Bytes = std::vector<uint8_t>;

// Writes exactly `width` bytes, cutting longer text and padding shorter text with zeros, so that
// the fields after it keep their offsets.
void putText(Bytes& out, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

void putModuleHeader(Bytes& out) {
    putText(out, "Extended Module: ", 17);
    putText(out, "instrument test", 20);
    out.push_back(0x1A);
    putText(out, "KORVEN tests", 20);
    appendLe16(out, 0x0104);
    // 4 bytes for this field, 16 for the eight 16-bit fields and 256 for the order table make 276.
    appendLe32(out, 276);  // header size from this field on
    appendLe16(out, 1);    // song length
    appendLe16(out, 0);    // restart position
    appendLe16(out, 1);    // channels
    appendLe16(out, 1);    // patterns
    appendLe16(out, 1);    // instruments
    appendLe16(out, 1);    // linear frequencies
    appendLe16(out, 6);    // speed
    appendLe16(out, 125);  // BPM
    putText(out, "", 256); // order table: pattern 0
}

// Unpacked cells of five bytes: note (1..96, 97 key off), instrument, volume, effect, parameter.
void putPattern(Bytes& out, const std::vector<ModuleNote>& notes, int rows) {
    Bytes cells(size_t(rows) * 5, 0);
    for (const ModuleNote& n : notes) {
        // Five bytes a cell: row 2 starts at byte 10. The row has to be below `rows`, as the index
        // is not checked here.
        uint8_t* cell = &cells[size_t(n.row) * 5];
        // MIDI note 60 is stored as 61, since 0 means an empty cell; a key off stays 97 and gets
        // no instrument.
        cell[0] = uint8_t(n.note == kXmKeyOff ? kXmKeyOff : n.note + 1);
        if (n.note != kXmKeyOff) cell[1] = 1;
    }
    appendLe32(out, 9);
    out.push_back(0);
    appendLe16(out, uint16_t(rows));
    appendLe16(out, uint16_t(cells.size()));
    out.insert(out.end(), cells.begin(), cells.end());
}

// The XM instrument header takes the XI header's body; the sample headers
// and the delta-coded data follow unchanged.
void putInstrument(Bytes& out, const Bytes& xi) {
    XiFileHeader xiHeader;
    // Relies on oneInstrumentModule having checked that the XI holds a whole header.
    std::memcpy(&xiHeader, xi.data(), sizeof xiHeader);
    InstrumentHeader header{};
    header.headerSize = 263;
    std::memcpy(header.name, xiHeader.name, sizeof header.name);
    header.sampleCount = xiHeader.sampleCount;
    header.sampleHeaderSize = 40;
    header.body = xiHeader.body;
    const auto* raw = reinterpret_cast<const uint8_t*>(&header);
    out.insert(out.end(), raw, raw + sizeof header);
    out.insert(out.end(), xi.begin() + sizeof xiHeader, xi.end());
}

} // namespace

std::vector<uint8_t> oneInstrumentModule(const std::vector<uint8_t>& xiBytes, const std::vector<ModuleNote>& notes,
                                         int rows) {
    Bytes out;
    if (xiBytes.size() < sizeof(XiFileHeader)) return out;
    putModuleHeader(out);
    putPattern(out, notes, rows);
    putInstrument(out, xiBytes);
    return out;
}

std::vector<float> renderWithOpenMpt(const std::vector<uint8_t>& module, double seconds) {
    try {
        openmpt::module player(module);
        // Zero-filled at full length, so a song that ends early leaves silence behind it instead
        // of a shorter vector.
        std::vector<float> samples(size_t(seconds * kRenderRate), 0.0f);
        size_t done = 0;
        while (done < samples.size()) {
            const size_t got = player.read(kRenderRate, samples.size() - done, samples.data() + done);
            if (got == 0) break;
            done += got;
        }
        return samples;
    } catch (const std::exception&) {
        return {};
    }
}

double rmsLevel(const std::vector<float>& samples, double fromSeconds, double toSeconds) {
    const size_t from = std::min(samples.size(), size_t(fromSeconds * kRenderRate));
    const size_t to = std::min(samples.size(), size_t(toSeconds * kRenderRate));
    // Both ends are clamped to the samples, so a range past the end or reversed gives 0 and never
    // divides by zero.
    if (to <= from) return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

} // namespace korven::test
