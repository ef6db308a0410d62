// The module image: it starts at 40 000 bytes, grows by at least 40 000
// bytes at a time, keeps every byte across growth, and starts over after a
// release.
#include <gtest/gtest.h>

#include <vector>

#include "engine/module/ModuleImage.h"

using namespace korven;

namespace {

std::vector<uint8_t> counting(size_t n, uint8_t first) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(first + i);
    return v;
}

} // namespace

TEST(ModuleImageGrowth, CapacityStepsAndContent) {
    struct Step {
        uint32_t append;
        bool zeros;
        uint32_t size, capacity;
    };
    const Step steps[] = {
        {0, false, 0, 40000},          // the first append allocates one step
        {30000, false, 30000, 40000},
        {20000, false, 50000, 80000},  // capacity + 40 000 covers it
        {100000, true, 150000, 150000}, // more than a step: exactly what is needed
        {1, false, 150001, 190000},
        {39999, false, 190000, 190000},
        {3000000, false, 3190000, 3190000},
    };
    ModuleImage image;
    EXPECT_FALSE(image.built());
    std::vector<uint8_t> expected;
    for (const Step& s : steps) {
        const std::vector<uint8_t> bytes = s.zeros ? std::vector<uint8_t>(s.append, 0) : counting(s.append, uint8_t(expected.size()));
        ASSERT_TRUE(s.zeros ? image.appendZeros(s.append) : image.append(bytes.data(), s.append));
        expected.insert(expected.end(), bytes.begin(), bytes.end());
        EXPECT_TRUE(image.built());
        EXPECT_EQ(image.size(), s.size);
        EXPECT_EQ(image.capacity(), s.capacity) << "after appending " << s.append;
        ASSERT_EQ(std::vector<uint8_t>(image.data(), image.data() + image.size()), expected);
    }
    image.release();
    EXPECT_FALSE(image.built());
    EXPECT_EQ(image.size(), 0u);
    EXPECT_EQ(image.capacity(), 0u);
    EXPECT_EQ(image.data(), nullptr);
    const std::vector<uint8_t> again = counting(10, 7);
    ASSERT_TRUE(image.append(again.data(), 10));
    EXPECT_EQ(image.capacity(), 40000u);
    EXPECT_EQ(std::vector<uint8_t>(image.data(), image.data() + 10), again);
}

TEST(ModuleImageGrowth, AnImageTooLargeForItsSizeFieldIsRefusedAndKept) {
    ModuleImage image;
    const std::vector<uint8_t> bytes = counting(100, 1);
    ASSERT_TRUE(image.append(bytes.data(), 100));
    EXPECT_FALSE(image.appendZeros(UINT32_MAX - 50));
    EXPECT_EQ(image.size(), 100u);
    EXPECT_EQ(std::vector<uint8_t>(image.data(), image.data() + 100), bytes);
}
