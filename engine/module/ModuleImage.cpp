#include "ModuleImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace korven {

void ModuleImage::FreeBlock::operator()(uint8_t* p) const { std::free(p); }

bool ModuleImage::reserve(uint32_t capacity) {
    if (built_ || capacity <= capacity_) return true;
    data_.reset(static_cast<uint8_t*>(std::malloc(std::max(capacity, kGrowStep))));
    capacity_ = data_ ? std::max(capacity, kGrowStep) : 0;
    return data_ != nullptr;
}

bool ModuleImage::reserveFor(uint32_t n) {
    if (!built_) {
        // The first append starts the image with the room reserved for it,
        // or one step of room.
        if (!data_) {
            data_.reset(static_cast<uint8_t*>(std::malloc(kGrowStep)));
            if (!data_) return false;
            capacity_ = kGrowStep;
        }
        size_ = 0;
        built_ = true;
    }
    if (uint64_t(size_) + n <= capacity_) return true;
    uint64_t wanted = std::max<uint64_t>(uint64_t(size_) + n, uint64_t(capacity_) + kGrowStep);
    if (wanted > UINT32_MAX) return false;
    // realloc keeps the bytes and, for a large block, moves its pages
    // instead of copying them; on failure the old block stays.
    auto* grown = static_cast<uint8_t*>(std::realloc(data_.get(), size_t(wanted)));
    if (!grown) return false;
    (void)data_.release();
    data_.reset(grown);
    capacity_ = uint32_t(wanted);
    return true;
}

bool ModuleImage::append(const void* bytes, uint32_t n) {
    if (!reserveFor(n)) return false;
    if (n) std::memcpy(data_.get() + size_, bytes, n);
    size_ += n;
    return true;
}

uint8_t* ModuleImage::grow(uint32_t n) {
    if (!reserveFor(n)) return nullptr;
    uint8_t* bytes = data_.get() + size_;
    size_ += n;
    return bytes;
}

bool ModuleImage::appendZeros(uint32_t n) {
    if (!reserveFor(n)) return false;
    if (n) std::memset(data_.get() + size_, 0, n);
    size_ += n;
    return true;
}

void ModuleImage::release() {
    data_.reset();
    size_ = 0;
    capacity_ = 0;
    built_ = false;
}

} // namespace korven
