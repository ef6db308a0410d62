// The SoundFont 2 and 3 structure reader: a walk over the RIFF chunks that
// keeps the pdta records in memory and only notes where the sample data are.
#include <algorithm>
#include <cstring>
#include <map>

#include "SoundFont.h"
#include "SoundFontVorbis.h"
#include "platform/RegularFile.h"

namespace korven {

namespace {

// Where the bytes come from: a file on disk or a buffer in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual bool readAt(int64_t offset, void* dst, size_t n) = 0;
    virtual int64_t size() const = 0;
};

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
        if (offset < 0 || uint64_t(offset) > size_ || n > size_ - size_t(offset)) return false;
        if (n) std::memcpy(dst, data_ + offset, n);
        return true;
    }
    int64_t size() const override { return int64_t(size_); }

private:
    const uint8_t* data_;
    size_t size_;
};

uint16_t le16At(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32At(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

std::string fixedText(const uint8_t* p, size_t width) {
    size_t n = 0;
    while (n < width && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

struct ChunkHeader {
    char id[4];
    uint32_t size = 0;
    int64_t dataOffset = 0;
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
    return chunk.dataOffset + int64_t(chunk.size) <= end;
}

// A chunk header that could start at offset: a printable identifier and a
// size that fits before end.
bool plausibleChunk(ByteSource& src, int64_t offset, int64_t end) {
    uint8_t raw[8];
    if (offset + 8 > end || !src.readAt(offset, raw, 8)) return false;
    for (int i = 0; i < 4; ++i)
        if (raw[i] < 0x20 || raw[i] > 0x7E) return false;
    return offset + 8 + int64_t(le32At(raw + 4)) <= end;
}

// The next chunk starts after the data, padded to an even size. Some writers
// leave out the pad byte after an odd chunk (SF3 files often do): the next
// chunk then starts right after the data, which is taken when a chunk can
// start there and none can start after the pad byte.
int64_t nextChunk(ByteSource& src, const ChunkHeader& chunk, int64_t end) {
    const int64_t unpadded = chunk.dataOffset + int64_t(chunk.size);
    if ((chunk.size & 1) == 0 || unpadded >= end) return unpadded;
    const int64_t padded = unpadded + 1;
    if (!plausibleChunk(src, padded, end) && plausibleChunk(src, unpadded, end)) return unpadded;
    return padded;
}

// Real files have a handful of chunks in each list; a walk over more ends
// early, so that a run of empty chunks (zeros read as headers) costs no more
// than this however large the file is.
constexpr int kMaxChunksPerList = 4096;

// Sample indices are 16 bits wide, so no table of a real file holds more
// records than this (the terminal record included).
constexpr size_t kMaxTableRecords = 65537;

// One pdta record table: its bytes and record count (without checking the
// terminal record's contents, which only closes the index ranges).
struct Table {
    std::vector<uint8_t> bytes;
    size_t recordSize = 0;
    size_t count() const { return recordSize ? bytes.size() / recordSize : 0; }
    const uint8_t* record(size_t i) const { return bytes.data() + i * recordSize; }
};

struct PdtaTables {
    Table phdr{{}, 38}, pbag{{}, 4}, pgen{{}, 4}, inst{{}, 22}, ibag{{}, 4}, igen{{}, 4}, shdr{{}, 46};
    bool seen[7] = {};
    // The modulator tables: a file without them (or with an empty one) has
    // no modulators; one whose size is no whole number of records can't be
    // read, and the file's modulators are then left out with a warning.
    Table pmod{{}, 10}, imod{{}, 10};
    bool modSeen[2] = {};
    bool modulatorsDamaged = false;
};

SoundFontError readPdta(ByteSource& src, const ChunkHeader& list, PdtaTables& t) {
    const int64_t end = list.dataOffset + list.size;
    struct Slot {
        const char* id;
        Table* table;
    };
    const Slot slots[] = {{"phdr", &t.phdr}, {"pbag", &t.pbag}, {"pgen", &t.pgen}, {"inst", &t.inst},
                          {"ibag", &t.ibag}, {"igen", &t.igen}, {"shdr", &t.shdr}};
    int chunks = 0;
    for (int64_t at = list.dataOffset + 4; at < end && ++chunks <= kMaxChunksPerList;) {
        ChunkHeader c;
        if (!readChunk(src, at, end, c)) return SoundFontError::Truncated;
        Table* mods[] = {&t.pmod, &t.imod};
        for (size_t i = 0; i < std::size(mods); ++i) {
            if (!c.is(i == 0 ? "pmod" : "imod") || t.modSeen[i]) continue;
            t.modSeen[i] = true;
            if (c.size % mods[i]->recordSize != 0 || c.size / mods[i]->recordSize > kMaxTableRecords) {
                t.modulatorsDamaged = true;
                continue;
            }
            mods[i]->bytes.resize(c.size);
            if (!src.readAt(c.dataOffset, mods[i]->bytes.data(), c.size)) return SoundFontError::Truncated;
        }
        for (size_t i = 0; i < std::size(slots); ++i) {
            if (!c.is(slots[i].id) || t.seen[i]) continue;
            Table& table = *slots[i].table;
            if (c.size % table.recordSize != 0 || c.size / table.recordSize < 2 ||
                c.size / table.recordSize > kMaxTableRecords)
                return SoundFontError::BadStructure;
            table.bytes.resize(c.size);
            if (!src.readAt(c.dataOffset, table.bytes.data(), c.size)) return SoundFontError::Truncated;
            t.seen[i] = true;
        }
        at = nextChunk(src, c, end);
    }
    for (bool s : t.seen)
        if (!s) return SoundFontError::BadStructure;
    return SoundFontError::None;
}

Sf2Modulator modulatorRecord(const uint8_t* r) {
    return {le16At(r), le16At(r + 2), int32_t(int16_t(le16At(r + 4))), le16At(r + 6), le16At(r + 8)};
}

// The modulators [first, end) of a zone. A modulator that repeats one
// before it in the zone is ignored, as the format asks; past
// kMaxZoneModulators the rest are counted in dropped.
void readModulators(const Table& mods, size_t first, size_t end, Sf2Zone& zone, size_t& dropped) {
    for (size_t m = first; m < end; ++m) {
        const Sf2Modulator mod = modulatorRecord(mods.record(m));
        if (std::any_of(zone.modulators.begin(), zone.modulators.end(),
                        [&](const Sf2Modulator& earlier) { return earlier.sameAs(mod); }))
            continue;
        if (zone.modulators.size() == kMaxZoneModulators) {
            ++dropped;
            continue;
        }
        zone.modulators.push_back(mod);
    }
}

// The zones of record i of a header table whose bag index sits at bagField:
// bags [bag(i), bag(i + 1)), each with generators [gen(b), gen(b + 1)) and
// modulators [mod(b), mod(b + 1)) (those are read when mods has records).
// terminalGen is the generator that ends a non-global zone (instrument for
// presets, sampleID for instruments); its value must be below limit.
bool readZones(const Table& headers, size_t i, size_t bagField, const Table& bags, const Table& gens, const Table& mods,
               uint16_t terminalGen, size_t limit, Sf2ZoneList& out, size_t& dropped) {
    const size_t firstBag = le16At(headers.record(i) + bagField);
    const size_t endBag = le16At(headers.record(i + 1) + bagField);
    if (firstBag > endBag || endBag >= bags.count()) return false;
    for (size_t b = firstBag; b < endBag; ++b) {
        const size_t firstGen = le16At(bags.record(b));
        const size_t endGen = le16At(bags.record(b + 1));
        if (firstGen > endGen || endGen >= gens.count()) return false;
        Sf2Zone zone;
        if (mods.count() > 0) {
            const size_t firstMod = le16At(bags.record(b) + 2);
            const size_t endMod = le16At(bags.record(b + 1) + 2);
            if (firstMod > endMod || endMod >= mods.count()) return false;
            readModulators(mods, firstMod, endMod, zone, dropped);
        }
        bool terminated = false;
        for (size_t g = firstGen; g < endGen && !terminated; ++g) {
            const uint16_t oper = le16At(gens.record(g));
            const int16_t amount = int16_t(le16At(gens.record(g) + 2));
            if (oper >= kSf2GenCount) continue; // unknown generators are ignored
            zone.value[oper] = amount;
            zone.set[oper] = true;
            // Generators after the terminal one belong to no zone.
            terminated = oper == terminalGen;
        }
        if (terminated) {
            if (size_t(uint16_t(zone.value[terminalGen])) >= limit) continue; // a zone that refers to nothing
            out.zones.push_back(zone);
        } else if (b == firstBag && (endGen > firstGen || !zone.modulators.empty())) {
            out.global = zone; // only the first zone may be global; later ones without terminal are dropped
        }
    }
    return true;
}

std::string cutText() {
    return "samples longer than the longest taken (" + std::to_string(kMaxSf2SampleFrames) + " frames), cut to it";
}

// Samples left out or cut, for one warning per reason that names a few.
class SampleNotes {
public:
    void add(const std::string& what, const std::string& name) {
        for (Reason& r : reasons_)
            if (r.what == what) {
                if (r.names.size() < 3) r.names.push_back(name);
                ++r.count;
                return;
            }
        reasons_.push_back({what, {name}, 1});
    }
    void appendTo(std::vector<std::string>& warnings) const {
        for (const Reason& r : reasons_) {
            std::string text = r.what + ": " + std::to_string(r.count) + " (";
            for (size_t i = 0; i < r.names.size(); ++i) text += (i ? ", \"" : "\"") + r.names[i] + "\"";
            warnings.push_back(text + (r.count > r.names.size() ? ", ...)" : ")"));
        }
    }

private:
    struct Reason {
        std::string what;
        std::vector<std::string> names;
        size_t count;
    };
    std::vector<Reason> reasons_;
};

Sf2Sample sampleRecord(const uint8_t* r) {
    Sf2Sample s;
    s.name = fixedText(r, 20);
    s.start = le32At(r + 20);
    s.end = le32At(r + 24);
    s.loopStart = le32At(r + 28);
    s.loopEnd = le32At(r + 32);
    s.rate = le32At(r + 36);
    s.originalPitch = r[40];
    s.pitchCorrection = int8_t(r[41]);
    s.link = le16At(r + 42);
    s.type = le16At(r + 44);
    return s;
}

// Where the smpl chunk's bytes are, for the samples to be placed in it.
struct SampleData {
    int64_t offset = 0;
    uint32_t bytes = 0;
};

// An SF3 sample: its Vorbis stream is checked to decode and the sample gets
// the next range of frames. False when the stream can't be decoded.
using StreamFrames = std::map<std::pair<int64_t, uint32_t>, int64_t>;

bool placeCompressed(ByteSource& src, const SampleData& data, Sf2Sample& s, SoundFont& out, SampleNotes& notes,
                     StreamFrames& streamFrames) {
    const uint32_t byteStart = s.start, byteEnd = s.end;
    s.start = s.end = 0;
    if (byteStart >= byteEnd || byteEnd > data.bytes) {
        notes.add("samples outside the sample data, left out", s.name);
        return true;
    }
    const int64_t streamOffset = data.offset + byteStart;
    const VorbisByteReader reader = [&](uint64_t offset, void* dst, size_t n) -> size_t {
        return src.readAt(streamOffset + int64_t(offset), dst, n) ? n : 0;
    };
    // Sample headers that share a stream are examined once.
    const auto key = std::make_pair(streamOffset, byteEnd - byteStart);
    auto known = streamFrames.find(key);
    if (known == streamFrames.end())
        known = streamFrames.emplace(key, vorbisStreamFrames(reader, byteEnd - byteStart)).first;
    const int64_t frames = known->second;
    if (frames < 0) {
        out.warnings.push_back("sample \"" + s.name + "\": the Ogg Vorbis data can't be decoded");
        return false;
    }
    uint32_t kept = uint32_t(std::min<int64_t>(frames, kMaxSf2SampleFrames));
    if (frames > int64_t(kMaxSf2SampleFrames)) notes.add(cutText(), s.name);
    const uint64_t first =
        out.compressed.empty() ? 0 : uint64_t(out.compressed.back().firstFrame) + out.compressed.back().frames;
    if (first + kept > UINT32_MAX) {
        notes.add("samples beyond the frames one file can hold, left out", s.name);
        return true;
    }
    out.compressed.push_back({streamOffset, byteEnd - byteStart, uint32_t(first), kept});
    // The loop of a compressed sample counts from the sample's first frame.
    auto place = [&](uint32_t relative) { return uint32_t(std::min<uint64_t>(first + relative, UINT32_MAX)); };
    s.start = uint32_t(first);
    s.end = uint32_t(first + kept);
    s.loopStart = place(s.loopStart);
    s.loopEnd = place(s.loopEnd);
    return true;
}

SoundFontError buildFont(ByteSource& src, const PdtaTables& t, const SampleData& data, SoundFont& out) {
    const size_t sampleCount = t.shdr.count() - 1;
    bool anyCompressed = false;
    for (size_t i = 0; i < sampleCount; ++i)
        if (le16At(t.shdr.record(i) + 44) & Sf2VorbisSample) anyCompressed = true;
    out.sampleFrames = anyCompressed ? 0 : data.bytes / 2;
    SampleNotes notes;
    StreamFrames streamFrames;
    for (size_t i = 0; i < sampleCount; ++i) {
        Sf2Sample s = sampleRecord(t.shdr.record(i));
        if (s.type & Sf2RomSample) {
            s.start = s.end = 0; // ROM samples have no data here
        } else if (s.type & Sf2VorbisSample) {
            if (!placeCompressed(src, data, s, out, notes, streamFrames)) return SoundFontError::Unsupported;
        } else if (anyCompressed) {
            // The frames of an SF3 file are those of its decoded samples.
            if (s.end > s.start) notes.add("samples of 16-bit values in a compressed SoundFont, left out", s.name);
            s.start = s.end = 0;
        } else if (s.start > s.end || s.end > out.sampleFrames) {
            notes.add("samples outside the sample data, left out", s.name);
            s.start = s.end = 0;
        } else if (s.end - s.start > kMaxSf2SampleFrames) {
            notes.add(cutText(), s.name);
            s.end = s.start + kMaxSf2SampleFrames;
        }
        out.samples.push_back(s);
    }
    if (anyCompressed && !out.compressed.empty())
        out.sampleFrames = out.compressed.back().firstFrame + out.compressed.back().frames;
    notes.appendTo(out.warnings);
    // Damaged modulator tables leave every modulator out: the generators
    // alone still give the sounds, if not all their shading.
    const Table noModulators{{}, 10};
    if (t.modulatorsDamaged)
        out.warnings.push_back("the modulator tables are damaged: the SoundFont's modulators are left out");
    const Table& pmod = t.modulatorsDamaged ? noModulators : t.pmod;
    const Table& imod = t.modulatorsDamaged ? noModulators : t.imod;
    size_t dropped = 0;
    const size_t instCount = t.inst.count() - 1;
    for (size_t i = 0; i < instCount; ++i) {
        Sf2ZoneList inst;
        inst.name = fixedText(t.inst.record(i), 20);
        if (!readZones(t.inst, i, 20, t.ibag, t.igen, imod, GenSampleId, sampleCount, inst, dropped))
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
        if (!readZones(t.phdr, i, 24, t.pbag, t.pgen, pmod, GenInstrument, instCount, preset, dropped))
            return SoundFontError::BadStructure;
        out.presets.push_back(std::move(preset));
    }
    if (dropped)
        out.warnings.push_back("modulators beyond the " + std::to_string(kMaxZoneModulators) +
                               " one zone keeps, left out: " + std::to_string(dropped));
    return SoundFontError::None;
}

SoundFontError readFont(ByteSource& src, SoundFont& out) {
    out = SoundFont{};
    uint8_t form[12];
    if (!src.readAt(0, form, 12) || std::memcmp(form, "RIFF", 4) != 0 || std::memcmp(form + 8, "sfbk", 4) != 0)
        return SoundFontError::NotSoundFont;
    // A RIFF size beyond the file is common in damaged downloads: read what is there.
    const int64_t end = std::min<int64_t>(src.size(), 8 + int64_t(le32At(form + 4)));
    PdtaTables tables;
    SampleData data;
    bool havePdta = false, haveSmpl = false;
    int chunks = 0;
    for (int64_t at = 12; at + 8 <= end && ++chunks <= kMaxChunksPerList;) {
        ChunkHeader c;
        if (!readChunk(src, at, end, c)) return SoundFontError::Truncated;
        char kind[4] = {};
        if (c.is("LIST") && c.size >= 4 && src.readAt(c.dataOffset, kind, 4)) {
            const int64_t listEnd = c.dataOffset + c.size;
            if (std::memcmp(kind, "pdta", 4) == 0 && !havePdta) {
                if (SoundFontError e = readPdta(src, c, tables); e != SoundFontError::None) return e;
                havePdta = true;
            } else if (std::memcmp(kind, "sdta", 4) == 0 || std::memcmp(kind, "INFO", 4) == 0) {
                int subChunks = 0;
                for (int64_t sub = c.dataOffset + 4; sub < listEnd && ++subChunks <= kMaxChunksPerList;) {
                    ChunkHeader s;
                    if (!readChunk(src, sub, listEnd, s)) return SoundFontError::Truncated;
                    if (s.is("smpl") && !haveSmpl) {
                        data = {s.dataOffset, s.size};
                        haveSmpl = true;
                    } else if (s.is("ifil") && s.size >= 4) {
                        uint8_t version[4];
                        if (src.readAt(s.dataOffset, version, 4)) out.versionMajor = le16At(version);
                    } else if (s.is("INAM") && s.size <= 256) {
                        std::vector<uint8_t> text(s.size);
                        if (src.readAt(s.dataOffset, text.data(), s.size)) out.name = fixedText(text.data(), s.size);
                    }
                    sub = nextChunk(src, s, listEnd);
                }
            }
        }
        at = nextChunk(src, c, end);
    }
    if (!havePdta) return SoundFontError::BadStructure;
    // Version 1 files were never in use; 2 holds 16-bit samples, 3 Vorbis ones.
    if (out.versionMajor > 3) return SoundFontError::Unsupported;
    out.sampleDataOffset = data.offset;
    return buildFont(src, tables, data, out);
}

} // namespace

const char* soundFontErrorText(SoundFontError error) {
    switch (error) {
    case SoundFontError::None: return "no error";
    case SoundFontError::CantOpen: return "can't open the file";
    case SoundFontError::NotSoundFont: return "not a SoundFont 2 file";
    case SoundFontError::Truncated: return "the SoundFont is truncated";
    case SoundFontError::BadStructure: return "the SoundFont's preset, instrument or sample tables are damaged";
    case SoundFontError::NotRegular: return "not a regular file (a FIFO, a device or a directory)";
    case SoundFontError::Unsupported:
        return "the SoundFont's version or sample compression is one this program can't decode";
    }
    return "?";
}

SoundFontError ReadSoundFont(const std::string& path, SoundFont& out) {
    BinaryFile f;
    switch (openRegularFile(path, f)) {
    case RegularFileStatus::Ok: break;
    case RegularFileStatus::NotRegular: return SoundFontError::NotRegular;
    default: return SoundFontError::CantOpen;
    }
    FileSource src(f);
    return readFont(src, out);
}

SoundFontError ParseSoundFont(const uint8_t* data, size_t size, SoundFont& out) {
    MemorySource src(data, size);
    return readFont(src, out);
}

bool SoundFontSamples::open(const std::string& path, const SoundFont& font) {
    dataOffset_ = font.sampleDataOffset;
    frames_ = font.sampleFrames;
    compressed_ = font.compressed;
    for (Decoded& d : cache_) d = Decoded{};
    return openRegularFile(path, file_) == RegularFileStatus::Ok;
}

bool SoundFontSamples::read(uint32_t first, uint32_t count, std::vector<int16_t>& out) {
    out.clear();
    if (first > frames_ || count > frames_ - first || count > kMaxSf2SampleFrames) return false;
    out.assign(count, 0);
    return compressed_.empty() ? readPcm(first, count, out.data()) : readCompressed(first, count, out.data());
}

bool SoundFontSamples::readPcm(uint32_t first, uint32_t count, int16_t* out) {
    if (!file_.seek(dataOffset_ + int64_t(first) * 2)) return false;
    uint8_t raw[65536];
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min<uint32_t>(count - done, sizeof raw / 2);
        if (!file_.readExact(raw, size_t(n) * 2)) return false;
        for (uint32_t i = 0; i < n; ++i) out[done + i] = int16_t(le16At(raw + 2 * i));
        done += n;
    }
    return true;
}

const std::vector<int16_t>* SoundFontSamples::decoded(size_t index) {
    const Sf2CompressedSample& c = compressed_[index];
    for (Decoded& d : cache_)
        if (d.byteOffset == c.byteOffset && d.byteSize == c.byteSize) return &d.frames;
    if (framesDecoded_ + c.frames > kMaxSf3DecodedFrames) return nullptr;
    framesDecoded_ += c.frames;
    Decoded& slot = cache_[nextSlot_];
    nextSlot_ = (nextSlot_ + 1) % std::size(cache_);
    slot.byteOffset = -1;
    const VorbisByteReader reader = [&](uint64_t offset, void* dst, size_t n) -> size_t {
        if (!file_.seek(c.byteOffset + int64_t(offset))) return 0;
        return file_.read(dst, n);
    };
    if (!decodeVorbisStream(reader, c.byteSize, c.frames, slot.frames)) return nullptr;
    slot.byteOffset = c.byteOffset;
    slot.byteSize = c.byteSize;
    return &slot.frames;
}

bool SoundFontSamples::readCompressed(uint32_t first, uint32_t count, int16_t* out) {
    const uint64_t end = uint64_t(first) + count;
    for (uint64_t at = first; at < end;) {
        // The sample whose frames hold `at`, or the gap before the next one.
        auto next = std::upper_bound(compressed_.begin(), compressed_.end(), at,
                                     [](uint64_t f, const Sf2CompressedSample& c) { return f < c.firstFrame; });
        if (next == compressed_.begin()) return false;
        const size_t index = size_t(next - compressed_.begin()) - 1;
        const Sf2CompressedSample& c = compressed_[index];
        const uint64_t sampleEnd = uint64_t(c.firstFrame) + c.frames;
        if (at >= sampleEnd) { // frames no sample has: silence
            at = next == compressed_.end() ? end : std::min<uint64_t>(end, next->firstFrame);
            continue;
        }
        const std::vector<int16_t>* frames = decoded(index);
        if (!frames) return false;
        const uint64_t stop = std::min(end, sampleEnd);
        for (uint64_t f = at; f < stop; ++f) {
            const uint64_t i = f - c.firstFrame;
            out[f - first] = i < frames->size() ? (*frames)[size_t(i)] : 0;
        }
        at = stop;
    }
    return true;
}

} // namespace korven
