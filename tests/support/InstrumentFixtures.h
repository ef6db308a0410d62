// Builds XI, PAT, SMP and IST instrument file bytes for test fixtures.
//
//   auto xi  = makeXi({xiSample16({0, 100, -100}), xiSample8({1, 2, 3})});
//   auto pat = makePat({patWave16({0, 1000, -1000})});
//   auto smp = makeSmp({.values = {0, 5, -5}, .rate = 22050});
//   IstSpec ist;
//   ist.samples = {istSample({1, 2, 3}, IstPacking::Bits8)};
//   ist.notes = {IstNote{}};
//   auto bytes = makeIst(ist);
//   writeFile(dir.file("x.ist"), bytes);
//
// Each builder writes every field at its own offset, independently of the
// reader's record declarations, so that a slip in either shows. Nothing is
// validated: counts, sizes and texts are written as given, so that broken
// files are as easy to build as good ones (see the optional overrides).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korven::test {

// ---- sample data as stored ----------------------------------------------

// first, first + 1, ... (wrapping): offset and byte-order slips show at once.
std::vector<uint8_t> countingSampleBytes(size_t count, uint8_t first = 0);
// Absolute values as 8-bit bytes (low byte of each value).
std::vector<uint8_t> bytes8(const std::vector<int>& values);
// Absolute values as 16-bit little-endian words (low 16 bits of each value).
std::vector<uint8_t> bytes16(const std::vector<int>& values);
// XI/XM delta coding: each value minus the previous one (0 before the first),
// as 8-bit bytes or 16-bit little-endian words.
std::vector<uint8_t> deltaBytes8(const std::vector<int>& values);
std::vector<uint8_t> deltaBytes16(const std::vector<int>& values);

// ---- XI -------------------------------------------------------------------

struct XiSample {
    std::string name = "sample";
    std::vector<uint8_t> data;          // as stored (delta-coded)
    bool is16Bit = false;
    uint8_t loopKind = 0;               // 0 none, 1 forward, 2 ping-pong
    uint32_t loopStart = 0;             // bytes
    uint32_t loopLength = 0;            // bytes
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relativeNote = 0;
    std::optional<uint32_t> length;     // header length; default data.size()
};

XiSample xiSample8(const std::vector<int>& values, const std::string& name = "sample8");
XiSample xiSample16(const std::vector<int>& values, const std::string& name = "sample16");

struct XiSpec {
    std::string name = "Test XI";
    std::vector<XiSample> samples;
    std::array<uint8_t, 96> noteMap{};
    // 12 volume envelope points (x, y); volumePoints of them are used.
    std::vector<std::pair<uint16_t, uint16_t>> volumeEnvelope = {{0, 64}};
    uint8_t volumeType = 1;
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    uint16_t fadeout = 0;
    std::optional<uint16_t> sampleCount; // default samples.size()
    std::string magic = "Extended Instrument: ";
};

std::vector<uint8_t> makeXi(const XiSpec& spec);
std::vector<uint8_t> makeXi(const std::vector<XiSample>& samples, const std::string& name = "Test XI");

// ---- PAT (Gravis UltraSound patch) ----------------------------------------

// Mode bits of a wave.
enum PatModes : uint8_t {
    Pat16Bit = 0x01, PatUnsigned = 0x02, PatLooping = 0x04, PatBidirectional = 0x08,
    PatBackward = 0x10, PatSustain = 0x20, PatFastRelease = 0x80,
};

struct PatWave {
    std::string name = "wave";          // 7 bytes
    std::vector<uint8_t> data;          // as stored (absolute values)
    uint8_t modes = Pat16Bit;
    uint32_t loopStart = 0, loopEnd = 0; // bytes
    uint16_t sampleRate = 44100;
    uint32_t lowFrequency = 8176;       // millihertz
    uint32_t highFrequency = 12543854;  // millihertz
    uint32_t rootFrequency = 261626;    // millihertz (C4)
    uint8_t balance = 7;
    std::array<uint8_t, 6> envelopeRates = {63, 63, 63, 63, 63, 63};
    std::array<uint8_t, 6> envelopeOffsets = {255, 255, 255, 0, 0, 0};
    uint8_t vibratoSweep = 0, vibratoRate = 0, vibratoDepth = 0;
    std::optional<uint32_t> dataSize;   // default data.size()
};

// 8- and 16-bit waves; unsigned ones store value + 128 (+ 32768).
PatWave patWave8(const std::vector<int>& values, bool isSigned = true);
PatWave patWave16(const std::vector<int>& values, bool isSigned = true);

struct PatSpec {
    std::string name = "patch";         // 16 bytes
    std::vector<PatWave> waves;
    uint8_t instrumentCount = 1;
    uint8_t layerCount = 1;
    std::optional<uint16_t> waveCount;  // default waves.size()
    std::string id = "ID#000002";
};

