// The tuning rules of imported samples, against values computed apart.
#include <gtest/gtest.h>

#include "instruments/samples/SamplePitch.h"

namespace korven {
namespace {

struct PitchCase {
    uint32_t rate;
    uint32_t other; // unity note (SMP) or root frequency in mHz (PAT); unused for IST
    int relativeNote;
    int finetune;
};

void expectTuning(SampleTuning t, const PitchCase& c) {
    EXPECT_EQ(t.relativeNote, c.relativeNote) << c.rate << ", " << c.other;
    EXPECT_EQ(t.finetune, c.finetune) << c.rate << ", " << c.other;
}

TEST(SamplePitch, FromRateAndUnityNote) {
    const PitchCase cases[] = {
        {8363, 48, 0, 0},     {44100, 48, 28, 100}, {22050, 60, 4, 100},
        {4000, 60, -25, 29},  {11025, 60, -8, 100}, {96000, 48, 42, 32},
        {0, 60, 0, 0}, // no rate: untuned
    };
    for (const PitchCase& c : cases) expectTuning(tuningFromRateAndKey(c.rate, int(c.other)), c);
}

// Negative pitches truncate toward zero, so the finetune is negative too.
TEST(SamplePitch, FromC4Speed) {
    const PitchCase cases[] = {
        {8363, 0, 0, 0},     {16726, 0, 12, 0},    {4000, 0, -12, -98},
        {44100, 0, 28, 100}, {22050, 0, 16, 100}, {1000, 0, -36, -98},
        {0, 0, 0, 0},
    };
    for (const PitchCase& c : cases) expectTuning(tuningFromC4Speed(c.rate), c);
}

TEST(SamplePitch, FromRateAndRootFrequency) {
    const PitchCase cases[] = {
        {44100, 261626, 16, 100}, {8363, 130813, 0, 0},     {22050, 440000, -4, -27},
        {32000, 65406, 35, 29},   {11025, 1046502, -31, -27}, {0, 261626, 0, 0},
        {44100, 0, 0, 0}, // no root frequency: untuned
    };
    for (const PitchCase& c : cases) expectTuning(tuningFromRootFrequency(c.rate, c.other), c);
}

// Relative notes beyond a signed byte wrap as the header's byte does.
TEST(SamplePitch, ExtremeRatesWrapIntoTheHeaderBytes) {
    const SampleTuning high = tuningFromRateAndKey(4000000000u, 0);
    // v = 768 * log2(4e9 / 8363) + 3072 = 17562.3; n = 274, stored as 18.
    EXPECT_EQ(high.relativeNote, int8_t(274));
    const SampleTuning low = tuningFromRootFrequency(1, 4000000000u);
    // v = -21450.3; relative note -335, stored as -79.
    EXPECT_EQ(low.relativeNote, -79);
}

} // namespace
} // namespace korven
