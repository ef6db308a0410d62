#include "MidiCursor.h"

#include <algorithm>
#include <filesystem>

namespace korven {

bool MidiFileCursor::open(const std::string& path) {
    close();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;
    return file_.open(path, BinaryFile::Mode::Read);
}

void MidiFileCursor::close() {
    file_.close();
    next_ = filled_ = 0;
    bufferStart_ = 0;
}

bool MidiFileCursor::refill() {
    bufferStart_ += int64_t(filled_);
    next_ = 0;
    filled_ = file_.read(buffer_, sizeof(buffer_));
    return filled_ > 0;
}

bool MidiFileCursor::read(uint8_t* dst, size_t n) {
    while (n > 0) {
        if (next_ == filled_ && !refill()) return false;
        size_t part = std::min(n, filled_ - next_);
        std::memcpy(dst, buffer_ + next_, part);
        next_ += part;
        dst += part;
        n -= part;
    }
    return true;
}

void MidiFileCursor::skip(uint32_t n) {
    size_t buffered = filled_ - next_;
    if (n <= buffered) {
        next_ += n;
        return;
    }
    // Past the buffer: seek from the buffer's end. Seeking beyond the end of
    // the file is allowed; the next read then finds nothing.
    int64_t target = int64_t(position()) + int64_t(n);
    bufferStart_ = target;
    next_ = filled_ = 0;
    file_.seek(target, SEEK_SET);
}

} // namespace korven
