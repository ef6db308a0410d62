// The 16-bit rounding of filtered and mixed values: the fast path must give
// what std::clamp(std::lround(x), -32768, 32767) gives, for every kind of
// input (halves, values next to halves, the clipping edges, out of range).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sets/SoundFontEnvelope.h"

namespace korven::test {
namespace {

int16_t plainRounding(double x) { return int16_t(std::clamp(std::lround(x), -32768L, 32767L)); }

TEST(SampleRounding, EqualsLroundAndClampOverEdgeValues) {
    std::vector<double> cases = {0.0,      -0.0,    0.5,      -0.5,      1.5,       -1.5,     2.5,
                                 -2.5,     0.49,    -0.49,    32766.5,   32767.0,   32767.49, 32767.5,
                                 32768.0,  40000.0, -32767.5, -32768.0,  -32768.49, -32768.5, -32769.0,
                                 -40000.0, 1e300,   -1e300,   1234.4999, -1234.5001};
    // The neighbours of every half and integer near zero and near both ends.
    for (double base : {0.5, 1.0, 2.5, 100.5, 16383.5, 32766.5, 32767.5, -32767.5, -32768.5}) {
        for (double sign : {1.0, -1.0}) {
            const double x = base * sign;
            cases.push_back(std::nextafter(x, 1e9));
            cases.push_back(std::nextafter(x, -1e9));
            cases.push_back(x);
        }
    }
    for (double x : cases) EXPECT_EQ(roundedSampleValue(x), plainRounding(x)) << x;
}

TEST(SampleRounding, EqualsLroundAndClampOverAStepThroughTheRange) {
    // Steps of a little over a quarter: every fraction class, both signs, past both ends.
    for (double x = -33000.0; x <= 33000.0; x += 0.2509765625) ASSERT_EQ(roundedSampleValue(x), plainRounding(x)) << x;
}

TEST(SampleRounding, NonFiniteValuesAsLroundGivesThem) {
    for (double x : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(roundedSampleValue(x), plainRounding(x)) << x;
}

} // namespace
} // namespace korven::test
