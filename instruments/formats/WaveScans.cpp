#include "WaveScans.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "instruments/samples/SampleValues.h"
#include "platform/Progress.h"

namespace korven {

namespace {

constexpr uint32_t kSamplesPerStep = 512;
constexpr uint64_t kBlockSize = 64 * 1024;

SampleFormat formatOf(const WaveInfo& info) { return {info.is16Bit != 0, info.isSigned != 0}; }

bool reaches(int32_t value, const TriggerThresholds& t) { return value >= t.high || value <= t.low; }

// Progress total of a trigger scan: bytes / 512, halved again for 16-bit data.
int16_t triggerProgressTotal(const WaveInfo& info) {
    uint32_t total = info.dataLength >> 9;
    if (info.is16Bit) total >>= 1;
    return int16_t(total);
}

// Counts samples and steps the progress every 512 of them.
class ScanProgress {
public:
    ScanProgress(int16_t total, const char* title) : progress_(total, title) {}
    void sampleDone() {
        if (++count_ % kSamplesPerStep == 0) {
            progress_.Step();
            PumpMessage();
        }
    }

private:
    ProgInt progress_;
    uint32_t count_ = 0;
};

// Reads the samples of [start, end) from the last one back to the first,
// a block at a time. Stops early when the file holds less than the region.
class BackwardSampleReader {
public:
    BackwardSampleReader(BinaryFile& file, uint64_t start, uint64_t end, SampleFormat format)
        : file_(file), format_(format), width_(bytesPerSample(format)), start_(start), blockStart_(end) {}

    bool previous(int32_t& value) {
        if (cursor_ == 0 && !refill()) return false;
        cursor_ -= width_;
        value = sampleValue(buffer_.data() + cursor_, format_);
        return true;
    }

private:
    bool refill() {
        uint64_t length = std::min<uint64_t>(blockStart_ - start_, kBlockSize);
        length -= length % width_;
        if (length == 0) return false;
        blockStart_ -= length;
        buffer_.resize(size_t(length));
        if (!file_.seek(int64_t(blockStart_)) || !file_.readExact(buffer_.data(), buffer_.size())) return false;
        cursor_ = buffer_.size();
        return true;
    }

    BinaryFile& file_;
    SampleFormat format_;
    uint32_t width_;
    uint64_t start_;
    uint64_t blockStart_; // file position of buffer_[0]
    std::vector<uint8_t> buffer_;
    size_t cursor_ = 0;   // samples before this index are still to be returned
};

} // namespace

TriggerThresholds triggerThresholds(int16_t level, bool is16Bit) {
    const int32_t percent = level;
    if (is16Bit) return {percent * 32767 / 100, -(percent * 32768) / 100};
    return {percent * 127 / 100, -(percent * 128) / 100};
}

void applyStartTrigger(BinaryFile& wave, WaveInfo& info, int16_t level, uint64_t chunkEnd) {
    const SampleFormat format = formatOf(info);
    const TriggerThresholds thresholds = triggerThresholds(level, format.is16Bit);
    ScanProgress progress(triggerProgressTotal(info), "Calculating Start Trigger Point");
    SampleBlockReader reader(wave, info.dataOffset, info.dataLength, format);
    uint64_t position = info.dataOffset; // no trigger: nothing is cut
    int32_t value = 0;
    while (reader.next(value)) {
        if (reaches(value, thresholds)) {
            position = reader.lastPosition();
            break;
        }
        progress.sampleDone();
    }
    info.cutStart = uint32_t(position - info.dataOffset);
    info.dataOffset = uint32_t(position);
    info.dataLength = uint32_t(chunkEnd - position);
}

void applyEndTrigger(BinaryFile& wave, WaveInfo& info, int16_t level) {
    const SampleFormat format = formatOf(info);
    const uint32_t width = bytesPerSample(format);
    const TriggerThresholds thresholds = triggerThresholds(level, format.is16Bit);
    ScanProgress progress(triggerProgressTotal(info), "Calculating End Trigger Point");
    // The scan starts at the last whole sample: a stray byte after it (16-bit
    // data of odd length) is no sample and is always cut, and reading from
    // the chunk's last byte would take every value one byte shifted.
    uint32_t remaining = info.dataLength - info.dataLength % width;
    BackwardSampleReader reader(wave, info.dataOffset, uint64_t(info.dataOffset) + remaining, format);
    int32_t value = 0;
    while (remaining >= width && reader.previous(value)) {
        if (reaches(value, thresholds)) break;
        remaining -= width;
        progress.sampleDone();
    }
    info.cutEnd = info.dataLength - remaining;
    info.dataLength = remaining;
}

void applyPeakScale(BinaryFile& wave, WaveInfo& info) {
    const SampleFormat format = formatOf(info);
    const uint32_t count = format.is16Bit ? info.dataLength >> 1 : info.dataLength;
    ScanProgress progress(int16_t(count / kSamplesPerStep), "Calculating Maximum Volume Scale");
    SampleBlockReader reader(wave, info.dataOffset, uint64_t(count) * bytesPerSample(format), format);
    int32_t peak = 0;
    int32_t value = 0;
    while (reader.next(value)) {
        peak = std::max(peak, std::abs(value));
        progress.sampleDone();
    }
    const int32_t fullScale = format.is16Bit ? 32767 : 127;
    peak = std::min(peak, fullScale);
    // Silent (or wholly trimmed) data have no peak to scale to.
    info.volumeScale = peak == 0 ? 1.0 : double(fullScale) / double(peak);
}

} // namespace korven
