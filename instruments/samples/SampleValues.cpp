/*
 * Decodes a file region forward, one value per call: next() takes from the block buffer and calls
 * refill() once it is used up.
 */
#include "SampleValues.h"

#include <algorithm>

namespace korven {

namespace {
constexpr size_t kBlockSize = 64 * 1024; // even, so a 16-bit sample never straddles two blocks
}

SampleBlockReader::SampleBlockReader(BinaryFile& file, uint64_t offset, uint64_t length, SampleFormat format)
    : file_(file), format_(format), filePosition_(offset), remaining_(length) {}

bool SampleBlockReader::refill() {
    const size_t width = bytesPerSample(format_);
    size_t want = size_t(std::min<uint64_t>(remaining_, kBlockSize));
    // With 5 bytes left in 16-bit format this asks for 4; the odd byte is never decoded.
    want -= want % width;
    if (want == 0) return false;
    if (buffer_.size() < want) buffer_.resize(want);
    if (!file_.seek(int64_t(filePosition_))) return false;
    size_t got = file_.read(buffer_.data(), want);
    got -= got % width;
    if (got == 0) return false;
    cursor_ = 0;
    used_ = got;
    filePosition_ += got;
    // A short read means the file ended: nothing more follows.
    remaining_ = got < want ? 0 : remaining_ - got;
    return true;
}

bool SampleBlockReader::next(int32_t& value) {
    if (cursor_ >= used_ && !refill()) return false;
    // filePosition_ is already past the block: 100 bytes read from 40 leave it at 140, so cursor 6
    // gives 46.
    lastPosition_ = filePosition_ - used_ + cursor_;
    value = sampleValue(buffer_.data() + cursor_, format_);
    cursor_ += bytesPerSample(format_);
    return true;
}

} // namespace korven
