/*
 * Measures an XM image by adding up the sizes stored in it. XmImageSize checks the magic and
 * version, then steps over the module header, the patterns and the instruments, leaving each
 * instrument to instrumentSizeAt. Each header size is checked before it moves the offset, and 0
 * reports failure throughout. The caller must pass readable memory, since no length is known to
 * check against.
 */
#include "player/XmImageSize.h"

#include <cstring>

#include "platform/ByteOrder.h"

namespace korven::vantir {
namespace {

// Format limits; anything beyond them is not a module image of ours.
constexpr uint16_t kXmVersion = 0x0104;
constexpr uint32_t kMaxModuleHeader = 0x1000;  // counted from offset 60; 276 in practice
constexpr uint16_t kMaxPatterns = 256;
constexpr uint16_t kMaxInstruments = 256;
constexpr uint32_t kMaxPatternHeader = 0x100;  // 9 in practice
constexpr uint32_t kMaxInstrumentHeader = 0x1000; // 263 in practice
constexpr uint16_t kMaxSamples = 32;
constexpr uint32_t kMaxSampleHeader = 0x100;   // 40 in practice
constexpr uint32_t kMaxSampleBytes = 0x10000000;

constexpr char kMagic[] = "Extended Module: ";
constexpr size_t kMagicSize = sizeof kMagic - 1;

// Walks one instrument: its header, its sample headers, its sample data.
// Returns the instrument's size, 0 when a field is out of range.
size_t instrumentSizeAt(const uint8_t* instrument) {
    const uint32_t headerSize = readLe32(instrument);
    // The sample count occupies bytes 27 and 28, so a header must have at least 29; the sample
    // header size after it needs 33.
    if (headerSize < 29 || headerSize > kMaxInstrumentHeader) return 0;
    const uint16_t samples = readLe16(instrument + 27);
    if (samples == 0) return headerSize;
    if (headerSize < 33 || samples > kMaxSamples) return 0;
    const uint32_t sampleHeaderSize = readLe32(instrument + 29);
    if (sampleHeaderSize < 4 || sampleHeaderSize > kMaxSampleHeader) return 0;

    // All sample headers come before the data. A 263-byte header with two 40-byte sample headers
    // and 1000 and 500 bytes of data gives 1843.
    size_t size = headerSize + size_t(samples) * sampleHeaderSize;
    for (uint16_t s = 0; s < samples; ++s) {
        const uint32_t sampleBytes = readLe32(instrument + headerSize + size_t(s) * sampleHeaderSize);
        if (sampleBytes > kMaxSampleBytes) return 0;
        size += sampleBytes;
    }
    return size;
}

} // namespace

size_t XmImageSize(const uint8_t* image) {
    if (image == nullptr || std::memcmp(image, kMagic, kMagicSize) != 0) return 0;
    if (readLe16(image + 58) != kXmVersion) return 0;
    const uint32_t headerSize = readLe32(image + 60);
    const uint16_t patterns = readLe16(image + 70);
    const uint16_t instruments = readLe16(image + 72);
    if (headerSize < 20 || headerSize > kMaxModuleHeader || patterns > kMaxPatterns ||
        instruments > kMaxInstruments)
        return 0;

    // The header size counts from offset 60, so 276 puts the first pattern at 336.
    size_t offset = 60 + size_t(headerSize);
    for (uint16_t p = 0; p < patterns; ++p) {
        const uint32_t patternHeader = readLe32(image + offset);
        if (patternHeader < 9 || patternHeader > kMaxPatternHeader) return 0;
        // The packed data size lies at bytes 7 and 8, hence the minimum of 9. A header of 9 with
        // 100 data bytes advances by 109.
        offset += patternHeader + readLe16(image + offset + 7);
    }
    for (uint16_t i = 0; i < instruments; ++i) {
        const size_t instrumentSize = instrumentSizeAt(image + offset);
        if (instrumentSize == 0) return 0;
        offset += instrumentSize;
    }
    return offset;
}

} // namespace korven::vantir
