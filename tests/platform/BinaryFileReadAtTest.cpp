// Reading records in place: readAt gives the bytes at an offset, stops short
// at the end of the file, and leaves the position of the ordinary reads
// where it was, through a large buffer too.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fixtures/TempDir.h"
#include "platform/BinaryFile.h"

using namespace korven;
using namespace korven::test;

namespace {

std::vector<uint8_t> numbered(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * 7 + i / 256);
    return bytes;
}

} // namespace

TEST(BinaryFileReadAt, ReadsInPlaceWithoutMovingTheReads) {
    TempDir dir;
    const std::vector<uint8_t> bytes = numbered(200000);
    writeFile(dir.file("data.bin"), bytes);
    std::vector<char> buffer(64 * 1024);
    for (const bool largeBuffer : {false, true}) {
        BinaryFile f(dir.file("data.bin"), BinaryFile::Mode::Read);
        ASSERT_TRUE(f.isOpen());
        if (largeBuffer) { ASSERT_TRUE(f.useBuffer(buffer.data(), buffer.size())); }
        uint8_t first[10];
        ASSERT_TRUE(f.readExact(first, sizeof first));
        struct Case {
            int64_t offset;
            size_t asked, got;
        };
        const Case cases[] = {{0, 16, 16}, {150000, 300, 300}, {199990, 64, 10}, {200000, 8, 0}, {-1, 8, 0}};
        for (const Case& c : cases) {
            std::vector<uint8_t> out(c.asked, 0xEE);
            EXPECT_EQ(f.readAt(c.offset, out.data(), c.asked), c.got) << c.offset << " large " << largeBuffer;
            for (size_t i = 0; i < c.got; ++i) ASSERT_EQ(out[i], bytes[size_t(c.offset) + i]) << c.offset;
        }
        // The ordinary reads go on from byte 10.
        EXPECT_EQ(f.tell(), 10);
        uint8_t next[4];
        ASSERT_TRUE(f.readExact(next, sizeof next));
        EXPECT_EQ(std::vector<uint8_t>(next, next + 4), std::vector<uint8_t>(bytes.begin() + 10, bytes.begin() + 14));
    }
}
