#include "XmFixture.h"

#include <cstring>
#include <string_view>

#include "platform/ByteOrder.h"

namespace korven::test {
namespace {

constexpr uint16_t kChannels = 2;
constexpr uint32_t kInstrumentHeaderSize = 263;
constexpr uint32_t kSampleHeaderSize = 40;
constexpr uint32_t kSampleFrames = 32;
constexpr uint8_t kNoteC4 = 49;

class Bytes {
public:
    explicit Bytes(std::vector<uint8_t>& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) { u8(uint8_t(v)); u8(uint8_t(v >> 8)); }
    void u32(uint32_t v) { u16(uint16_t(v)); u16(uint16_t(v >> 16)); }
    void text(std::string_view s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? uint8_t(s[i]) : 0);
    }
    void zeros(size_t n) { out_.insert(out_.end(), n, 0); }
    size_t size() const { return out_.size(); }
    void patch16(size_t at, uint16_t v) { writeLe16(out_.data() + at, v); }

private:
    std::vector<uint8_t>& out_;
};

void ModuleHeader(Bytes& b, const XmFixture& f) {
    b.text("Extended Module: ", 17);
    b.text("player fixture", 20);
    b.u8(0x1A);
    b.text("korven tests", 20);
    b.u16(0x0104);
    b.u32(276);
    b.u16(1);         // song length
    b.u16(0);         // restart position
    b.u16(kChannels);
    b.u16(1);         // patterns
    b.u16(1);         // instruments
    b.u16(1);         // linear frequency table
    b.u16(f.speed);
    b.u16(f.bpm);
    b.zeros(256);     // order table: pattern 0 only
}

// A note with instrument 1 every 16 rows on channel 0; everything else empty.
void Pattern(Bytes& b, const XmFixture& f) {
    b.u32(9);
    b.u8(0);
    b.u16(f.rows);
    const size_t packedSizeAt = b.size();
    b.u16(0);
    const size_t start = b.size();
    for (uint16_t row = 0; row < f.rows; ++row) {
        if (row % 16 == 0) {
            b.u8(0x83); // note and instrument follow
            b.u8(uint8_t(kNoteC4 + (row / 16) * 4 % 12));
            b.u8(1);
        } else {
            b.u8(0x80);
        }
        for (uint16_t channel = 1; channel < kChannels; ++channel) b.u8(0x80);
    }
    b.patch16(packedSizeAt, uint16_t(b.size() - start));
}

void Instrument(Bytes& b) {
    b.u32(kInstrumentHeaderSize);
    b.text("square", 22);
    b.u8(0);
    b.u16(1);                 // samples
    b.u32(kSampleHeaderSize);
    b.zeros(kInstrumentHeaderSize - 33); // note map, envelopes off, no vibrato, no fadeout

    b.u32(kSampleFrames);     // length in bytes
    b.u32(0);                 // loop start
    b.u32(kSampleFrames);     // loop length
    b.u8(64);                 // volume
    b.u8(0);                  // finetune
    b.u8(1);                  // forward loop, 8-bit
    b.u8(128);                // panning
    b.u8(0);                  // relative note
    b.u8(0);
    b.text("square", 22);

    // Delta-coded square wave: +64 for half the period, -64 for the rest.
    for (uint32_t i = 0; i < kSampleFrames; ++i) {
        const uint8_t delta = i == 0 ? 64 : i == kSampleFrames / 2 ? uint8_t(0x80) : 0;
        b.u8(delta);
    }
}

} // namespace

std::vector<uint8_t> BuildXm(const XmFixture& fixture) {
    std::vector<uint8_t> image;
    Bytes b(image);
    ModuleHeader(b, fixture);
    Pattern(b, fixture);
    Instrument(b);
    return image;
}

} // namespace korven::test
