// The one read buffer through which every format delivers its sample data.
// A reader fills it from the file (or, for packed data, decodes into it) and
// takes bytes and 16-bit values from it; an empty buffer is refilled by the
// caller before the next take.
#pragma once

#include <array>
#include <cstdint>

#include "platform/BinaryFile.h"

namespace korven {

class SampleBuffer {
public:
    static constexpr int16_t kSize = 512;

    // Zero bytes and no data, as after opening a file: whatever a short
    // refill leaves behind is then the same for every run.
    void clear();
    // No data; the next take needs a refill.
    void markEmpty() { index_ = kSize; }
    bool empty() const { return index_ >= kSize; }

    // Reads up to kSize bytes from the file's current position. Bytes past
    // the end of the file keep their previous contents.
    void fillFrom(BinaryFile& file);
    // Gives the buffer to a decoder to write kSize bytes, then restarts at 0.
    uint8_t* decodeTarget() { return bytes_.data(); }
    void restart() { index_ = 0; }

    uint8_t takeByte() { return bytes_[size_t(index_++)]; }
    // Two bytes, low byte first. Data start at index 0 and values take two
    // bytes, so a whole value is always left unless the caller mixed 8- and
    // 16-bit reads; `hasWholeValue` tells the two cases apart.
    bool hasWholeValue() const { return index_ <= kSize - 2; }
    uint16_t takeLe16() {
        const size_t i = size_t(index_);
        index_ = int16_t(index_ + 2);
        return uint16_t(bytes_[i] | (bytes_[i + 1] << 8));
    }

    // The whole 16-bit values left, their bytes from current() on, and
    // taking n bytes of them.
    int wholeValuesLeft() const { return (kSize - index_) / 2; }
    const uint8_t* current() const { return bytes_.data() + index_; }
    void skip(int n) { index_ = int16_t(index_ + n); }

    // Takes as many whole 16-bit values as the buffer holds, at most n, as
    // signed numbers; returns how many.
    int takeSignedLe16Run(int32_t* out, int n) {
        const int whole = (kSize - index_) / 2;
        const int count = n < whole ? n : whole;
        const uint8_t* p = bytes_.data() + index_;
        for (int i = 0; i < count; ++i) out[i] = int16_t(uint16_t(p[2 * i] | (p[2 * i + 1] << 8)));
        index_ = int16_t(index_ + 2 * count);
        return count < 0 ? 0 : count;
    }

private:
    std::array<uint8_t, kSize> bytes_{};
    int16_t index_ = kSize;
};

} // namespace korven
