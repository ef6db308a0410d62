// Reads the bytes of an XM module back into plain numbers, by the offsets of
// the file format and independently of the writer's record declarations, so
// that a slip on either side shows. Every length is checked against the
// bytes that are there; a module that does not parse to its last byte says
// where it went wrong.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace korven::test {

// One unpacked cell; a field that was not stored reads 0 and its flag false.
struct XmCell {
    int note = 0;
    int instrument = 0;
    int volume = 0;
    int effect = 0;
    int parameter = -1; // -1 when no parameter was stored
    // Compares all five fields, so a cell with a stored parameter of 0 differs from one where none
    // was stored (-1).
    bool operator==(const XmCell&) const = default;
};

// Found by argument-dependent lookup, so a test framework that streams its values can print both
// cells when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, const XmCell& c) {
    return os << "{note " << c.note << " ins " << c.instrument << " vol " << c.volume << " fx " << c.effect
              << " param " << c.parameter << "}";
}

struct XmPatternData {
    uint32_t headerLength = 0;
    int packingType = 0;
    int rows = 0;
    std::vector<uint8_t> packed;
    std::vector<XmCell> cells; // rows x channels, row-major
    // The pattern does not keep its channel count, so the caller passes the module's. With 4
    // channels, row 2, channel 3 is cells[11]. Row and channel must lie inside the pattern, as
    // nothing is checked here.
    const XmCell& cell(int row, int channel, int channels) const { return cells[size_t(row * channels + channel)]; }
};

// The length and the loop fields count bytes as stored, so for a 16-bit sample they are twice the
// number of sample values.
struct XmSampleData {
    uint32_t length = 0;      // bytes
    uint32_t loopStart = 0;   // bytes
    uint32_t loopLength = 0;  // bytes
    int volume = 0;
    int finetune = 0;         // signed
    int type = 0;
    int panning = 0;
    int relativeNote = 0;     // signed
    std::vector<uint8_t> header; // the 40 stored bytes
    std::vector<uint8_t> data;   // the stored (delta-coded) bytes
    // Tests only bit 4 of the type; the other bits do not matter here.
    bool is16Bit() const { return (type & 0x10) != 0; }
    // Looks at the header, not at the data: a sample with a name but length 0 is not empty. With
    // no header bytes at all the answer is true.
    bool empty() const {
        for (uint8_t b : header)
            if (b) return false;
        return true;
    }
    // The absolute sample values rebuilt from the deltas.
    std::vector<int> values() const {
        // Each stored value is the difference from the one before, starting from 0. The running
        // sum is cut back to the sample's width at each step, so in 8 bits 127 followed by a delta
        // of 1 gives -128.
        std::vector<int> out;
        if (is16Bit()) {
            int16_t v = 0;
            // Pairs are joined low byte first, and an odd last byte is left out.
            for (size_t i = 0; i + 1 < data.size(); i += 2) {
                v = int16_t(v + int16_t(uint16_t(data[i] | (data[i + 1] << 8))));
                out.push_back(v);
            }
        } else {
            int8_t v = 0;
            for (uint8_t b : data) {
                v = int8_t(v + int8_t(b));
                out.push_back(v);
            }
        }
        return out;
    }
};

struct XmInstrumentData {
    uint32_t headerSize = 0;
    std::string name;
    std::string nameField; // the 22 stored bytes
    int sampleCount = 0;
    // This and noteMap keep their defaults when sampleCount is 0, because parseXm reads them only
    // for instruments with samples.
    uint32_t sampleHeaderSize = 0;
    std::vector<uint8_t> noteMap;
    std::vector<XmSampleData> samples;
};

// Test ok before relying on the rest: after a failure error holds the reason, and only what was
// read before that point is filled in.
struct XmModuleData {
    bool ok = false;
    std::string error;
    std::string idText, moduleName, trackerName;
    int endOfText = 0;
    int version = 0;
    uint32_t headerSize = 0;
    int songLength = 0, restart = 0, channels = 0, patternCount = 0, instrumentCount = 0, flags = 0;
    int defaultSpeed = 0, defaultBpm = 0;
    std::vector<int> order; // 256 entries
    std::vector<XmPatternData> patterns;
    std::vector<XmInstrumentData> instruments;

