/*
 * Checks how raw WAVE bytes become sample values: decoding one value at either width and sign,
 * scaling it by a volume factor, and reading a long run of values from a file. The tests share no
 * state, and the last one alone needs a file on disk.
 */
#include <gtest/gtest.h>

#include "fixtures/TempDir.h"
#include "instruments/samples/SampleValues.h"
#include "instruments/xi/XiSampleCoding.h"

using namespace korven;
using namespace korven::test;

TEST(WaveSampleValues, SignedAndUnsignedWidths) {
    struct Case { std::vector<uint8_t> bytes; bool is16Bit; bool isSigned; int32_t value; };
    // Bytes come low byte first, and unsigned data is centred by subtracting half its range: 00 80
    // is 0x8000, which is -32768 when signed but 32768 - 32768 = 0 when unsigned.
    const Case cases[] = {
        {{0x00, 0x80}, true, true, -32768}, {{0xFF, 0x7F}, true, true, 32767}, {{0xFF, 0xFF}, true, true, -1},
        {{0x00, 0x80}, true, false, 0},     {{0x00, 0x00}, true, false, -32768},
        {{0x80}, false, false, 0},          {{0x00}, false, false, -128},     {{0xFF}, false, false, 127},
        {{0x80}, false, true, -128},        {{0x7F}, false, true, 127},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sampleValue(c.bytes.data(), {c.is16Bit, c.isSigned}), c.value)
            << int(c.bytes[0]) << " 16-bit " << c.is16Bit << " signed " << c.isSigned;
}

TEST(WaveSampleValues, ScalingTruncatesTowardZero) {
    struct Case { int32_t value; double scale; int32_t scaled; };
    // The fraction is dropped on both sides of zero: 4.5 gives 4 and -4.5 gives -4, not -5. 5 x
    // 1e300 doesn't fit and is held at the largest int32_t, since converting such a double
    // directly is undefined in C++.
    const Case cases[] = {{3, 1.5, 4}, {-3, 1.5, -4}, {32767, 32767.0 / 32767.0, 32767}, {-7, 0.5, -3},
                          {16384, 32767.0 / 16384.0, 32767}, {5, 1e300, 2147483647}};
    for (const Case& c : cases) EXPECT_EQ(scaleSampleValue(c.value, c.scale), c.scaled) << c.value << " x " << c.scale;
}

TEST(WaveSampleValues, BlockReaderCrossesBlocksAndStopsAtTheFileEnd) {
    TempDir dir;
    const std::string path = dir.file("s.raw");
    std::vector<uint8_t> bytes(200001);
    // Neighbouring bytes differ by 7 modulo 256, so a value read one byte off its place shows up
    // as a mismatch.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
    writeFile(path, bytes);
    BinaryFile file(path, BinaryFile::Mode::Read);
    // 16-bit from an odd offset, claiming more than the file holds.
    SampleBlockReader reader(file, 3, 1000000, {true, true});
    size_t count = 0;
    int32_t value = 0;
    while (reader.next(value)) {
        const size_t at = 3 + 2 * count;
        ASSERT_EQ(reader.lastPosition(), at);
        ASSERT_EQ(value, int32_t(int16_t(bytes[at] | (bytes[at + 1] << 8))));
        ++count;
    }
    // (200001 - 3) / 2 = 99999 values, however many the reader was told to expect.
    EXPECT_EQ(count, (bytes.size() - 3) / 2);
}
