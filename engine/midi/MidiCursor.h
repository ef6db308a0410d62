// Bounded readers of MIDI bytes: one over a file already in memory (the
// loader), one over an open file (the track-name list). Both stop cleanly at
// the end: a read that would pass it fails and leaves the cursor at the end,
// and a skip past it stops there, so the next read reports the end of file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/BinaryFile.h"

namespace korven {

class MidiMemoryCursor {
public:
    MidiMemoryCursor(const uint8_t* data, size_t size) : begin_(data), p_(data), end_(data + size) {}

    bool readU8(uint8_t& v) {
        if (p_ == end_) return false;
        v = *p_++;
        return true;
    }
    // All n bytes, or false with the cursor at the end.
    bool read(uint8_t* dst, size_t n) {
        if (size_t(end_ - p_) < n) {
            p_ = end_;
            return false;
        }
        std::memcpy(dst, p_, n);
        p_ += n;
        return true;
    }
    void skip(uint32_t n) { p_ += n < size_t(end_ - p_) ? n : size_t(end_ - p_); }
    size_t position() const { return size_t(p_ - begin_); }

private:
    const uint8_t* begin_;
    const uint8_t* p_;
    const uint8_t* end_;
};

// Reads an open file through a small buffer; skips seek instead of reading.
class MidiFileCursor {
public:
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return file_.isOpen(); }

    bool readU8(uint8_t& v) {
        if (next_ == filled_ && !refill()) return false;
        v = buffer_[next_++];
        return true;
    }
    bool read(uint8_t* dst, size_t n);
    void skip(uint32_t n);
    size_t position() const { return size_t(bufferStart_) + next_; }

private:
    bool refill();

    BinaryFile file_;
    uint8_t buffer_[4096];
    size_t next_ = 0;
    size_t filled_ = 0;
    int64_t bufferStart_ = 0; // file offset of buffer_[0]
};

// Variable-length number: 7 bits per byte, most significant group first,
// accumulated in 32 bits (longer numbers wrap). The end of the file on the
// first byte yields 0 and succeeds (the next read then meets the end); the end
// after a byte with bit 7 set fails.
template <class Cursor>
bool readVariableLength(Cursor& cursor, uint32_t& value) {
    value = 0;
    uint8_t b = 0;
    if (!cursor.readU8(b)) return true;
    value = b & 0x7Fu;
    while (b & 0x80) {
        if (!cursor.readU8(b)) return false;
        value = (value << 7) | (b & 0x7Fu);
    }
    return true;
}

} // namespace korven
