/*
 * Assembles instrument files in memory as plain byte vectors. Sample values are first turned into
 * their stored form (delta, unsigned, or bit-packed), then each format's builder writes header
 * fields at fixed offsets into a growing image and appends the data. Because records are placed at
 * the image's current end, a builder has to write a record to its full width before anything is
 * appended or the next record starts. Optional overrides change only the number written in a
 * header, never the amount of data, which is how inconsistent files are made.
 */
#include "InstrumentFixtures.h"

#include <algorithm>

namespace korven::test {

namespace {

// A growing byte image written at explicit offsets.
class Image {
public:
    explicit Image(size_t size = 0) : bytes_(size, 0) {}
    size_t size() const { return bytes_.size(); }
    // All fixed-offset number writes end up here, so writing past the end extends the image with
    // zeros; fields that are skipped therefore read as 0.
    void u8(size_t at, unsigned v) { grow(at + 1); bytes_[at] = uint8_t(v); }
    void le16(size_t at, unsigned v) { u8(at, v & 0xFF); u8(at + 1, (v >> 8) & 0xFF); }
    void le32(size_t at, uint32_t v) { le16(at, v & 0xFFFF); le16(at + 2, v >> 16); }
    // Text cut or zero-padded to width bytes.
    void text(size_t at, const std::string& s, size_t width) {
        grow(at + width);
        for (size_t i = 0; i < width; ++i) bytes_[at + i] = i < s.size() ? uint8_t(s[i]) : 0;
    }
    // Adds at the current end, whatever offset was written last, so the preceding record must
    // already have its full size.
    void append(const std::vector<uint8_t>& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
    // Returned by reference so that the builders can move the finished vector out instead of
    // copying it.
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    void grow(size_t n) {
        if (bytes_.size() < n) bytes_.resize(n, 0);
    }
    std::vector<uint8_t> bytes_;
};

// A claimed size replaces the real one in the header only, which lets a fixture announce more or
// less data than it holds.
uint32_t sizeOf(const std::vector<uint8_t>& data, const std::optional<uint32_t>& claimed) {
    return claimed ? *claimed : uint32_t(data.size());
}

} // namespace

// ---- sample data ----------------------------------------------------------

std::vector<uint8_t> countingSampleBytes(size_t count, uint8_t first) {
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i) out[i] = uint8_t(first + i);
    return out;
}

// Masking keeps the two's complement low byte: -1 is stored as 255.
std::vector<uint8_t> bytes8(const std::vector<int>& values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(uint8_t(v & 0xFF));
    return out;
}

std::vector<uint8_t> bytes16(const std::vector<int>& values) {
    std::vector<uint8_t> out;
    for (int v : values) {
        out.push_back(uint8_t(v & 0xFF));
        out.push_back(uint8_t((v >> 8) & 0xFF));
    }
    return out;
}

// Differences may exceed a byte, but they wrap modulo 256 and so does the decoder's sum. For {0,
// 100, -100} the last difference, -200, is stored as 56, and 100 + 56 = 156 reads as -100 in a
// signed byte.
std::vector<uint8_t> deltaBytes8(const std::vector<int>& values) {
    std::vector<int> deltas;
    int previous = 0;
    for (int v : values) {
        deltas.push_back(v - previous);
        previous = v;
    }
    return bytes8(deltas);
}

// The same wrap works modulo 65536: a step from 20000 to -20000 is -40000, stored as 25536.
std::vector<uint8_t> deltaBytes16(const std::vector<int>& values) {
    std::vector<int> deltas;
    int previous = 0;
    for (int v : values) {
        deltas.push_back(v - previous);
        previous = v;
    }
    return bytes16(deltas);
}

// ---- XI -------------------------------------------------------------------

XiSample xiSample8(const std::vector<int>& values, const std::string& name) {
    XiSample s;
    s.name = name;
    s.data = deltaBytes8(values);
    return s;
}

XiSample xiSample16(const std::vector<int>& values, const std::string& name) {
    XiSample s;
    s.name = name;
    s.data = deltaBytes16(values);
    s.is16Bit = true;
    return s;
}

std::vector<uint8_t> makeXi(const XiSpec& spec) {
    // Starts at the full header size so that the first sample record falls at 298, even though the
    // panning envelope and other fields in between are never written.
    Image xi(298);
    xi.text(0, spec.magic, 21);
    xi.text(21, spec.name, 22);
    xi.u8(43, 0x1A);
    xi.text(44, "Fixture", 20);
    xi.le16(64, 0x0102);
    for (size_t n = 0; n < 96; ++n) xi.u8(66 + n, spec.noteMap[n]);
    // The format has room for 12 points; further ones are dropped, and the count written below
    // matches what was stored.
    const size_t points = std::min<size_t>(spec.volumeEnvelope.size(), 12);
    for (size_t p = 0; p < points; ++p) {
        xi.le16(162 + 4 * p, spec.volumeEnvelope[p].first);
        xi.le16(164 + 4 * p, spec.volumeEnvelope[p].second);
    }
    xi.u8(258, unsigned(points));
    xi.u8(266, spec.volumeType);
    xi.u8(268, spec.vibratoType);
    xi.u8(269, spec.vibratoSweep);
    xi.u8(270, spec.vibratoDepth);
    xi.u8(271, spec.vibratoRate);
    xi.le16(272, spec.fadeout);
    xi.le16(296, spec.sampleCount ? *spec.sampleCount : unsigned(spec.samples.size()));
    for (const XiSample& s : spec.samples) {
        // Each record is 40 bytes, and the name, 22 bytes from offset 18, extends the image to
        // exactly that. Without it the next record would start too early.
        const size_t at = xi.size();
        xi.le32(at + 0, sizeOf(s.data, s.length));
        xi.le32(at + 4, s.loopStart);
        xi.le32(at + 8, s.loopLength);
        xi.u8(at + 12, s.volume);
        xi.u8(at + 13, uint8_t(s.finetune));
        // The low bits carry the loop kind and 0x10 marks 16-bit data, so a forward-looped 16-bit
        // sample gets 0x11.
        xi.u8(at + 14, unsigned(s.loopKind | (s.is16Bit ? 0x10 : 0)));
        xi.u8(at + 15, s.panning);
        xi.u8(at + 16, uint8_t(s.relativeNote));
        xi.text(at + 18, s.name, 22);
    }
    // XI keeps all records ahead of all data, hence the second loop. With four samples the records
    // fill 298 to 457 and the first data byte is at 458.
    for (const XiSample& s : spec.samples) xi.append(s.data);
    return std::move(xi.bytes());
}

std::vector<uint8_t> makeXi(const std::vector<XiSample>& samples, const std::string& name) {
    XiSpec spec;
    spec.name = name;
    spec.samples = samples;
    return makeXi(spec);
}

// ---- PAT ------------------------------------------------------------------

PatWave patWave8(const std::vector<int>& values, bool isSigned) {
    PatWave w;
    w.modes = isSigned ? 0 : PatUnsigned;
    std::vector<int> stored = values;
    if (!isSigned)
        for (int& v : stored) v += 128;
    w.data = bytes8(stored);
    return w;
}

PatWave patWave16(const std::vector<int>& values, bool isSigned) {
    PatWave w;
    w.modes = uint8_t(Pat16Bit | (isSigned ? 0 : PatUnsigned));
    std::vector<int> stored = values;
    if (!isSigned)
        for (int& v : stored) v += 32768;
    w.data = bytes16(stored);
    return w;
}

std::vector<uint8_t> makePat(const PatSpec& spec) {
    Image pat(239);
    pat.text(0, "GF1PATCH110", 12);
    pat.text(12, spec.id, 10);
    pat.text(22, "Fixture patch", 60);
    pat.u8(82, spec.instrumentCount);
    pat.u8(83, 14);
    // Only this count follows the override; the one at offset 198 stays with the real number of
    // waves.
    pat.le16(85, spec.waveCount ? *spec.waveCount : unsigned(spec.waves.size()));
    pat.le16(87, 127);
    pat.le16(129, 0);
    pat.text(131, spec.name, 16);
    pat.u8(151, spec.layerCount);
    pat.u8(198, unsigned(spec.waves.size()));
    for (const PatWave& w : spec.waves) {
        // Unlike XI, each wave's data directly follows its own 96-byte header. The first header is
        // at 239 and its data at 335.
        const size_t at = pat.size();
        pat.text(at + 0, w.name, 7);
        pat.le32(at + 8, sizeOf(w.data, w.dataSize));
        pat.le32(at + 12, w.loopStart);
        pat.le32(at + 16, w.loopEnd);
        pat.le16(at + 20, w.sampleRate);
        pat.le32(at + 22, w.lowFrequency);
        pat.le32(at + 26, w.highFrequency);
        pat.le32(at + 30, w.rootFrequency);
        pat.le16(at + 34, 1);
        pat.u8(at + 36, w.balance);
        for (size_t k = 0; k < 6; ++k) {
            pat.u8(at + 37 + k, w.envelopeRates[k]);
            pat.u8(at + 43 + k, w.envelopeOffsets[k]);
        }
        pat.u8(at + 52, w.vibratoSweep);
        pat.u8(at + 53, w.vibratoRate);
        pat.u8(at + 54, w.vibratoDepth);
        pat.u8(at + 55, w.modes);
        pat.le16(at + 58, 1024);
        // Writing the last reserved byte brings the header to 96 bytes; otherwise the data would
        // begin too early.
        pat.u8(at + 95, 0);
        pat.append(w.data);
    }
    return std::move(pat.bytes());
}

std::vector<uint8_t> makePat(const std::vector<PatWave>& waves, const std::string& name) {
    PatSpec spec;
    spec.name = name;
    spec.waves = waves;
    return makePat(spec);
}

// ---- SMP ------------------------------------------------------------------

std::vector<uint8_t> makeSmp(const SmpSpec& spec) {
    Image smp(116);
    smp.text(0, "SOUND SAMPLE DATA ", 18);
    smp.text(18, spec.version, 4);
    smp.text(22, "Fixture", 60);
    smp.text(82, spec.name, 30);
    smp.le32(112, spec.lengthWords ? *spec.lengthWords : uint32_t(spec.values.size()));
    smp.append(bytes16(spec.values));
    // The trailer comes after the data actually written, not after the claimed length, so an
    // override makes the two disagree. With 5000 values it starts at 116 + 10000 = 10116.
    const size_t trailer = smp.size();
    smp.le16(trailer, 0);
    for (size_t k = 0; k < 8; ++k) {
        const size_t at = trailer + 2 + 11 * k;
        // Unused slots are zeroed explicitly because a default SmpLoop has type 1, which would
        // count as a forward loop instead of ending the list.
        const SmpLoop loop = k < spec.loops.size() ? spec.loops[k] : SmpLoop{0, 0, 0, 0};
        smp.le32(at, loop.start);
        smp.le32(at + 4, loop.end);
        smp.u8(at + 8, loop.type);
        smp.le16(at + 9, loop.count);
    }
    // The markers follow the 2 leading bytes and the eight 11-byte loop records.
    const size_t markers = trailer + 2 + 88;
    for (size_t m = 0; m < 8; ++m) {
        smp.text(markers + 14 * m, "          ", 10);
        smp.le32(markers + 14 * m + 10, 0xFFFFFFFF);
    }
    smp.u8(markers + 112, spec.unityNote);
    smp.le32(markers + 113, spec.rate);
    smp.le32(markers + 117, 0);
    smp.le32(markers + 121, 0);
    return std::move(smp.bytes());
}

// ---- IST ------------------------------------------------------------------

void IstBitWriter::bit(int b) {
    // A fresh zero word is added before its first bit is set, since the line below addresses the
    // last two bytes. Bit 9 of a word then goes to the second byte with mask 2.
    if (bitCount_ % 16 == 0) bytes_.insert(bytes_.end(), {0, 0});
    const int inWord = bitCount_ % 16;
    if (b) bytes_[bytes_.size() - 2 + size_t(inWord / 8)] |= uint8_t(1 << (inWord % 8));
    ++bitCount_;
}

void IstBitWriter::bitsLeastFirst(unsigned value, int count) {
    for (int i = 0; i < count; ++i) bit(int((value >> i) & 1));
}

void IstBitWriter::bitsMostFirst(unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) bit(int((value >> i) & 1));
}

