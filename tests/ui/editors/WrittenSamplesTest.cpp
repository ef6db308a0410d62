// The size a sample takes once its option word is applied, and the two edits
// of an option word.
#include <gtest/gtest.h>

#include "engine/module/WrittenSamples.h"

using namespace korven;

namespace {

struct SizeCase {
    uint32_t length;
    bool is16Bit;
    uint16_t word;
    uint32_t size;
};

class OptimizedSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(OptimizedSize, FollowsTheWord) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(OptimizedSampleBytes(c.length, c.is16Bit, c.word), c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Words, OptimizedSize,
    ::testing::Values(SizeCase{20000, true, 0xC000 | 50, 5000},   // resampled to half, then 8 bits
                      SizeCase{20000, true, 0x8000 | 50, 10000},  // 8 bits only: the percentage is ignored
                      SizeCase{20000, true, 0x4000 | 100, 20000}, // 100 % changes nothing
                      SizeCase{20000, true, 50, 20000},           // neither flag
                      SizeCase{20001, true, 0, 20000},            // a 16-bit sample counts whole samples
                      SizeCase{1000, false, 0x4000 | 25, 250},
                      SizeCase{1000, false, 0xC000 | 50, 500},        // an 8-bit sample stays 8-bit
                      SizeCase{999, false, 0x4000 | 50, 499},         // truncated
                      SizeCase{1000, false, 0x4000, 1000},            // 0 %: no change of rate, as the writer has it
                      SizeCase{1000, false, 0x4000 | 0x80 | 50, 500}, // bit 7 is not part of the percentage
                      SizeCase{0x80000000u, false, 0x4000 | 100, 0x80000000u})); // no 32-bit overflow

TEST(OptionWord, BoxesSetTheFlagsAndKeepTheLowByte) {
    EXPECT_EQ(WithConversionFlags(0x00B2, true, false), 0x40B2);
    EXPECT_EQ(WithConversionFlags(0x00B2, false, true), 0x80B2);
    EXPECT_EQ(WithConversionFlags(0xFFB2, false, false), 0x00B2); // the other high bits go
    EXPECT_EQ(WithConversionFlags(0x0032, true, true), 0xC032);
}

TEST(OptionWord, TheBarSetsTheLowByteAndKeepsTheFlags) {
    EXPECT_EQ(WithResamplePercent(0xC0B2, 25), 0xC019);
    EXPECT_EQ(WithResamplePercent(0x4000, 100), 0x4064);
    EXPECT_EQ(WithResamplePercent(0x0000, 75), 0x004B);
}

} // namespace
