// Packing of pattern cells and whole patterns into the XM form: a flag byte
// and the fields that are present, or five bytes without a flag byte.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

#include "XmWriterTestSupport.h"
#include "engine/module/PatternPacking.h"

using namespace korven;
using namespace korven::test;

namespace {

// A `parameter` of -1 means that the cell has none. This differs from 0, which is a real parameter
// and takes a byte of its own when packed.
PatternCell makeCell(int note, int instrument, int volume, int effect, int parameter) {
    PatternCell c{};
    c.note = uint8_t(note);
    c.instrument = uint8_t(instrument);
    c.volume = uint8_t(volume);
    if (parameter >= 0) c.setEffect(uint8_t(effect), uint8_t(parameter));
    else c.setEffectWithoutParameter(uint8_t(effect));
    return c;
}

struct PackCase {
    const char* what;
    PatternCell cell;
    std::vector<uint8_t> bytes;
};

void PrintTo(const PackCase& c, std::ostream* os) {
    *os << c.what;
}

class PackCell : public ::testing::TestWithParam<PackCase> {};

} // namespace

TEST_P(PackCell, Bytes) {
    const PackCase& c = GetParam();
    // A packed cell takes at most 5 bytes, either all five fields or a flag byte with up to four.
    // Comparing vectors built from the returned length checks that length as well.
    uint8_t out[16] = {};
    const int n = packCell(c.cell, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << c.what;
}

// In the flag byte 0x80 marks the packed form, and 1, 2, 4, 8 and 16 announce note, instrument,
// volume, effect and parameter in that order. Note and speed give 0x80 + 1 + 8 + 16 = 0x99. A full
// cell can go without it because its first byte is a note of at most 97, so bit 7 is clear.
INSTANTIATE_TEST_SUITE_P(
    Cells, PackCell,
    ::testing::Values(
        PackCase{"empty", makeCell(0, 0, 0, 0, -1), {0x80}},
        PackCase{"note, instrument, volume", makeCell(49, 3, 0x50, 0, -1), {0x87, 49, 3, 0x50}},
        PackCase{"all five: no flag byte", makeCell(49, 3, 0x50, 8, 0x80), {49, 3, 0x50, 8, 0x80}},
        PackCase{"all five, parameter 0xFF", makeCell(96, 127, 0x10, 15, 0xFF), {96, 127, 0x10, 15, 0xFF}},
        PackCase{"key off alone", makeCell(97, 0, 0, 0, -1), {0x81, 0x61}},
        PackCase{"continued vibrato: effect without parameter", makeCell(0, 0, 0, 4, -1), {0x88, 4}},
        PackCase{"panning 0 keeps its parameter byte", makeCell(0, 0, 0, 8, 0), {0x98, 8, 0}},
        PackCase{"volume-column vibrato alone", makeCell(0, 0, 0xB0, 0, -1), {0x84, 0xB0}},
        PackCase{"note and speed", makeCell(61, 0, 0, 15, 6), {0x99, 61, 15, 6}},
        PackCase{"instrument and portamento down", makeCell(0, 2, 0, 2, 7), {0x9A, 2, 2, 7}},
        PackCase{"note, instrument, volume and a continued vibrato", makeCell(1, 1, 0x30, 4, -1),
                 {0x8F, 1, 1, 0x30, 4}}),
    [](const ::testing::TestParamInfo<PackCase>& p) { return "case" + std::to_string(p.index); });

// The three filled cells are in the first, second and last row, so swapped loops or a missing
// empty cell would shift the bytes. The total is 5 + 4 + 61 * 3 + 7 = 199.
TEST(PackPattern, RowsFirstThenChannels) {
    Pattern p(3);
    p.cell(0, 2) = makeCell(10, 1, 0, 0, -1);
    p.cell(1, 0) = makeCell(97, 0, 0, 0, -1);
    p.cell(63, 2) = makeCell(20, 2, 0x40, 1, 5);
    // Five bytes per cell is the worst case; packPattern() gets only a pointer, so the caller must
    // provide that much room.
    std::vector<uint8_t> out(64 * 3 * 5);
    const uint32_t size = packPattern(p, out.data());
    std::vector<uint8_t> expected;
    expected.insert(expected.end(), {0x80, 0x80, 0x83, 10, 1});       // row 0
    expected.insert(expected.end(), {0x81, 97, 0x80, 0x80});          // row 1
    for (int r = 2; r < 63; ++r) expected.insert(expected.end(), {0x80, 0x80, 0x80});
    expected.insert(expected.end(), {0x80, 0x80, 20, 2, 0x40, 1, 5}); // row 63
    ASSERT_EQ(size, expected.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + size), expected);
}

// The widest pattern fits the work buffer exactly, and random contents
// unpack to the cells they came from.
TEST(PackPattern, RoundTripsFullAndRandomPatternsOf32Channels) {
    // The fixed seed repeats the same cells from run to run, so a failure can be reproduced.
    std::mt19937 rng(1234);
    for (int variant = 0; variant < 3; ++variant) {
        Pattern p(32);
        for (int r = 0; r < 64; ++r)
            for (int e = 0; e < 32; ++e) {
                if (variant == 0) {
                    // No field is ever 0 here: notes run from 1 to 97, instruments from 1 to 32
                    // and volumes from 0x10 to 0x50. Every cell thus takes the five-byte form, and
                    // 64 * 32 * 5 is 10240.
                    p.cell(r, e) = makeCell(1 + (r + e) % 97, 1 + e, 0x10 + r % 65, 15, 255);
                } else {
                    // pick(n) yields 0 to n - 1. Note, instrument, volume and effect are each left
                    // out about half the time and the parameter a third of the time, which mixes
                    // the flag combinations.
                    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
                    p.cell(r, e) = makeCell(pick(2) ? pick(98) : 0, pick(2) ? pick(128) : 0, pick(2) ? pick(256) : 0,
                                            pick(2) ? 1 + pick(15) : 0, pick(3) ? pick(256) : -1);
                    // A cell whose effect is 0 loses its parameter, so in the random patterns a
                    // parameter appears only beside a nonzero effect.
                    if (p.cell(r, e).effect == 0) p.cell(r, e).setEffectWithoutParameter(0);
                }
            }
        std::vector<uint8_t> out(64 * 32 * 5);
        const uint32_t size = packPattern(p, out.data());
        if (variant == 0) {
            EXPECT_EQ(size, 10240u);
        }
        std::vector<XmCell> cells;
        ASSERT_TRUE(xmimage_detail::unpack({out.begin(), out.begin() + size}, 64, 32, cells)) << "variant " << variant;
        for (int r = 0; r < 64; ++r)
            for (int e = 0; e < 32; ++e) {
                const PatternCell& c = p.cell(r, e);
                // The unpacked form writes a missing parameter as -1, so a parameter of 0 that got
                // lost on the way would show up as a difference.
                const XmCell want{c.note, c.instrument, c.volume, c.effect, c.hasParameter ? int(c.parameter) : -1};
                ASSERT_EQ(cells[size_t(r * 32 + e)], want) << "variant " << variant << " row " << r << " channel " << e;
            }
    }
}