// Values below 8 take 5 bits in all. Longer ones code (v - 8) / 16 as a run of zeros ended by a 1,
// then the remainder in 4 bits: v = 45 gives two zeros, a 1 and remainder 5. A run of eight zeros
// occurs only for 136 to 151, where the end bit may be 0 as well.
void IstBitWriter::code(bool sign, int v, bool ninthZero) {
    bit(sign ? 1 : 0);
    if (v < 8) {
        bit(1);
        bitsLeastFirst(unsigned(v), 3);
        return;
    }
    bit(0);
    const int zeros = (v - 8) / 16;
    for (int z = 0; z < zeros; ++z) bit(0);
    if (zeros < 8 || !ninthZero)
        bit(1);
    else
        bit(0);
    bitsLeastFirst(unsigned((v - 8) % 16), 4);
}

// Negative bytes are coded as their complement under the sign bit, so -1 becomes 0 and -128
// becomes 127. The magnitude stays at or below 127, which means at most seven zeros in a run.
void IstBitWriter::byteValue(int value) {
    const int b = value & 0xFF;
    if (b < 128)
        code(false, b);
    else
        code(true, b ^ 0xFF);
}

std::vector<uint8_t> IstBitWriter::bytes() const { return bytes_; }

// Differences wrap to a byte, so a step of 200 is coded as -56. For {1, 2, 3} each difference is 1
// and takes 5 bits; the 15 bits fit one word, stored as C6 18.
std::vector<uint8_t> packIst8(const std::vector<int>& values) {
    IstBitWriter out;
    int previous = 0;
    for (int v : values) {
        out.byteValue(v - previous);
        previous = v;
    }
    return out.bytes();
}