    // Counts headers whether or not their sample has any data; samplesWithData counts those with a
    // length above 0.
    int totalSampleHeaders() const {
        int n = 0;
        for (const auto& i : instruments) n += int(i.samples.size());
        return n;
    }
    int samplesWithData() const {
        int n = 0;
        for (const auto& i : instruments)
            for (const auto& s : i.samples) n += s.length > 0;
        return n;
    }
};

namespace xmimage_detail {

// Reads little-endian numbers and raw runs from bytes it does not own, which must outlive it. The
// reads themselves check nothing, so a caller first asks has() for the number of bytes it is about
// to take.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // After a seek past the end even has(0) is false, which is how parseXm notices a header length
    // that points outside the module.
    bool has(size_t n) const { return pos_ + n <= size_; }
    size_t pos() const { return pos_; }
    void seek(size_t p) { pos_ = p; }
    uint8_t u8() { return data_[pos_++]; }
    uint16_t u16() {
        uint16_t v = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t u32() {
        uint32_t v = uint32_t(data_[pos_]) | (uint32_t(data_[pos_ + 1]) << 8) | (uint32_t(data_[pos_ + 2]) << 16) |
                     (uint32_t(data_[pos_ + 3]) << 24);
        pos_ += 4;
        return v;
    }
    std::vector<uint8_t> bytes(size_t n) {
        std::vector<uint8_t> v(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return v;
    }
    std::string text(size_t n) {
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }
    size_t size() const { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Without a zero byte find gives npos, and substr then keeps the whole field.
inline std::string cString(const std::string& field) { return field.substr(0, field.find('\0')); }

// Fills rows x channels cells and succeeds only when the packed bytes run out exactly with the
// last cell. Too few bytes, or bytes left over, give false; so does an empty packed block when
// there are cells to fill.
inline bool unpack(const std::vector<uint8_t>& packed, int rows, int channels, std::vector<XmCell>& cells) {
    size_t p = 0;
    cells.assign(size_t(rows * channels), XmCell{});
    for (auto& c : cells) {
        if (p >= packed.size()) return false;
        // A byte with the top bit set says which fields follow: 0x83 0x31 0x01 gives note 49 and
        // instrument 1 and leaves the rest unset. Any other byte is already the note, so p stays
        // on it and all five fields are read, as the default 0x1F says.
        uint8_t flags = 0x1F;
        if (packed[p] & 0x80) flags = packed[p++];
        // The order matters: bit b of the flags belongs to fields[b], and the stored bytes follow
        // in the same order.
        int* fields[4] = {&c.note, &c.instrument, &c.volume, &c.effect};
        for (int b = 0; b < 4; ++b)
            if (flags & (1 << b)) {
                if (p >= packed.size()) return false;
                *fields[b] = packed[p++];
            }
        if (flags & 0x10) {
            if (p >= packed.size()) return false;
            c.parameter = packed[p++];
        }
    }
    return p == packed.size();
}

} // namespace xmimage_detail

// True when every byte after a name field's first zero byte is zero, as XM
// names are kept.
inline bool zeroPaddedName(const std::string& field) {
    // A name that fills its field has no zero byte and passes as well.
    const size_t end = field.find('\0');
    return end == std::string::npos || field.find_first_not_of('\0', end) == std::string::npos;
}
// A sample header's name field (bytes 18..39 of the 40).
inline std::string sampleNameField(const XmSampleData& sample) {
    return sample.header.size() < 40 ? std::string() : std::string(sample.header.begin() + 18, sample.header.end());
}

// Walks the module from front to back: the fixed header, the order table, the patterns, then the
// instruments, each with all its sample headers followed by the data of all its samples. The sizes
// stored in the file decide where each part starts, and the first misfit ends the walk.
inline XmModuleData parseXm(const uint8_t* bytes, size_t size) {
    using namespace xmimage_detail;
    XmModuleData m;
    Cursor c(bytes, size);
    // Returns a copy of m as filled so far, with ok still false.
    auto fail = [&m](const std::string& why) {
        m.error = why;
        return m;
    };
    // The fields up to the default BPM take 17 + 20 + 1 + 20 + 2 + 4 + 8 x 2 = 80 bytes.
    if (!c.has(80)) return fail("header: short");
    m.idText = c.text(17);
    m.moduleName = c.text(20);
    m.endOfText = c.u8();
    m.trackerName = c.text(20); // kept as stored: 20 bytes
    m.version = c.u16();
    m.headerSize = c.u32();
    m.songLength = c.u16();
    m.restart = c.u16();
    m.channels = c.u16();
    m.patternCount = c.u16();
    m.instrumentCount = c.u16();
    m.flags = c.u16();
    m.defaultSpeed = c.u16();
    m.defaultBpm = c.u16();
    if (!c.has(256)) return fail("order table: short");
    for (int i = 0; i < 256; ++i) m.order.push_back(c.u8());
    // The header size counts from its own field at offset 60. A size of 276 leads to 336, just
    // after the 80 bytes of fields and the 256 of the order table.
    c.seek(60 + size_t(m.headerSize));
    for (int p = 0; p < m.patternCount; ++p) {
        const std::string where = "pattern " + std::to_string(p);
        XmPatternData pat;
        // Nine bytes hold the length (4), packing type (1), rows (2) and packed size (2).
        if (!c.has(9)) return fail(where + ": short header");
        const size_t start = c.pos();
        pat.headerLength = c.u32();
        pat.packingType = c.u8();
        pat.rows = c.u16();
        const uint16_t packedSize = c.u16();
        // The header length counts from the pattern's start, so a header longer than the nine
        // bytes read is skipped over.
        c.seek(start + pat.headerLength);
        if (!c.has(packedSize)) return fail(where + ": short data");
        pat.packed = c.bytes(packedSize);
        if (!unpack(pat.packed, pat.rows, m.channels, pat.cells)) return fail(where + ": packed data do not fit");
        m.patterns.push_back(std::move(pat));
    }
    for (int n = 0; n < m.instrumentCount; ++n) {
        const std::string where = "instrument " + std::to_string(n + 1);
        XmInstrumentData ins;
        const size_t start = c.pos();
        if (!c.has(29)) return fail(where + ": short header");
        ins.headerSize = c.u32();
        ins.nameField = c.text(22);
        ins.name = cString(ins.nameField);
        c.u8(); // type
        ins.sampleCount = c.u16();
        if (ins.sampleCount > 0) {
            if (!c.has(4 + 96)) return fail(where + ": short header");
            ins.sampleHeaderSize = c.u32();
            ins.noteMap = c.bytes(96);
        }
        // An instrument without samples makes no further has() check after the jump, so a header
        // that runs past the end is caught here.
        if (start + ins.headerSize > size) return fail(where + ": header past the end");
        c.seek(start + ins.headerSize);
        for (int s = 0; s < ins.sampleCount; ++s) {
            // The size check comes with has() because 40 bytes are copied below whatever size the
            // file claims.
            if (!c.has(ins.sampleHeaderSize) || ins.sampleHeaderSize < 40)
                return fail(where + ": short sample header " + std::to_string(s));
            const size_t hs = c.pos();
            XmSampleData smp;
            smp.header = c.bytes(40);
            // Goes back to read the numbers from the same bytes that were just kept raw for
            // empty() and sampleNameField.
            c.seek(hs);
            smp.length = c.u32();
            smp.loopStart = c.u32();
            smp.loopLength = c.u32();
            smp.volume = c.u8();
            smp.finetune = int8_t(c.u8());
            smp.type = c.u8();
            smp.panning = c.u8();
            smp.relativeNote = int8_t(c.u8());
            c.seek(hs + ins.sampleHeaderSize);
            ins.samples.push_back(std::move(smp));
        }
        // A second loop, because the data of the samples start only after the last sample header
        // of the instrument.
        for (int s = 0; s < ins.sampleCount; ++s) {
            XmSampleData& smp = ins.samples[size_t(s)];
            if (!c.has(smp.length)) return fail(where + ": short data of sample " + std::to_string(s));
            smp.data = c.bytes(smp.length);
        }
        m.instruments.push_back(std::move(ins));
    }
    if (c.pos() != size) return fail(std::to_string(size - c.pos()) + " bytes after the last instrument");
    // Cut at the first zero only once all has parsed; after a failure the name is still the 20
    // stored bytes. idText and trackerName are never cut.
    m.moduleName = cString(m.moduleName);
    m.ok = true;
    return m;
}

inline XmModuleData parseXm(const std::vector<uint8_t>& bytes) { return parseXm(bytes.data(), bytes.size()); }

} // namespace korven::test
