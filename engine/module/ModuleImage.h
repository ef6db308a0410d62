// The module built in memory, so that it can be played or saved without
// converting again. One linear block that grows in large steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korven {

class ModuleImage {
public:
    static constexpr uint32_t kGrowStep = 40000;

    // Makes room for `capacity` bytes before the first append, so that an
    // image whose size is known beforehand is allocated once. False when
    // memory runs out (the image then starts as usual).
    bool reserve(uint32_t capacity);
    // Adds n bytes at the end. False when memory runs out (nothing added).
    bool append(const void* bytes, uint32_t n);
    // Adds n bytes at the end and returns them for the caller to fill;
    // null when memory runs out (nothing added).
    uint8_t* grow(uint32_t n);
    // Adds n zero bytes at the end.
    bool appendZeros(uint32_t n);
    void release();

    bool built() const { return built_; }
    const uint8_t* data() const { return data_.get(); }
    uint32_t size() const { return size_; }
    uint32_t capacity() const { return capacity_; }

private:
    bool reserveFor(uint32_t n);

    struct FreeBlock {
        void operator()(uint8_t* p) const;
    };
    // A block from the C allocator, so that growing it can extend it in
    // place instead of copying the whole image at every step.
    std::unique_ptr<uint8_t, FreeBlock> data_;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    bool built_ = false;
};

} // namespace korven
