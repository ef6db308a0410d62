// IST through the access layer: note records, envelopes, sample records and
// both bit packings, decoded from streams built by the fixture encoder.
#include <cstring>

#include "instruments/access/InstrumentFileTestHelpers.h"

namespace korven::test {
namespace {

// Builds IST files in memory, opens them through the access layer and compares headers, envelopes,
// flags and decoded values with fixed expectations. Samples are numbered by note record: sample i
// is the sample record whose number the i-th note record holds, so a readable sample needs one of
// each, which is what this helper puts together. Packed data come either from whole values, to
// check that they survive packing, or from hand-made codes, to check the decoding itself. A seek
// starts the running value at 0 again, and the reads after it depend on their order.
IstSpec oneSample(const IstSample& sample, IstNote note = {}) {
    IstSpec spec;
    spec.notes = {note};
    spec.samples = {sample};
    return spec;
}

// A note record covers the notes from the previous record's end up to, but not including, its
// lastNote. The vibrato and fadeout values are halved where the expectations show it and then held
// at the XM limits: fadeout 10000 / 2 = 5000 becomes 4095, depth 40 / 2 = 20 becomes 15, and speed
// 70 becomes 63 without halving.
TEST_F(InstrumentFileTest, IstNoteRecordsMapNoteRangesAndTheFirstSetsTheInstrument) {
    IstSpec spec;
    spec.name = "An IST instrument name of 32 ch.";
    IstNote first;
    first.lastNote = 10;
    first.fadeout = 10000;
    first.vibratoSpeed = 70;
    first.vibratoDepth = 40;
    first.vibratoSweep = 9;
    IstNote second;
    second.lastNote = 20;
    second.fadeout = 300;
    IstNote backwards;
    // An end below the previous record's end of 20 gives an empty range, so index 2 must not
    // appear in the map. The record still counts towards the sample count.
    backwards.lastNote = 15;
    IstNote rest;
    // An end past the map is cut at its 96 notes.
    rest.lastNote = 200;
    spec.notes = {first, second, backwards, rest};
    spec.samples = {istSample({1})};
    ASSERT_EQ(open(makeIst(spec)), 4);
    InstrumentHeader header;
    ASSERT_EQ(GetInstrumentHeader(header), 1);
    EXPECT_EQ(std::string(header.name, 22), "An IST instrument name");
    // Four note records make four samples, although the file holds a single sample record.
    EXPECT_EQ(header.sampleCount.get(), 4);
    for (int n = 0; n < 96; ++n) EXPECT_EQ(header.body.noteMap[n], n < 10 ? 0 : n < 20 ? 1 : 3) << n;
    EXPECT_EQ(header.body.fadeout.get(), 4095);
    EXPECT_EQ(header.body.vibratoRate, 63);
    EXPECT_EQ(header.body.vibratoDepth, 15);
    EXPECT_EQ(header.body.vibratoSweep, 9);
    EXPECT_EQ(header.body.volumeType, 1);
    char name[33] = {};
    ASSERT_EQ(GetInstrumentName(name, 32), 1);
    EXPECT_EQ(std::string(name), spec.name);
    EXPECT_EQ(GetSampleCount(), 4);

    // With values below the limits only the halving shows: fadeout 300 gives 150 and depth 10
    // gives 5, while speed 5 stays as it is.
    spec.notes = {second};
    spec.notes[0].vibratoDepth = 10;
    spec.notes[0].vibratoSpeed = 5;
    ASSERT_EQ(open(makeIst(spec)), 4);
    ASSERT_EQ(GetInstrumentHeader(header), 1);
    EXPECT_EQ(header.body.fadeout.get(), 150);
    EXPECT_EQ(header.body.vibratoRate, 5);
    EXPECT_EQ(header.body.vibratoDepth, 5);
}

// One envelope as stored and as expected in the header. In envelopeByte, bit 6 or bit 7 marks the
// envelope as in use and the low bits select the record by its number, so 0x43 and 0x83 both ask
// for record 3. A chunk of nullopt leaves the whole chunk out of the file, which is a different
// case from a chunk without the wanted record: the first gives one point at (0, 64), the second
// gives no points.
struct EnvelopeCase {
    const char* what;
    uint8_t envelopeByte;
    std::optional<std::vector<IstEnvelope>> chunk;
    std::vector<std::pair<int, int>> points;
    int sustain, loopStart, loopEnd;
    int typeBits; // besides the volume type's bit 0
};

// Steps are distances in ticks, and a point lies at their running sum less 1: 1, 10, 5 give x = 0,
// 10, 15. In 0x12 the low nibble is the sustain point 2 and the high nibble, shifted left by one,
// gives type bits 2. In 0x31 the low nibble is loop start 1 and the high nibble loop end 3. The
// case table copies this record, so it has to be defined above it.
const IstEnvelope kShaped{3, {{1, 64}, {10, 32}, {5, 0}}, 0x12, 0x31};

// With fifteen points only twelve are kept, and the indices 15, 15 and 14 from 0x3F and 0xEF are
// all held at 11. The limit is the last possible point, not the last one present: the three-point
// record keeps its loop end of 3. A first step of 0 would put the point at -1, and the record then
// gives no points.
const EnvelopeCase kEnvelopeCases[] = {
    {"byte not in use", 0x03, std::vector<IstEnvelope>{kShaped}, {{0, 64}}, 0, 0, 0, 0},
    {"no chunk", 0x43, std::nullopt, {{0, 64}}, 0, 0, 0, 0},
    {"numbered record", 0x43, std::vector<IstEnvelope>{IstEnvelope{1, {{4, 4}}}, kShaped},
     {{0, 64}, {10, 32}, {15, 0}}, 2, 1, 3, 2},
    {"bit 7 also means in use", 0x83, std::vector<IstEnvelope>{kShaped}, {{0, 64}, {10, 32}, {15, 0}}, 2, 1, 3, 2},
    {"no record with the number", 0x44, std::vector<IstEnvelope>{kShaped}, {}, 0, 0, 0, 0},
    {"at most twelve points", 0x40,
     std::vector<IstEnvelope>{IstEnvelope{0, std::vector<std::pair<uint8_t, uint8_t>>(15, {2, 7}), 0x3F, 0xEF}},
     {{1, 7}, {3, 7}, {5, 7}, {7, 7}, {9, 7}, {11, 7}, {13, 7}, {15, 7}, {17, 7}, {19, 7}, {21, 7}, {23, 7}},
     11, 11, 11, 6},
    {"a first step of 0 takes nothing", 0x40, std::vector<IstEnvelope>{IstEnvelope{0, {{0, 64}, {5, 5}}}}, {}, 0, 0, 0, 0},
};

class IstEnvelopeTest : public InstrumentFileTest, public ::testing::WithParamInterface<EnvelopeCase> {};

// The fatal count check keeps the loop from reading points the case doesn't have. It leaves only
// this helper, so the caller's check of the type byte still runs.
void expectEnvelope(const EnvelopeCase& c, const EnvelopePoint* points, int count, int sustain, int loopStart,
                    int loopEnd) {
    ASSERT_EQ(count, int(c.points.size())) << c.what;
    for (size_t p = 0; p < c.points.size(); ++p) {
        EXPECT_EQ(points[p].x.get(), c.points[p].first) << c.what << ", point " << p;
        EXPECT_EQ(points[p].y.get(), c.points[p].second) << c.what << ", point " << p;
    }
    EXPECT_EQ(sustain, c.sustain) << c.what;
    EXPECT_EQ(loopStart, c.loopStart) << c.what;
    EXPECT_EQ(loopEnd, c.loopEnd) << c.what;
}

TEST_P(IstEnvelopeTest, VolumeEnvelopeFromVE) {
    const EnvelopeCase& c = GetParam();
    IstNote note;
    note.volumeEnvelope = c.envelopeByte;
    IstSpec spec = oneSample(istSample({1}), note);
    spec.volumeEnvelopes = c.chunk;
    ASSERT_EQ(open(makeIst(spec)), 4);
    InstrumentHeader header;
    ASSERT_EQ(GetInstrumentHeader(header), 1);
    const InstrumentBody& b = header.body;
    expectEnvelope(c, b.volumeEnvelope, b.volumePoints, b.volumeSustain, b.volumeLoopStart, b.volumeLoopEnd);
    // Bit 0 is expected in every case, even where the envelope has no points.
    EXPECT_EQ(b.volumeType, 1 | c.typeBits) << c.what;
}

TEST_P(IstEnvelopeTest, PanningEnvelopeFromPEWithoutTheOnBit) {
    const EnvelopeCase& c = GetParam();
    IstNote note;
    note.panningEnvelope = c.envelopeByte;
    IstSpec spec = oneSample(istSample({1}), note);
    spec.panningEnvelopes = c.chunk;
    spec.volumeEnvelopes = std::vector<IstEnvelope>{}; // the volume envelope is not in use
    ASSERT_EQ(open(makeIst(spec)), 4);
    InstrumentHeader header;
    ASSERT_EQ(GetInstrumentHeader(header), 1);
    const InstrumentBody& b = header.body;
    expectEnvelope(c, b.panningEnvelope, b.panningPoints, b.panningSustain, b.panningLoopStart, b.panningLoopEnd);
    EXPECT_EQ(b.panningType, c.typeBits) << c.what;
    // The volume envelope keeps its single default point, whatever the panning case does.
    EXPECT_EQ(b.volumePoints, 1);
}

INSTANTIATE_TEST_SUITE_P(Envelopes, IstEnvelopeTest, ::testing::ValuesIn(kEnvelopeCases));

// Fields are scaled to XM ranges: volume 201 / 4 = 50 and panning 100 x 2 = 200. A rate of 4000 Hz
// lies 12.77 semitones below 8363 Hz, which gives relative note -12 and finetune -0.77 x 128 =
// -98. Length is in bytes, so 40 values of 16 bits are 80.
TEST_F(InstrumentFileTest, IstSampleHeaderFromNoteAndSampleRecords) {
    IstSample sample = istSample(std::vector<int>(40, 0), IstPacking::None, true, 7);
    sample.name = "A sample name of thirty-two ch.";
    sample.c4Speed = 4000;
    sample.loopStart = 8;
    sample.loopLength = 24;
    sample.pingPong = true;
    IstNote note;
    note.sampleNumber = 7;
    note.volume = 201;
    note.panning = 100;
    ASSERT_EQ(open(makeIst(oneSample(sample, note))), 4);
    SampleHeader header;
    const int result = GetSampleHeader(header, 0);
    // The result is the sample's type plus 1: 0x10 for 16 bits, 2 for the ping-pong loop, plus 1.
    // The added 1 leaves 0 free to mean that there is no sample.
    EXPECT_EQ(result, 0x13);
    EXPECT_EQ(ReaderFlagsOf(result, header), 0x12);
    EXPECT_EQ(std::string(header.name, 22), "A sample name of thirt");
    EXPECT_EQ(header.length.get(), 80u);
    EXPECT_EQ(header.loopStart.get(), 8u);
    EXPECT_EQ(header.loopLength.get(), 24u);
    EXPECT_EQ(header.volume, 50);
    EXPECT_EQ(header.panning, 200);
    EXPECT_EQ(header.relativeNote, -12);
    EXPECT_EQ(header.finetune, -98);
    char name[33] = {};
    ASSERT_EQ(GetSampleName(name, 32, 0), 1);
    EXPECT_EQ(std::string(name), sample.name);
    // There is only one note record, so index 1 has no sample.
    EXPECT_EQ(GetSampleHeader(header, 1), 0);
}

struct SampleFlagsCase {
    const char* what;
    IstPacking packing;
    bool is16Bit;
    bool pingPong;
    uint32_t loopLength;
    int result; // 0: refused
};

class IstSampleFlagsTest : public InstrumentFileTest, public ::testing::WithParamInterface<SampleFlagsCase> {};

// The expected result joins the type with the packing bit, 0x2000 for 8-bit and 0x4000 for 16-bit
// packing, and adds 1. A 16-bit packed ping-pong loop is thus 0x4000 + 0x10 + 2 + 1 = 0x4013. The
// loop kind counts only when the loop has a length.
TEST_P(IstSampleFlagsTest, GiveTypeAndPacking) {
    const SampleFlagsCase& c = GetParam();
    IstSample sample = istSample(std::vector<int>(64, 1), c.packing, c.is16Bit);
    sample.pingPong = c.pingPong;
    sample.loopLength = c.loopLength;
    ASSERT_EQ(open(makeIst(oneSample(sample))), 4);
    SampleHeader header;
    EXPECT_EQ(GetSampleHeader(header, 0), c.result) << c.what;
}

const SampleFlagsCase kSampleFlagsCases[] = {
    {"8-bit, no loop", IstPacking::None, false, false, 0, 1},
    {"ping-pong flag without a loop length", IstPacking::None, false, true, 0, 1},
    {"forward loop", IstPacking::None, false, false, 4, 2},
    {"ping-pong loop", IstPacking::None, false, true, 4, 3},
    {"16-bit", IstPacking::None, true, false, 0, 0x11},
    {"8-bit packing", IstPacking::Bits8, false, false, 4, 0x2002},
    {"16-bit packing", IstPacking::Bits16, true, true, 4, 0x4013},
    {"unsupported packing", IstPacking::Unsupported, false, false, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Flags, IstSampleFlagsTest, ::testing::ValuesIn(kSampleFlagsCases));

TEST_F(InstrumentFileTest, IstMissingSampleRecordGivesNoSample) {
    IstNote note;
    note.sampleNumber = 9;
    ASSERT_EQ(open(makeIst(oneSample(istSample({1, 2}), note))), 4);
    SampleHeader header;
    EXPECT_EQ(GetSampleHeader(header, 0), 0);
    EXPECT_EQ(SeekSampleData(0), 0);
    char name[33];
    // The buffer starts full of 'x', so the check on its first byte passes only if an empty name
    // was really written.
    std::memset(name, 'x', sizeof name);
    // The name call succeeds with an empty text even though the header and the seek fail.
    EXPECT_EQ(GetSampleName(name, 32, 0), 1);
    EXPECT_EQ(name[0], 0);
}

TEST_F(InstrumentFileTest, IstUnpackedValuesAreAbsolute) {
    IstSample eight = istSample({-128, 127, 0, 5}, IstPacking::None, false, 1);
    IstSample sixteen = istSample({}, IstPacking::None, true, 2);
    // The stored bytes count 0, 1, 2 and so on, wrapping at 256, so the first value is 0x0100.
    // Neighbouring bytes differ, which makes a swapped or skipped byte show up.
    for (int i = 0; i < 600; ++i) sixteen.values.push_back(int16_t(uint16_t(((2 * i) & 0xFF) | (((2 * i + 1) & 0xFF) << 8))));
    IstSpec spec;
    spec.samples = {eight, sixteen};
    IstNote a, b;
    // The first note record names the second sample record, so sample 0 is the 16-bit one.
    a.sampleNumber = 2;
    b.sampleNumber = 1;
    spec.notes = {a, b};
    ASSERT_EQ(open(makeIst(spec)), 4);
    EXPECT_EQ(readSample(0), sixteen.values);
    EXPECT_EQ(readSample(1), eight.values);
    ASSERT_EQ(SeekSampleData(1), 1);
    EXPECT_EQ(ReadSamples8(1, 0), -128);
    // A count of 2 passes over 127 and returns the change from the last value returned to the one
    // it stops at: 0 - (-128) = 128.
    EXPECT_EQ(ReadSamples8(2, 0), 128);
    EXPECT_EQ(ReadSamples8(1, 0), 5);
}

class IstPackedTest : public InstrumentFileTest {
protected:
    // An IST whose one sample has exactly these packed bytes.
    bool openPacked(const std::vector<uint8_t>& stream, IstPacking packing, uint32_t length) {
        // The sample is made without values; its stored bytes and its length in bytes are set by
        // hand, so the two can disagree.
        IstSample sample = istSample({}, packing, packing == IstPacking::Bits16);
        sample.storedData = stream;
        sample.length = length;
        return open(makeIst(oneSample(sample))) == 4;
    }
    // Returns an empty list when the file doesn't open or the seek fails, so callers see it as a
    // wrong size or a wrong list.
    std::vector<int> deltas8(const std::vector<uint8_t>& stream, size_t count) {
        std::vector<int> out;
        if (!openPacked(stream, IstPacking::Bits8, uint32_t(count)) || !SeekSampleData(0)) return out;
        for (size_t i = 0; i < count; ++i) out.push_back(ReadSamples8(1, 0x2000));
        return out;
    }
};

TEST_F(IstPackedTest, EightBitCodesDecodeToKnownBytes) {
    struct Code {
        bool sign;
        int v;
        bool ninthZero;
        int byte; // as a signed delta
    };
    // A set sign inverts the eight bits of v: 3 becomes 252, a change of -4, and 151 becomes 104.
    // Without it v is taken as a signed byte, so 136 reads as -120. The values lie at the edges of
    // the forms: 7 is the last short one, 8 the first long one, and 151 is 8 + 8 x 16 + 15, the
    // largest here.
    const Code codes[] = {
        {false, 0, false, 0},      {false, 3, false, 3},     {true, 3, false, -4},    {false, 7, false, 7},
        {false, 8, false, 8},      {false, 23, false, 23},   {true, 23, false, -24},  {false, 127, false, 127},
        {true, 127, false, -128},  {false, 136, false, -120}, {false, 140, true, -116}, {false, 151, true, -105},
        {true, 151, false, 104},   {true, 0, false, -1},
    };
    IstBitWriter stream;
    // All codes share one stream, so a code read with the wrong number of bits also spoils those
    // after it.
    for (const Code& c : codes) stream.code(c.sign, c.v, c.ninthZero);
    const std::vector<int> decoded = deltas8(stream.bytes(), std::size(codes));
    ASSERT_EQ(decoded.size(), std::size(codes));
    for (size_t i = 0; i < std::size(codes); ++i)
        EXPECT_EQ(decoded[i], codes[i].byte) << "code " << i << " (v " << codes[i].v << ")";
}

TEST_F(IstPackedTest, BitsComeLeastSignificantFirstFromLittleEndianWords) {
    // Code (sign 0, short form, v = 5): bits 0, 1, 1, 0, 1 -> word bits 0..4 = 0b10110.
    // Then (sign 1, short, v = 2): bits 1, 1, 0, 1, 0 -> word bits 5..9.
    // Then (sign 0, long form, 2 zeros, low nibble 9): 0, 0, 0, 0, 1, 1, 0, 0, 1 -> bits 10..15 and 0..2 of word 2.
    const uint16_t word1 = 0b10110 | (0b01011 << 5) | (0b110000 << 10);
    // The third code runs over the word boundary: its nibble has its first bit at the top of word
    // 1 and the other three here.
    const uint16_t word2 = 0b100;
    const std::vector<uint8_t> stream = {uint8_t(word1), uint8_t(word1 >> 8), uint8_t(word2), uint8_t(word2 >> 8)};
    // The second change is 2 ^ 255 = 253, or -3 as a signed byte; the long code gives 8 + 2 x 16 +
    // 9 = 49.
    EXPECT_EQ(deltas8(stream, 3), (std::vector<int>{5, int8_t(2 ^ 255), 8 + 32 + 9}));
}

TEST_F(IstPackedTest, EightBitPackingRebuildsValuesAcrossRefills) {
    std::vector<int> values;
    for (int i = 0; i < 1500; ++i) values.push_back(int8_t((i * 29 + (i * i) % 61) & 0xFF));
    IstSample sample = istSample(values, IstPacking::Bits8);
    ASSERT_EQ(open(makeIst(oneSample(sample))), 4);
    EXPECT_EQ(readSample(0), values);
    ASSERT_EQ(SeekSampleData(0), 1);
    // After a seek the sum of the first three changes is the third value itself: 0 + 30 + 32 = 62.
    // The cast drops any wrap past a byte.
    EXPECT_EQ(int8_t(ReadSamples8(3, 0x2000)), values[2]);
}

TEST_F(IstPackedTest, SixteenBitPackingCombinesLowBytesAndHighDifferences) {
    // Value 1: low 0xA5 (most significant bit first), high difference +3.
    // Value 2: low 0x01, high difference -1 (sign 1, v 0).
    IstBitWriter stream;
    stream.bitsMostFirst(0xA5, 8);
    stream.code(false, 3);
    stream.bitsMostFirst(0x01, 8);
    stream.code(true, 0);
    ASSERT_TRUE(openPacked(stream.bytes(), IstPacking::Bits16, 4));
    ASSERT_EQ(SeekSampleData(0), 1);
    // Low bytes are stored as they are, while high bytes are summed: 0 + 3 = 3 gives 0x03A5, then
    // 3 - 1 = 2 gives 0x0201. The second read returns the difference of the two, -420.
    EXPECT_EQ(ReadSamples16(1, 0x4010), 0x03A5);
    EXPECT_EQ(ReadSamples16(1, 0x4010), 0x0201 - 0x03A5);
}

TEST_F(IstPackedTest, SixteenBitPackingRebuildsValuesAcrossRefills) {
    // These values cover steps that change only one byte, carries between the bytes such as 255 to
    // 256, and the full jump from 32767 to -32768.
    std::vector<int> values = {0, 1, -1, 255, 256, -256, 32767, -32768, 12345, -12345, 0x7F00, -0x7F00};
    for (int i = 0; i < 700; ++i) values.push_back(int16_t((i * 7919) & 0xFFFF));
    IstSample sample = istSample(values, IstPacking::Bits16, true);
    ASSERT_EQ(open(makeIst(oneSample(sample))), 4);
    EXPECT_EQ(readSample(0), values);
    ASSERT_EQ(SeekSampleData(0), 1);
    EXPECT_EQ(int16_t(ReadSamples16(3, 0x4010)), -1);
    // The change from -1 to 255 is 256, so taking 1 away leaves 255. Changes are compared as
    // 16-bit numbers because only their sum modulo 65536 matters.
    EXPECT_EQ(int16_t(ReadSamples16(1, 0x4010) - 1), 255);
}

TEST_F(IstPackedTest, SeekSkipsPackedAndUnpackedSamplesBeforeIt) {
    IstSpec spec;
    spec.samples = {istSample({9, 8, 7}, IstPacking::Bits8, false, 1), istSample({1, -2, 3}, IstPacking::None, true, 2),
                    istSample({300, -300, 1}, IstPacking::Bits16, true, 3), istSample({-5, 5}, IstPacking::None, false, 4)};
    IstNote n1, n2, n3, n4;
    // The note records name the sample records in reverse, so sample 0 is the last record in the
    // list and each later index has fewer samples to skip.
    n1.sampleNumber = 4;
    n2.sampleNumber = 3;
    n3.sampleNumber = 2;
    n4.sampleNumber = 1;
    spec.notes = {n1, n2, n3, n4};
    ASSERT_EQ(open(makeIst(spec)), 4);
    EXPECT_EQ(readSample(0), (std::vector<int>{-5, 5}));
    EXPECT_EQ(readSample(1), (std::vector<int>{300, -300, 1}));
    EXPECT_EQ(readSample(2), (std::vector<int>{1, -2, 3}));
    EXPECT_EQ(readSample(3), (std::vector<int>{9, 8, 7}));
}

TEST_F(IstPackedTest, LengthThatThePackedDataCannotHoldIsRefused) {
    // The shortest code has 5 bits: sign, form and three value bits. A 16-bit value adds 8 bits
    // for its low byte, which makes 13. The test for length is only a lower bound on the bits
    // needed, so 6 values pass although four codes were written.
    const std::vector<uint8_t> stream = packIst8({1, 2, 3, 4}); // 4 codes in 2 words: 32 bits
    SampleHeader header;
    ASSERT_TRUE(openPacked(stream, IstPacking::Bits8, 6)); // 6 x 5 bits fit in 32
    EXPECT_NE(GetSampleHeader(header, 0), 0);
    ASSERT_TRUE(openPacked(stream, IstPacking::Bits8, 7)); // 35 bits do not
    EXPECT_EQ(GetSampleHeader(header, 0), 0);
    ASSERT_TRUE(openPacked(stream, IstPacking::Bits8, 0xFFFFFFFF));
    EXPECT_EQ(GetSampleHeader(header, 0), 0);
    ASSERT_TRUE(openPacked(stream, IstPacking::Bits16, 4)); // 2 values x 13 bits fit
    EXPECT_NE(GetSampleHeader(header, 0), 0);
    // The length is in bytes, so 6 means three values, and 3 x 13 = 39 bits exceed the 32 stored.
    ASSERT_TRUE(openPacked(stream, IstPacking::Bits16, 6)); // 3 x 13 do not
    EXPECT_EQ(GetSampleHeader(header, 0), 0);
}

} // namespace
} // namespace korven::test
