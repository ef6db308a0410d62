// Where the module writer puts the module's bytes, in file order: the image
// in memory (ModuleImageSink: the desktop application keeps it to play the
// module) or the module file itself, written as the bytes are made
// (ModuleFileSink). A sink that can't take bytes sets LastError and refuses
// every later call, so the writer only has to stop.
#pragma once

#include <cstdint>

#include "ModuleImage.h"

namespace korven {

class ModuleSink {
public:
    // The most one grow() may ask for.
    static constexpr uint32_t kMaxGrow = 64 * 1024;

    virtual ~ModuleSink() = default;
    // Adds n bytes at the end. False when they can't be taken.
    virtual bool append(const void* bytes, uint32_t n) = 0;
    // Adds n bytes (at most kMaxGrow) at the end and returns them for the
    // caller to fill before its next call; null when that fails.
    virtual uint8_t* grow(uint32_t n) = 0;
    // Adds n zero bytes at the end.
    virtual bool appendZeros(uint32_t n) = 0;
};

// The module image in memory; running out of memory is ConvErrMemory.
class ModuleImageSink final : public ModuleSink {
public:
    explicit ModuleImageSink(ModuleImage& image) : image_(image) {}
    bool append(const void* bytes, uint32_t n) override;
    uint8_t* grow(uint32_t n) override;
    bool appendZeros(uint32_t n) override;

private:
    ModuleImage& image_;
};

} // namespace korven
