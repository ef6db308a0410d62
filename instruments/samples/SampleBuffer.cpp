/*
 * Clearing leaves the index at the end; filling rewinds it to 0.
 */
#include "SampleBuffer.h"

namespace korven {

void SampleBuffer::clear() {
    bytes_.fill(0);
    index_ = kSize;
}

void SampleBuffer::fillFrom(BinaryFile& file) {
    file.read(bytes_.data(), bytes_.size());
    index_ = 0;
}

} // namespace korven