std::vector<uint8_t> makePat(const PatSpec& spec);
std::vector<uint8_t> makePat(const std::vector<PatWave>& waves, const std::string& name = "patch");

// ---- SMP (SampleVision) -----------------------------------------------------

struct SmpLoop {
    uint32_t start = 0;                 // words
    uint32_t end = 0;                   // words
    uint8_t type = 1;                   // 0 ends the list, 1 forward, 2 ping-pong
    uint16_t count = 0;
};

struct SmpSpec {
    std::string name = "smp sample";    // 30 bytes, zero-padded
    std::vector<int> values;            // signed 16-bit
    std::vector<SmpLoop> loops;         // up to 8; the rest are zero records
    uint8_t unityNote = 60;
    uint32_t rate = 44100;
    std::string version = "2.1 ";
    std::optional<uint32_t> lengthWords; // default values.size()
};

std::vector<uint8_t> makeSmp(const SmpSpec& spec);

// ---- IST (DigiTrakker) ------------------------------------------------------

enum class IstPacking : uint8_t { None = 0, Bits8 = 1, Bits16 = 2, Unsupported = 3 };

struct IstSample {
    uint8_t number = 1;
    std::string name = "ist sample";    // 32 bytes
    uint32_t c4Speed = 8363;
    std::vector<int> values;            // sample values (8- or 16-bit)
    bool is16Bit = false;
    IstPacking packing = IstPacking::None;
    bool pingPong = false;
    uint32_t loopStart = 0, loopLength = 0; // bytes
    std::optional<uint32_t> length;     // record length; default values × width
    // Replaces the data written to "SA" (after the packed size field, which
    // then gives this size).
    std::optional<std::vector<uint8_t>> storedData;
};

IstSample istSample(const std::vector<int>& values, IstPacking packing = IstPacking::None, bool is16Bit = false,
                    uint8_t number = 1);

struct IstNote {
    uint8_t sampleNumber = 1;
    uint8_t lastNote = 96;              // exclusive bound
    uint8_t volume = 255;
    uint8_t volumeEnvelope = 0;         // bits 6-7 in use, bits 0-5 number
    uint8_t panning = 64;
    uint8_t panningEnvelope = 0;
    uint16_t fadeout = 0;
    uint8_t vibratoSpeed = 0, vibratoDepth = 0, vibratoSweep = 0;
};

struct IstEnvelope {
    uint8_t number = 0;
    std::vector<std::pair<uint8_t, uint8_t>> pairs; // (x step, y), at most 15
    uint8_t sustain = 0;                // bits 0-3 point, bit 4 sustain on, bit 5 loop on
    uint8_t loop = 0;                   // bits 0-3 start, bits 4-7 end
};

struct IstSpec {
    std::string name = "ist instrument"; // 32 bytes
    uint8_t version = 1;
    uint8_t instrumentCount = 1;
    std::vector<IstNote> notes;
    std::vector<IstSample> samples;
    std::optional<std::vector<IstEnvelope>> volumeEnvelopes;  // "VE" chunk when set
    std::optional<std::vector<IstEnvelope>> panningEnvelopes; // "PE" chunk when set
    bool withSampleRecords = true;      // "IS" chunk
    bool withSampleData = true;         // "SA" chunk
    std::vector<uint8_t> leadingChunks; // raw bytes placed before the first chunk
};

std::vector<uint8_t> makeIst(const IstSpec& spec);
// A chunk: 2-character id, 32-bit size, data.
std::vector<uint8_t> istChunk(const std::string& id, const std::vector<uint8_t>& data);

// The IST bit stream: bits least significant first in 16-bit little-endian
// words, the last word zero-padded.
class IstBitWriter {
public:
    void bit(int b);
    void bitsLeastFirst(unsigned value, int count);
    void bitsMostFirst(unsigned value, int count);
    // One 8-bit-packing code: sign bit, then the magnitude v (0..151). A v
    // of 8 or more takes the long form; with ninthZero a v of 136..151 ends
    // its run with a ninth 0 instead of a 1.
    void code(bool sign, int v, bool ninthZero = false);
    // The shortest code of a signed byte value (-128..127).
    void byteValue(int value);
    std::vector<uint8_t> bytes() const;

private:
    std::vector<uint8_t> bytes_;
    int bitCount_ = 0;
};

// Packed data of sample values: 8-bit packing codes the differences of
// successive values; 16-bit packing the low byte of each value and the
// difference of its high byte from the previous value's.
std::vector<uint8_t> packIst8(const std::vector<int>& values);
std::vector<uint8_t> packIst16(const std::vector<int>& values);

} // namespace korven::test
