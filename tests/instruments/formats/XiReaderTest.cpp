// XI through the access layer: headers copied as stored, data as deltas.
#include <cstring>

#include "instruments/access/InstrumentFileTestHelpers.h"

namespace korven::test {
namespace {

// Three samples of different widths and lengths: 3 bytes of 8-bit data, 4 bytes of 16-bit data,
// then 1200 counting bytes. Sample 2 therefore starts 7 bytes into the data area, which lets the
// seek and read tests catch a wrong sum of the earlier lengths.
XiSpec richSpec() {
    XiSpec spec;
    spec.name = "Twenty-two characters!"; // exactly 22, no terminator
    for (size_t n = 0; n < 96; ++n) spec.noteMap[n] = uint8_t(n % 3);
    spec.volumeEnvelope = {{0, 64}, {10, 32}, {300, 0}};
    spec.volumeType = 5;
    spec.vibratoType = 1;
    spec.vibratoSweep = 2;
    spec.vibratoDepth = 3;
    spec.vibratoRate = 4;
    spec.fadeout = 0x1234;
    XiSample a = xiSample8({1, 2, 3}, "first");
    a.loopKind = 1;
    a.loopStart = 1;
    a.loopLength = 2;
    a.volume = 40;
    a.finetune = -5;
    a.panning = 17;
    a.relativeNote = -12;
    XiSample b = xiSample16({100, -100}, "second");
    XiSample c;
    c.name = "third";
    c.data = countingSampleBytes(1200);
    c.is16Bit = true;
    spec.samples = {a, b, c};
    return spec;
}

// The reader builds an instrument header from pieces of the file: the 22 name bytes at file offset
// 21 go to offset 4, and the 208 bytes from offset 66 go to offset 33 as one block. Comparing raw
// memory also pins the layout of the struct, so moving a field breaks this test.
TEST_F(InstrumentFileTest, XiInstrumentHeaderCopiesNameCountAndBody) {
    const std::vector<uint8_t> file = makeXi(richSpec());
    ASSERT_EQ(open(file), 1);
    InstrumentHeader header;
    ASSERT_EQ(GetInstrumentHeader(header), 1);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
    EXPECT_EQ(header.headerSize.get(), 263u);
    EXPECT_EQ(header.sampleHeaderSize.get(), 40u);
    EXPECT_EQ(0, std::memcmp(bytes + 4, file.data() + 21, 22)) << "name";
    EXPECT_EQ(header.sampleCount.get(), 3);
    EXPECT_EQ(0, std::memcmp(bytes + 33, file.data() + 66, 208)) << "note map .. fadeout";
    EXPECT_EQ(header.body.fadeout.get(), 0x1234);
    EXPECT_EQ(header.body.volumeEnvelope[2].x.get(), 300);
    EXPECT_EQ(header.type, 0);
    for (uint8_t b : header.reserved) EXPECT_EQ(b, 0);
}

TEST_F(InstrumentFileTest, XiSampleHeadersAreTheStoredBytes) {
    const std::vector<uint8_t> file = makeXi(richSpec());
    ASSERT_EQ(open(file), 1);
    EXPECT_EQ(GetSampleCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SampleHeader header;
        ASSERT_EQ(GetSampleHeader(header, i), 1) << i;
        // Sample headers lie back to back after the 298-byte file header, so header 2 is at 298 +
        // 80 = 378.
        EXPECT_EQ(0, std::memcmp(&header, file.data() + 298 + 40 * i, 40)) << i;
    }
    SampleHeader first;
    GetSampleHeader(first, 0);
    EXPECT_EQ(ReaderFlagsOf(1, first), 0x01);
    EXPECT_EQ(first.relativeNote, -12);
    SampleHeader none;
    // The index is zero-based: with three samples, 3 is already out of range.
    EXPECT_EQ(GetSampleHeader(none, 3), 0);
    EXPECT_EQ(GetSampleHeader(none, -1), 0);
}

TEST_F(InstrumentFileTest, XiNamesAreCutToTheRoomGiven) {
    ASSERT_EQ(open(makeXi(richSpec())), 1);
    char name[31];
    // The filler makes a stray write visible: a terminator put at name[6] by the shorter read
    // below would replace an 'x'.
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(GetInstrumentName(name, 30), 1);
    EXPECT_EQ(std::string(name), "Twenty-two characters!");
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(GetInstrumentName(name, 6), 1);
    // A name that fills the room gets no terminator, so the string is built with an explicit
    // length.
    EXPECT_EQ(std::string(name, 6), "Twenty");
    EXPECT_EQ(name[6], 'x') << "wrote beyond maxLength";
    char sample[23] = {};
    ASSERT_EQ(GetSampleName(sample, 22, 1), 1);
    EXPECT_EQ(std::string(sample), "second");
    EXPECT_EQ(GetSampleName(sample, 22, 3), 0);
}

// A read with a count of 1 hands back the stored delta itself, not the running sample value. The
// data counts up from 200, so the first result is -56 and the byte after 255 is 0.
TEST_F(InstrumentFileTest, Xi8BitReadsReturnTheStoredDeltas) {
    XiSample s;
    s.data = countingSampleBytes(700, 200); // crosses a buffer refill
    ASSERT_EQ(open(makeXi({s})), 1);
    ASSERT_EQ(SeekSampleData(0), 1);
    for (size_t i = 0; i < 700; ++i) ASSERT_EQ(ReadSamples8(1, 0), int8_t(uint8_t(200 + i))) << i;
}

TEST_F(InstrumentFileTest, Xi8BitSumsRebuildTheValuesModulo256) {
    // The step from 127 to -128 is -255, which is stored as 1 in a byte. Adding it gives 128,
    // which wraps back to -128, so the sum must be kept to 8 bits.
    const std::vector<int> values = {0, 127, -128, 5, 100, -100, 1};
    ASSERT_EQ(open(makeXi({xiSample8(values)})), 1);
    EXPECT_EQ(readSample(0), values);
}

TEST_F(InstrumentFileTest, Xi16BitReadsTakeLowByteFirst) {
    const XiSpec spec = richSpec();
    ASSERT_EQ(open(makeXi(spec)), 1);
    ASSERT_EQ(SeekSampleData(2), 1);
    for (int i = 0; i < 600; ++i) {
        // The bytes count up from 0, so value 0 is made of 00 and 01 and must read as 0x0100 =
        // 256. Both halves are masked because the counting starts again after 255.
        const int expected = int16_t(uint16_t(((2 * i) & 0xFF) | (((2 * i + 1) & 0xFF) << 8)));
        ASSERT_EQ(ReadSamples16(1, 0x10), expected) << i;
    }
}

TEST_F(InstrumentFileTest, XiSeekFindsEachSampleAfterTheOthers) {
    ASSERT_EQ(open(makeXi(richSpec())), 1);
    // Sample 1 is read before sample 0 on purpose: a seek must work out its position afresh and
    // not depend on where the last read stopped.
    EXPECT_EQ(readSample(1), (std::vector<int>{100, -100}));
    EXPECT_EQ(readSample(0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(SeekSampleData(3), 0);
    EXPECT_EQ(SeekSampleData(-1), 0);
}

// The stored deltas are 10, 10, 15, 25, 1, 9 and 30. The first three add up to 35, the next two to
// 26 and the last two to 39, so a result is the change since the previous read and the caller
// keeps the running value.
TEST_F(InstrumentFileTest, XiCountAboveOneSumsThatManyDeltas) {
    ASSERT_EQ(open(makeXi({xiSample16({10, 20, 35, 60, 61, 70, 100})})), 1);
    ASSERT_EQ(SeekSampleData(0), 1);
    EXPECT_EQ(ReadSamples16(3, 0x10), 35);
    EXPECT_EQ(ReadSamples16(2, 0x10), 26);
    EXPECT_EQ(ReadSamples16(0, 0x10), 0) << "a count of 0 reads nothing";
    EXPECT_EQ(ReadSamples16(2, 0x10), 39);
}

// A caller that mixes 8- and 16-bit reads puts a value across the buffer
// boundary: it is taken from both sides, as a byte stream would be.
TEST_F(InstrumentFileTest, XiValueAcrossARefillComesFromBothBuffers) {
    XiSample s;
    s.data = countingSampleBytes(1024);
    ASSERT_EQ(open(makeXi({s})), 1);
    ASSERT_EQ(SeekSampleData(0), 1);
    // This one byte makes the position odd. The 255 reads that follow take 510 bytes more, so the
    // next 16-bit value starts at byte 511: FF from there and 00 from byte 512 give 0x00FF.
    EXPECT_EQ(ReadSamples8(1, 0), 0);
    for (int i = 0; i < 255; ++i) ReadSamples16(1, 0x10);
    EXPECT_EQ(ReadSamples16(1, 0x10), 0x00FF) << "bytes 511 and 512";
    EXPECT_EQ(ReadSamples16(1, 0x10), 0x0201);
}

TEST_F(InstrumentFileTest, XiSampleWhoseDataTheFileLacksIsRefused) {
    std::vector<uint8_t> file = makeXi({xiSample8({1, 2, 3}), xiSample8({4, 5, 6})});
    // Only the last data byte of sample 1 is missing. The file still opens and sample 0 is still
    // served, because the data is checked for the sample asked for.
    file.pop_back();
    ASSERT_EQ(open(file), 1);
    SampleHeader header;
    EXPECT_EQ(GetSampleHeader(header, 0), 1);
    EXPECT_EQ(GetSampleHeader(header, 1), 0);

    XiSpec huge;
    huge.samples = {xiSample8({1})};
    // The data starts at 298 + 40 = 338. Added in 32 bits, 338 + 0xFFFFFFF0 wraps to 322, which
    // lies inside this 339-byte file, so the check has to be done without that overflow.
    huge.samples[0].length = 0xFFFFFFF0u;
    ASSERT_EQ(open(makeXi(huge)), 1);
    EXPECT_EQ(GetSampleHeader(header, 0), 0);
}

TEST_F(InstrumentFileTest, XiSampleCountBeyondTheHeadersFailsPerSample) {
    XiSpec spec;
    spec.samples = {xiSample8({1, 2})};
    spec.sampleCount = 40; // the file holds one header and two data bytes
    ASSERT_EQ(open(makeXi(spec)), 1);
    // The count is reported as stored. With 40 headers claimed, the data of sample 0 would start
    // at 298 + 40 x 40 = 1898, while the file ends at byte 340.
    EXPECT_EQ(GetSampleCount(), 40);
    SampleHeader header;
    EXPECT_EQ(GetSampleHeader(header, 0), 0) << "its data would lie after 40 headers";
    EXPECT_EQ(GetSampleHeader(header, 39), 0);
    EXPECT_EQ(SeekSampleData(39), 0);
}

} // namespace
} // namespace korven::test
