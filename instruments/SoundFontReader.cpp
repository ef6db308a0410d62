// The SoundFont 2 structure reader: a walk over the RIFF chunks that keeps
// the pdta records in memory and only notes where the sample data are.
#include <algorithm>
#include <cstring>

#include "SoundFont.h"

namespace korven {

namespace {

// Where the bytes come from: a file on disk or a buffer in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Either all n bytes arrive or the result is false, and then dst must not be used.
    virtual bool readAt(int64_t offset, void* dst, size_t n) = 0;
    virtual int64_t size() const = 0;
};

// Borrows the file, which must outlive this object, and takes the size once, at construction.
class FileSource : public ByteSource {
public:
    explicit FileSource(BinaryFile& f) : f_(f), size_(f.size()) {}
    bool readAt(int64_t offset, void* dst, size_t n) override {
        return offset >= 0 && f_.seek(offset) && f_.readExact(dst, n);
    }
    int64_t size() const override { return size_; }

private:
    BinaryFile& f_;
    int64_t size_;
};

class MemorySource : public ByteSource {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool readAt(int64_t offset, void* dst, size_t n) override {
        // The offset is checked before the subtraction, so size_ - offset can't wrap below zero.
        // With 10 bytes, offset 8 and n = 4 fail because 4 > 2; offset 10 with n = 0 passes.
        if (offset < 0 || uint64_t(offset) > size_ || n > size_ - size_t(offset)) return false;
        if (n) std::memcpy(dst, data_ + offset, n);
        return true;
    }
    int64_t size() const override { return int64_t(size_); }

private:
    const uint8_t* data_;
    size_t size_;
};

// Built from single bytes, so neither the host's byte order nor the alignment of p matters.
uint16_t le16At(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32At(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A name that fills its field has no terminating zero, so the width bounds the scan as well.
std::string fixedText(const uint8_t* p, size_t width) {
    size_t n = 0;
    while (n < width && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

struct ChunkHeader {
    char id[4];
    uint32_t size = 0;
    int64_t dataOffset = 0;
    // id holds four characters and no terminating zero, hence memcmp and not a string comparison.
    bool is(const char* name) const { return std::memcmp(id, name, 4) == 0; }
};

// Reads the chunk header at offset; false when it or its data do not fit
// inside [offset, end).
bool readChunk(ByteSource& src, int64_t offset, int64_t end, ChunkHeader& chunk) {
    uint8_t raw[8];
    if (offset + 8 > end || !src.readAt(offset, raw, 8)) return false;
    std::memcpy(chunk.id, raw, 4);
    chunk.size = le32At(raw + 4);
    chunk.dataOffset = offset + 8;
    // The sum is done in 64 bits, so a size near 4 GB can't wrap and pass. A header at 12 with
    // size 100 needs end to be at least 120.
    return chunk.dataOffset + int64_t(chunk.size) <= end;
}

// The next chunk starts after the data, padded to an even size.
int64_t nextChunk(const ChunkHeader& chunk) { return chunk.dataOffset + int64_t(chunk.size) + (chunk.size & 1); }

// One pdta record table: its bytes and record count (without checking the
// terminal record's contents, which only closes the index ranges).
struct Table {
    std::vector<uint8_t> bytes;
    size_t recordSize = 0;
    size_t count() const { return recordSize ? bytes.size() / recordSize : 0; }
    // Does no range check; callers keep i below count().
    const uint8_t* record(size_t i) const { return bytes.data() + i * recordSize; }
};

struct PdtaTables {
    // The numbers are the record sizes in bytes. readPdta checks each chunk's size against them,
    // and count() divides by them.
    Table phdr{{}, 38}, pbag{{}, 4}, pgen{{}, 4}, inst{{}, 22}, ibag{{}, 4}, igen{{}, 4}, shdr{{}, 46};
    bool seen[7] = {};
};

SoundFontError readPdta(ByteSource& src, const ChunkHeader& list, PdtaTables& t) {
    const int64_t end = list.dataOffset + list.size;
    struct Slot {
        const char* id;
        Table* table;
    };
    // A slot's position is also its index in PdtaTables::seen, so the two must have the same
    // length.
    const Slot slots[] = {{"phdr", &t.phdr}, {"pbag", &t.pbag}, {"pgen", &t.pgen}, {"inst", &t.inst},
                          {"ibag", &t.ibag}, {"igen", &t.igen}, {"shdr", &t.shdr}};
    // The first 4 bytes of the list's data are its kind, "pdta"; the chunks follow them.
    for (int64_t at = list.dataOffset + 4; at < end;) {
        ChunkHeader c;
        if (!readChunk(src, at, end, c)) return SoundFontError::Truncated;
        for (size_t i = 0; i < std::size(slots); ++i) {
            // Of chunks with the same id the first counts and later ones are passed over.
            if (!c.is(slots[i].id) || t.seen[i]) continue;
            Table& table = *slots[i].table;
            // At least two records are needed, a real one and the terminal one. buildFont relies
            // on this when it takes count() - 1, and readZones when it reads record i + 1. A phdr
            // of 76 bytes is 2 records, thus one preset.
            if (c.size % table.recordSize != 0 || c.size / table.recordSize < 2) return SoundFontError::BadStructure;
            table.bytes.resize(c.size);
            if (!src.readAt(c.dataOffset, table.bytes.data(), c.size)) return SoundFontError::Truncated;
            t.seen[i] = true;
        }
        at = nextChunk(c);
    }
    for (bool s : t.seen)
        if (!s) return SoundFontError::BadStructure;
    return SoundFontError::None;
}

// The zones of record i of a header table whose bag index sits at bagField:
// bags [bag(i), bag(i + 1)), each with generators [gen(b), gen(b + 1)).
// terminalGen is the generator that ends a non-global zone (instrument for
// presets, sampleID for instruments); its value must be below limit.
bool readZones(const Table& headers, size_t i, size_t bagField, const Table& bags, const Table& gens,
               uint16_t terminalGen, size_t limit, Sf2ZoneList& out) {
    const size_t firstBag = le16At(headers.record(i) + bagField);
    const size_t endBag = le16At(headers.record(i + 1) + bagField);
    // endBag itself must be a valid record, because the last zone takes the end of its generators
    // from the bag after it. Bags 3 to 5 mean zones 3 and 4, and record 5 must exist too.
    if (firstBag > endBag || endBag >= bags.count()) return false;
    for (size_t b = firstBag; b < endBag; ++b) {
        const size_t firstGen = le16At(bags.record(b));
        const size_t endGen = le16At(bags.record(b + 1));
        if (firstGen > endGen || endGen >= gens.count()) return false;
        Sf2Zone zone;
        bool terminated = false;
        for (size_t g = firstGen; g < endGen && !terminated; ++g) {
            const uint16_t oper = le16At(gens.record(g));
            const int16_t amount = int16_t(le16At(gens.record(g) + 2));
            // This also keeps oper inside the value and set arrays. When a zone gives a generator
            // twice, the later amount replaces the earlier.
            if (oper >= kSf2GenCount) continue; // unknown generators are ignored
            zone.value[oper] = amount;
            zone.set[oper] = true;
            // Generators after the terminal one belong to no zone.
            terminated = oper == terminalGen;
        }
        if (terminated) {
            // The amount is kept as a signed number but is an index here: 40000 is stored as
            // -25536, and the cast to uint16_t brings 40000 back.
            if (size_t(uint16_t(zone.value[terminalGen])) >= limit) continue; // a zone that refers to nothing
            out.zones.push_back(zone);
        } else if (b == firstBag && endGen > firstGen) {
            out.global = zone; // only the first zone may be global; later ones without terminal are dropped
        }
    }
    return true;
}

// Turns the raw tables into SoundFont's lists, leaving out each table's terminal record. The
// counts without that record are also the limits for readZones, so a kept zone refers to a sample
// or instrument that exists.
SoundFontError buildFont(const PdtaTables& t, uint32_t sampleFrames, SoundFont& out) {
    const size_t sampleCount = t.shdr.count() - 1;
    for (size_t i = 0; i < sampleCount; ++i) {
        const uint8_t* r = t.shdr.record(i);
        Sf2Sample s;
        s.name = fixedText(r, 20);
        s.start = le32At(r + 20);
        s.end = le32At(r + 24);
        s.loopStart = le32At(r + 28);
        s.loopEnd = le32At(r + 32);
        s.rate = le32At(r + 36);
        s.originalPitch = r[40];
        // The correction is a signed byte: 0xFB reads as -5.
        s.pitchCorrection = int8_t(r[41]);
        s.link = le16At(r + 42);
        s.type = le16At(r + 44);
        // ROM samples and ranges outside the smpl chunk have no data here.
        if (s.start > s.end || s.end > sampleFrames || (s.type & Sf2RomSample)) s.start = s.end = 0;
        // A sample without data is added too, since zones refer to samples by position and
        // dropping one would shift all that follow. Its start equals its end, which is how hasData
        // tells that there is nothing to play.
        out.samples.push_back(s);
    }
    const size_t instCount = t.inst.count() - 1;
    for (size_t i = 0; i < instCount; ++i) {
        Sf2ZoneList inst;
        inst.name = fixedText(t.inst.record(i), 20);
        if (!readZones(t.inst, i, 20, t.ibag, t.igen, GenSampleId, sampleCount, inst))
            return SoundFontError::BadStructure;
        out.instruments.push_back(std::move(inst));
    }
    const size_t presetCount = t.phdr.count() - 1;
    for (size_t i = 0; i < presetCount; ++i) {
        const uint8_t* r = t.phdr.record(i);
        Sf2Preset preset;
        preset.name = fixedText(r, 20);
        preset.program = le16At(r + 20);
        preset.bank = le16At(r + 22);
        if (!readZones(t.phdr, i, 24, t.pbag, t.pgen, GenInstrument, instCount, preset))
            return SoundFontError::BadStructure;
        out.presets.push_back(std::move(preset));
    }
    return SoundFontError::None;
}

SoundFontError readFont(ByteSource& src, SoundFont& out) {
    out = SoundFont{};
    uint8_t form[12];
    if (!src.readAt(0, form, 12) || std::memcmp(form, "RIFF", 4) != 0 || std::memcmp(form + 8, "sfbk", 4) != 0)
        return SoundFontError::NotSoundFont;
    // A RIFF size beyond the file is common in damaged downloads: read what is there.
    const int64_t end = std::min<int64_t>(src.size(), 8 + int64_t(le32At(form + 4)));
    // The tables are held back until the whole file is walked, because buildFont checks sample
    // ranges against sampleFrames and the smpl chunk may come before or after pdta.
    PdtaTables tables;
    bool havePdta = false;
    // Fewer than 8 bytes left over at the end are ignored here, whereas inside a list they count
    // as truncation.
    for (int64_t at = 12; at + 8 <= end;) {
        ChunkHeader c;
        if (!readChunk(src, at, end, c)) return SoundFontError::Truncated;
        char kind[4] = {};
        if (c.is("LIST") && c.size >= 4 && src.readAt(c.dataOffset, kind, 4)) {
            const int64_t listEnd = c.dataOffset + c.size;
            if (std::memcmp(kind, "pdta", 4) == 0 && !havePdta) {
                if (SoundFontError e = readPdta(src, c, tables); e != SoundFontError::None) return e;
                havePdta = true;
            } else if (std::memcmp(kind, "sdta", 4) == 0 || std::memcmp(kind, "INFO", 4) == 0) {
                for (int64_t sub = c.dataOffset + 4; sub < listEnd;) {
                    ChunkHeader s;
                    if (!readChunk(src, sub, listEnd, s)) return SoundFontError::Truncated;
                    if (s.is("smpl") && out.sampleFrames == 0) {
                        out.sampleDataOffset = s.dataOffset;
                        // A frame is one 16-bit value, so 1001 bytes give 500 frames and the odd
                        // byte is left out.
                        out.sampleFrames = s.size / 2;
                    } else if (s.is("INAM") && s.size <= 256) {
                        std::vector<uint8_t> text(s.size);
                        if (src.readAt(s.dataOffset, text.data(), s.size)) out.name = fixedText(text.data(), s.size);
                    }
                    sub = nextChunk(s);
                }
            }
        }
        at = nextChunk(c);
    }
    if (!havePdta) return SoundFontError::BadStructure;
    return buildFont(tables, out.sampleFrames, out);
}

} // namespace

const char* soundFontErrorText(SoundFontError error) {
    switch (error) {
    case SoundFontError::None: return "no error";
    case SoundFontError::CantOpen: return "can't open the file";
    case SoundFontError::NotSoundFont: return "not a SoundFont 2 file";
    case SoundFontError::Truncated: return "the SoundFont is truncated";
    case SoundFontError::BadStructure: return "the SoundFont's preset, instrument or sample tables are damaged";
    }
    return "?";
}

// Only the tables and the place of the sample data end up in out; the frames are read later
// through SoundFontSamples.
SoundFontError ReadSoundFont(const std::string& path, SoundFont& out) {
    BinaryFile f(path, BinaryFile::Mode::Read);
    if (!f.isOpen()) return SoundFontError::CantOpen;
    FileSource src(f);
    return readFont(src, out);
}

// data is needed only during the call, as names and records are copied into out.
SoundFontError ParseSoundFont(const uint8_t* data, size_t size, SoundFont& out) {
    MemorySource src(data, size);
    return readFont(src, out);
}

// Offset and length are copied, so font may go away afterwards, but it must have been read from
// this same file.
bool SoundFontSamples::open(const std::string& path, const SoundFont& font) {
    dataOffset_ = font.sampleDataOffset;
    frames_ = font.sampleFrames;
    return file_.open(path, BinaryFile::Mode::Read);
}

// On success out holds count frames from first on; on failure it holds count zeros.
bool SoundFontSamples::read(uint32_t first, uint32_t count, std::vector<int16_t>& out) {
    out.assign(count, 0);
    // Written as a subtraction because first + count could wrap in 32 bits. With 100 frames, first
    // 90 and count 20 fail since 20 > 10.
    if (first > frames_ || count > frames_ - first) return false;
    std::vector<uint8_t> raw(size_t(count) * 2);
    // Widened before doubling, as the byte position of a late frame can pass 32 bits.
    if (!file_.seek(dataOffset_ + int64_t(first) * 2) || !file_.readExact(raw.data(), raw.size())) return false;
    for (uint32_t i = 0; i < count; ++i) out[i] = int16_t(le16At(raw.data() + 2 * i));
    return true;
}

} // namespace korven
