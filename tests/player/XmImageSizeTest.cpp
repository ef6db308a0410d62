/*
 * Checks that the size of an XM module can be worked out from its bytes alone, and that damaged
 * headers yield 0. Each test builds a fresh module in memory, pads or alters it, and passes just a
 * pointer to XmImageSize. A separate test loads the same fixture with libopenmpt, so the sizes are
 * measured on a module that a real decoder accepts.
 */
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.h>

#include "XmFixture.h"
#include "platform/ByteOrder.h"
#include "player/XmImageSize.h"

namespace korven::vantir {
namespace {

using test::BuildXm;

TEST(XmImageSize, FindsTheEndOfAWholeModule) {
    for (uint16_t rows : {uint16_t(1), uint16_t(64), uint16_t(256)}) {
        std::vector<uint8_t> image = BuildXm({.rows = rows});
        // Taken before the resize, which changes size() and may move the data.
        const size_t imageSize = image.size();
        image.resize(imageSize + 1000, 0xEE); // what lies beyond is not part of it
        EXPECT_EQ(XmImageSize(image.data()), imageSize) << rows << " rows";
    }
}

TEST(XmImageSize, TheFixtureIsAModuleTheDecoderAccepts) {
    const std::vector<uint8_t> image = BuildXm();
    openmpt_module* module = openmpt_module_create_from_memory2(
        image.data(), image.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr,
        nullptr, nullptr, nullptr);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(openmpt_module_get_num_samples(module), 1);
    // 64 rows of 6 ticks at 2.5 / 125 = 0.02 seconds a tick make 7.68 seconds.
    EXPECT_NEAR(openmpt_module_get_duration_seconds(module), 7.68, 0.01);
    openmpt_module_destroy(module);
}

// One 16-bit little-endian overwrite. For a 32-bit field it replaces the low half, and the
// fixture's zero high half stays, so 0x8000 reads as 32768.
struct Damage {
    const char* what;
    size_t offset;
    uint16_t value;
};

TEST(XmImageSize, RefusesWhatIsNotAnXmOfOurVersion) {
    const Damage cases[] = {
        {"magic", 0, 0x0000},
        {"version 0x0103", test::kXmVersionOffset, 0x0103},
        {"header size below the fixed fields", test::kXmHeaderSizeOffset, 4},
        {"header size beyond any real header", test::kXmHeaderSizeOffset, 0x8000},
        {"257 patterns", test::kXmPatternCountOffset, 257},
        {"257 instruments", test::kXmInstrumentCountOffset, 257},
        {"pattern header shorter than its fields", test::kXmFirstPatternOffset, 3},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> image = BuildXm();
        image.resize(image.size() + 0x10000, 0); // keep a damaged walk inside the buffer
        writeLe16(image.data() + d.offset, d.value);
        EXPECT_EQ(XmImageSize(image.data()), 0u) << d.what;
    }
    EXPECT_EQ(XmImageSize(nullptr), 0u);
}

TEST(XmImageSize, RefusesAnInstrumentWithTooManySamples) {
    std::vector<uint8_t> image = BuildXm();
    // Skips the 9-byte pattern header and the packed data, whose size is stored at byte 7. With 64
    // rows that is 336 + 9 + 136 = 481.
    const size_t instrument = test::kXmFirstPatternOffset + 9 + readLe16(image.data() + test::kXmFirstPatternOffset + 7);
    image.resize(image.size() + 0x10000, 0);
    // The sample count follows the instrument's 4-byte size, 22-byte name and type byte.
    writeLe16(image.data() + instrument + 27, 33);
    EXPECT_EQ(XmImageSize(image.data()), 0u);
}

} // namespace
} // namespace korven::vantir
