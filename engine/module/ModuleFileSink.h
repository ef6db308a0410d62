// The module written straight into its (temporary) file as the writer makes
// it: the bytes gather in a buffer of kBufferSize and go to the file a whole
// buffer at a time, so that the module never lies in memory as a whole.
// Every kWriteBackStep bytes the system is asked to start writing them to
// the disk, while the writer goes on, so that the sync before the file
// replaces the old module has only the rest to wait for. A
// failed write is ConvErrWriteFile with the module path and the system's
// reason; a module that outgrows what an image can hold (kMaxSize) is
// ConvErrMemory, as it is for the image. The sink then refuses everything,
// and the caller discards the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ModuleSink.h"
#include "platform/BinaryFile.h"

namespace korven {

class ModuleFileSink final : public ModuleSink {
public:
    static constexpr uint32_t kBufferSize = 256 * 1024;
    static constexpr uint64_t kMaxSize = UINT32_MAX;
    static constexpr uint64_t kWriteBackStep = 1024 * 1024;

    // modulePath names the module in a failure's message.
    ModuleFileSink(BinaryFile& file, std::string modulePath);
    ~ModuleFileSink() override;
    ModuleFileSink(const ModuleFileSink&) = delete;
    ModuleFileSink& operator=(const ModuleFileSink&) = delete;

    bool append(const void* bytes, uint32_t n) override;
    uint8_t* grow(uint32_t n) override;
    bool appendZeros(uint32_t n) override;
    // Writes out what the buffer holds. False after any failure.
    bool finish();

    // Bytes taken so far (written or buffered).
    uint64_t size() const { return size_; }
    bool failed() const { return failed_; }

private:
    bool roomFor(uint32_t n);
    bool writeOut(const void* bytes, size_t n);
    bool flushBuffer();
    void startWriteBackEveryStep();

    BinaryFile& file_;
    std::string path_;
    std::vector<uint8_t> buffer_;
    uint32_t fill_ = 0;
    uint64_t size_ = 0;
    uint64_t writeBackAt_ = 0; // size_ when write-back was last started
    bool failed_ = false;
};

} // namespace korven
