/*
 * Serialises a fixture of samples, instruments and presets into one SoundFont 2 RIFF file in
 * memory. bytes() fills flat tables of fixed-size records, then wraps them in chunks and lists
 * from the inside out. Records refer to each other by index, so each one stores the current count
 * of the table it points into before its own entries are added. A closing record ends each table
 * and marks where the last real entry stops.
 */
#include "Sf2Writer.h"

#include <cmath>
#include <cstring>

namespace korven::test {

namespace {

using Bytes = std::vector<uint8_t>;

void le16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void le32(Bytes& b, uint32_t v) {
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}
// Fixed-width field: a short string is padded with zeros, a long one cut at width with no
// terminator.
void text(Bytes& b, const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i) b.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}
void id(Bytes& b, const char* four) { b.insert(b.end(), four, four + 4); }

// The size field leaves out the pad byte that keeps chunks on even offsets: 15 data bytes state 15
// but take 16.
Bytes chunk(const char* name, const Bytes& data) {
    Bytes b;
    id(b, name);
    le32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1) b.push_back(0);
    return b;
}

Bytes list(const char* kind, const std::vector<Bytes>& chunks) {
    Bytes data;
    id(data, kind);
    for (const Bytes& c : chunks) data.insert(data.end(), c.begin(), c.end());
    return chunk("LIST", data);
}

// Bags and generators of a zone list; bag indices and generator indices
// continue over all lists of the same kind.
struct ZoneTables {
    Bytes bags, mods, gens;
    uint32_t bagCount = 0, genCount = 0;

    // A bag stores only where its generators start; they end where the next bag's begin. A first
    // zone with two generators plus the terminal one starts at 0, and the next bag says 3. The
    // terminal generator must come last, and its absence is what marks a zone as global.
    void add(const Sf2Generators& generators, int terminalGen, int target, bool global) {
        le16(bags, genCount);
        le16(bags, 0);
        ++bagCount;
        for (auto [oper, amount] : generators) {
            le16(gens, oper);
            le16(gens, uint16_t(amount));
            ++genCount;
        }
        if (!global) {
            le16(gens, uint32_t(terminalGen));
            le16(gens, uint32_t(target));
            ++genCount;
        }
    }
    // Adds the closing bag without counting it, so bagCount stays equal to that bag's index, which
    // the EOI and EOP records store.
    void terminate() {
        le16(bags, genCount);
        le16(bags, 0);
        le32(gens, 0);
        mods.assign(10, 0);
    }
};

} // namespace

// The range 36 to 59 packs to 0x3B24.
int16_t sf2Range(int low, int high) { return int16_t(uint16_t(low | (high << 8))); }

std::vector<int16_t> sineFrames(int period, int cycles) {
    std::vector<int16_t> out(size_t(period) * size_t(cycles));
    // Taking i modulo period makes every cycle identical to the frame. A period of 4 gives 0,
    // 16000, 0, -16000.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(std::lround(16000 * std::sin(2 * M_PI * double(i % size_t(period)) / period)));
    return out;
}

std::vector<uint8_t> Sf2Fixture::bytes() const {
    // Sample data, each followed by the 46 zero frames the format asks for.
    Bytes smpl, shdr;
    for (const Sf2FixtureSample& s : samples) {
        // Positions count frames, not bytes, hence the division by 2. After a first sample of 100
        // frames the next starts at 146.
        const uint32_t start = uint32_t(smpl.size() / 2);
        for (int16_t v : s.frames) le16(smpl, uint16_t(v));
        for (int i = 0; i < 46; ++i) le16(smpl, 0);
        text(shdr, s.name, 20);
        le32(shdr, start);
        le32(shdr, start + uint32_t(s.frames.size()));
        le32(shdr, start + s.loopStart);
        le32(shdr, start + s.loopEnd);
        le32(shdr, s.rate);
        shdr.push_back(s.originalPitch);
        shdr.push_back(uint8_t(s.pitchCorrection));
        le16(shdr, s.link);
        le16(shdr, s.type);
    }
    text(shdr, "EOS", 20);
    // Fills the closing record up to the 46 bytes of a sample header.
    shdr.resize(shdr.size() + 26, 0);

    Bytes inst;
    ZoneTables izones;
    for (const Sf2FixtureInstrument& i : instruments) {
        text(inst, i.name, 20);
        le16(inst, izones.bagCount);
        // A global zone has to be the first of its instrument.
        if (!i.global.empty()) izones.add(i.global, 53, 0, true);
        for (const Sf2FixtureZone& z : i.zones) izones.add(z.generators, 53, z.target, false);
    }
    text(inst, "EOI", 20);
    le16(inst, izones.bagCount);
    izones.terminate();

    // Each preset header names the first bag of its zones.
    ZoneTables pzones;
    Bytes phdr;
    for (const Sf2FixturePreset& p : presets) {
        text(phdr, p.name, 20);
        le16(phdr, p.program);
        le16(phdr, p.bank);
        le16(phdr, pzones.bagCount);
        phdr.resize(phdr.size() + 12, 0);
        if (!p.global.empty()) pzones.add(p.global, 41, 0, true);
        for (const Sf2FixtureZone& z : p.zones) pzones.add(z.generators, 41, z.target, false);
    }
    text(phdr, "EOP", 20);
    le16(phdr, 0);
    le16(phdr, 0);
    le16(phdr, pzones.bagCount);
    phdr.resize(phdr.size() + 12, 0);
    pzones.terminate();

    Bytes version;
    le16(version, 2);
    le16(version, 1);
    Bytes nameText(name.begin(), name.end());
    nameText.push_back(0);
    const Bytes info = list("INFO", {chunk("ifil", version), chunk("INAM", nameText)});
    const Bytes sdta = list("sdta", {chunk("smpl", smpl)});
    // The format fixes the order of these nine chunks.
    const Bytes pdta = list("pdta", {chunk("phdr", phdr), chunk("pbag", pzones.bags), chunk("pmod", pzones.mods),
                                     chunk("pgen", pzones.gens), chunk("inst", inst), chunk("ibag", izones.bags),
                                     chunk("imod", izones.mods), chunk("igen", izones.gens), chunk("shdr", shdr)});
    Bytes body;
    id(body, "sfbk");
    body.insert(body.end(), info.begin(), info.end());
    body.insert(body.end(), sdta.begin(), sdta.end());
    body.insert(body.end(), pdta.begin(), pdta.end());
    return chunk("RIFF", body);
}

} // namespace korven::test
