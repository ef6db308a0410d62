// Reading sample values from raw WAVE or sample bytes, and a forward block
// reader over a file region. All value arithmetic is in 32-bit integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/BinaryFile.h"

namespace korven {

struct SampleFormat {
    bool is16Bit = false;
    bool isSigned = false;
};

inline uint32_t bytesPerSample(const SampleFormat& format) { return format.is16Bit ? 2u : 1u; }

// A 16-bit sample is low byte + 256 × high byte, read as signed 16-bit when
// signed, else centred by subtracting 32768.
inline int32_t sampleValue16(uint8_t low, uint8_t high, bool isSigned) {
    int32_t raw = int32_t(low) | (int32_t(high) << 8);
    return isSigned ? int32_t(int16_t(uint16_t(raw))) : raw - 32768;
}

// An 8-bit sample is signed 8-bit when signed, else centred by subtracting 128.
inline int32_t sampleValue8(uint8_t byte, bool isSigned) {
    return isSigned ? int32_t(int8_t(byte)) : int32_t(byte) - 128;
}

inline int32_t sampleValue(const uint8_t* bytes, const SampleFormat& format) {
    return format.is16Bit ? sampleValue16(bytes[0], bytes[1], format.isSigned)
                          : sampleValue8(bytes[0], format.isSigned);
}

// Reads the samples of [offset, offset + length) in order, a block at a time.
// It never reads outside that region; a short read (the file ended early)
// ends the sequence at the last whole sample read.
class SampleBlockReader {
public:
    SampleBlockReader(BinaryFile& file, uint64_t offset, uint64_t length, SampleFormat format);

    // The next sample value; false at the end of the region or the file.
    bool next(int32_t& value);
    // File position of the sample that next() returned last.
    uint64_t lastPosition() const { return lastPosition_; }

private:
    bool refill();

    BinaryFile& file_;
    SampleFormat format_;
    uint64_t filePosition_;   // where the next block starts
    uint64_t remaining_;      // bytes of the region not yet read into the buffer
    uint64_t lastPosition_ = 0;
    std::vector<uint8_t> buffer_;
    size_t used_ = 0;         // bytes of buffer_ holding data
    size_t cursor_ = 0;       // next byte to decode
};

} // namespace korven