// The low byte goes out raw, highest bit first, and only the high byte is delta-coded. After a
// value of 0, -1 costs 8 + 5 bits, as its high-byte difference of 255 wraps to -1.
std::vector<uint8_t> packIst16(const std::vector<int>& values) {
    IstBitWriter out;
    int previousHigh = 0;
    for (int v : values) {
        const int high = (v >> 8) & 0xFF;
        out.bitsMostFirst(unsigned(v & 0xFF), 8);
        out.byteValue(high - previousHigh);
        previousHigh = high;
    }
    return out.bytes();
}

IstSample istSample(const std::vector<int>& values, IstPacking packing, bool is16Bit, uint8_t number) {
    IstSample s;
    s.values = values;
    s.packing = packing;
    s.is16Bit = is16Bit;
    s.number = number;
    return s;
}

std::vector<uint8_t> istChunk(const std::string& id, const std::vector<uint8_t>& data) {
    Image chunk;
    chunk.text(0, id, 2);
    // The size covers the data alone, not the 6 bytes of id and size.
    chunk.le32(2, uint32_t(data.size()));
    chunk.append(data);
    return std::move(chunk.bytes());
}

namespace {

std::vector<uint8_t> istInstrumentChunk(const IstSpec& spec) {
    Image ii;
    ii.u8(0, spec.instrumentCount);
    ii.u8(1, 1);
    ii.u8(2, unsigned(spec.notes.size()));
    ii.text(3, spec.name, 32);
    for (size_t i = 0; i < spec.notes.size(); ++i) {
        const IstNote& n = spec.notes[i];
        const size_t at = 35 + 14 * i;
        ii.u8(at + 0, n.sampleNumber);
        ii.u8(at + 1, n.lastNote);
        ii.u8(at + 2, n.volume);
        ii.u8(at + 3, n.volumeEnvelope);
        ii.u8(at + 4, n.panning);
        ii.u8(at + 5, n.panningEnvelope);
        ii.le16(at + 6, n.fadeout);
        ii.u8(at + 8, n.vibratoSpeed);
        ii.u8(at + 9, n.vibratoDepth);
        ii.u8(at + 10, n.vibratoSweep);
        // Pads the record to its 14 bytes, so that the chunk's size is right for the last note
        // too.
        ii.u8(at + 13, 0);
    }
    return std::move(ii.bytes());
}

std::vector<uint8_t> istEnvelopeChunk(const std::vector<IstEnvelope>& envelopes) {
    Image e;
    e.u8(0, unsigned(envelopes.size()));
    for (size_t k = 0; k < envelopes.size(); ++k) {
        const IstEnvelope& env = envelopes[k];
        // A record is 33 bytes: number, 15 pairs, sustain and loop. Missing pairs are written as
        // zeros and those past 15 are dropped.
        const size_t at = 1 + 33 * k;
        e.u8(at, env.number);
        for (size_t p = 0; p < 15; ++p) {
            e.u8(at + 1 + 2 * p, p < env.pairs.size() ? env.pairs[p].first : 0);
            e.u8(at + 2 + 2 * p, p < env.pairs.size() ? env.pairs[p].second : 0);
        }
        e.u8(at + 31, env.sustain);
        e.u8(at + 32, env.loop);
    }
    return std::move(e.bytes());
}

// This is the unpacked size in bytes, even for packed samples: 2000 8-bit values give 2000 however
// small they pack.
uint32_t istLength(const IstSample& s) {
    return s.length ? *s.length : uint32_t(s.values.size() * (s.is16Bit ? 2 : 1));
}

std::vector<uint8_t> istSampleRecordsChunk(const IstSpec& spec) {
    Image is;
    is.u8(0, unsigned(spec.samples.size()));
    for (size_t k = 0; k < spec.samples.size(); ++k) {
        const IstSample& s = spec.samples[k];
        const size_t at = 1 + 59 * k;
        is.u8(at, s.number);
        is.text(at + 1, s.name, 32);
        is.le32(at + 41, s.c4Speed);
        is.le32(at + 45, istLength(s));
        is.le32(at + 49, s.loopStart);
        is.le32(at + 53, s.loopLength);
        // Bit 0 is the width, bit 1 ping-pong and bits 2-3 the packing, so a 16-bit ping-pong
        // sample with Bits16 gets 1 + 2 + 8 = 11.
        is.u8(at + 58, unsigned((s.is16Bit ? 1 : 0) | (s.pingPong ? 2 : 0) | (unsigned(s.packing) << 2)));
    }
    return std::move(is.bytes());
}

std::vector<uint8_t> istStoredData(const IstSample& s) {
    if (s.storedData) return *s.storedData;
    switch (s.packing) {
    case IstPacking::None: return s.is16Bit ? bytes16(s.values) : bytes8(s.values);
    case IstPacking::Bits8: return packIst8(s.values);
    case IstPacking::Bits16: return packIst16(s.values);
    // An unsupported packing still gets 8-bit packed bytes, so only the number in its record sets
    // it apart.
    case IstPacking::Unsupported: break;
    }
    return packIst8(s.values);
}

std::vector<uint8_t> istSampleDataChunk(const IstSpec& spec) {
    Image sa;
    for (const IstSample& s : spec.samples) {
        const std::vector<uint8_t> data = istStoredData(s);
        // Packed data needs its own size in front because the record holds only the unpacked
        // length. Samples are written in the same order as their records.
        if (s.packing != IstPacking::None) sa.le32(sa.size(), uint32_t(data.size()));
        sa.append(data);
    }
    return std::move(sa.bytes());
}

} // namespace

std::vector<uint8_t> makeIst(const IstSpec& spec) {
    Image ist;
    ist.text(0, "DIST", 4);
    ist.u8(4, spec.version);
    // Raw bytes go in without a chunk header, so callers wrap them with istChunk when they want a
    // well-formed chunk.
    ist.append(spec.leadingChunks);
    ist.append(istChunk("II", istInstrumentChunk(spec)));
    // An envelope list that is set but empty still produces a chunk, with a count of 0; only an
    // unset one leaves it out.
    if (spec.volumeEnvelopes) ist.append(istChunk("VE", istEnvelopeChunk(*spec.volumeEnvelopes)));
    if (spec.panningEnvelopes) ist.append(istChunk("PE", istEnvelopeChunk(*spec.panningEnvelopes)));
    if (spec.withSampleRecords) ist.append(istChunk("IS", istSampleRecordsChunk(spec)));
    if (spec.withSampleData) ist.append(istChunk("SA", istSampleDataChunk(spec)));
    return std::move(ist.bytes());
}

} // namespace korven::test
