#include "ModuleFileSink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "ConversionErrorCodes.h"
#include "platform/ErrorState.h"

namespace korven {

namespace {

// Each thread keeps the buffer of its last sink, so that a batch that
// writes module after module allocates it once per thread. A sink made while
// another one holds it gets a buffer of its own.
thread_local std::vector<uint8_t> tSpareBuffer;

} // namespace

ModuleFileSink::ModuleFileSink(BinaryFile& file, std::string modulePath)
    : file_(file), path_(std::move(modulePath)), buffer_(std::exchange(tSpareBuffer, {})) {
    buffer_.resize(kBufferSize);
}

ModuleFileSink::~ModuleFileSink() {
    if (tSpareBuffer.capacity() < buffer_.capacity()) tSpareBuffer = std::move(buffer_);
}

bool ModuleFileSink::writeOut(const void* bytes, size_t n) {
    if (failed_) return false;
    errno = 0;
    if (n == 0 || file_.writeAll(bytes, n)) return true;
    failed_ = true;
    setLastSystemError(ConvErrWriteFile, path_, errno);
    return false;
}

bool ModuleFileSink::roomFor(uint32_t n) {
    if (failed_) return false;
    if (size_ + n <= kMaxSize) return true;
    failed_ = true;
    setLastError(ConvErrMemory);
    return false;
}

bool ModuleFileSink::flushBuffer() {
    const uint32_t n = std::exchange(fill_, 0);
    if (!writeOut(buffer_.data(), n)) return false;
    startWriteBackEveryStep();
    return true;
}

void ModuleFileSink::startWriteBackEveryStep() {
    if (size_ - writeBackAt_ < kWriteBackStep) return;
    writeBackAt_ = size_;
    file_.startWriteBack();
}

bool ModuleFileSink::append(const void* bytes, uint32_t n) {
    if (!roomFor(n)) return false;
    if (n > kBufferSize - fill_) {
        if (!flushBuffer()) return false;
        // A run as large as the buffer goes straight to the file.
        if (n >= kBufferSize) {
            if (!writeOut(bytes, n)) return false;
            size_ += n;
            startWriteBackEveryStep();
            return true;
        }
    }
    if (n) std::memcpy(buffer_.data() + fill_, bytes, n);
    fill_ += n;
    size_ += n;
    return true;
}

uint8_t* ModuleFileSink::grow(uint32_t n) {
    if (n > kMaxGrow || !roomFor(n)) return nullptr;
    if (n > kBufferSize - fill_ && !flushBuffer()) return nullptr;
    uint8_t* bytes = buffer_.data() + fill_;
    fill_ += n;
    size_ += n;
    return bytes;
}

bool ModuleFileSink::appendZeros(uint32_t n) {
    if (!roomFor(n)) return false;
    while (n > 0) {
        if (fill_ == kBufferSize && !flushBuffer()) return false;
        const uint32_t run = std::min(n, kBufferSize - fill_);
        std::memset(buffer_.data() + fill_, 0, run);
        fill_ += run;
        size_ += run;
        n -= run;
    }
    return true;
}

bool ModuleFileSink::finish() { return flushBuffer() && !failed_; }

} // namespace korven
