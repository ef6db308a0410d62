/*
 * Converts WAVE samples to delta-coded XI bytes in one pass. Each value goes from the block reader
 * through scaleSampleValue, is turned into a difference from the previous scaled value, and is
 * gathered in CodedOutput. Write errors are remembered there and reported by the final flush, so
 * that flush must run before success is returned.
 */
#include "XiSampleCoding.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "instruments/formats/FileErrorText.h"
#include "instruments/samples/SampleValues.h"
#include "platform/ErrorState.h"
#include "platform/Progress.h"

namespace korven {

namespace {

constexpr uint32_t kSamplesPerStep = 512; // progress and message pump interval
constexpr size_t kOutputBlock = 64 * 1024;

// Collects coded bytes and writes them out a block at a time.
class CodedOutput {
public:
    explicit CodedOutput(BinaryFile& out) : out_(out) { bytes_.reserve(kOutputBlock); }
    void put(uint8_t byte) {
        bytes_.push_back(byte);
        // Flushing exactly at the reserved size keeps the vector from ever growing beyond one
        // block.
        if (bytes_.size() == kOutputBlock) flush();
    }
    // False once any write came out short.
    bool flush() {
        if (!bytes_.empty() && !out_.writeAll(bytes_.data(), bytes_.size())) ok_ = false;
        // The block is dropped even after a failed write, and ok_ stays false from then on, so
        // later good writes can't hide the loss.
        bytes_.clear();
        return ok_;
    }

private:
    BinaryFile& out_;
    std::vector<uint8_t> bytes_;
    bool ok_ = true;
};

} // namespace

int32_t scaleSampleValue(int32_t value, double volumeScale) {
    const double scaled = double(value) * volumeScale;
    // clamp() would let a NaN through, and converting NaN or an out-of-range double to int32_t is
    // undefined. In range, the cast truncates: -3 at scale 0.5 is -1.5 and gives -1.
    if (std::isnan(scaled)) return 0;
    return int32_t(std::clamp(scaled, -2147483648.0, 2147483647.0));
}

int16_t writeWaveAsXiSample(BinaryFile& out, const std::string& wavePath, const WaveInfo& info) {
    BinaryFile wave(wavePath, BinaryFile::Mode::Read);
    if (!wave.isOpen()) {
        setLastError(FileError::CantOpen, wavePath);
        return FileError::CantOpen;
    }
    const SampleFormat format{info.is16Bit != 0, info.isSigned != 0};
    // The division drops an incomplete last sample: 7 bytes of 16-bit data give 3 samples.
    const uint32_t count = info.dataLength / bytesPerSample(format);
    SampleBlockReader reader(wave, info.dataOffset, uint64_t(count) * bytesPerSample(format), format);
    CodedOutput coded(out);
    ProgInt progress(int16_t(count / kSamplesPerStep), "Adding Sample to XI");
    int32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t value = 0;
        if (!reader.next(value)) {
            setLastError(FileError::UnexpectedEnd, wavePath);
            return FileError::UnexpectedEnd;
        }
        const int32_t scaled = scaleSampleValue(value, info.volumeScale);
        // Unsigned subtraction makes the wrap well defined. In 8 bits, going from 100 to -100 is
        // -200, stored as 56; a reader adds 100 + 56 = 156, which is -100 as a signed byte.
        const uint32_t delta = uint32_t(scaled) - uint32_t(previous); // wraps like the stored sums
        coded.put(uint8_t(delta));
        if (format.is16Bit) coded.put(uint8_t(delta >> 8));
        previous = scaled;
        if ((i + 1) % kSamplesPerStep == 0) {
            progress.Step();
            PumpMessage();
        }
    }
    if (!coded.flush()) {
        setLastError(FileError::CantCreate);
        return FileError::CantCreate;
    }
    return 0;
}

} // namespace korven
