// Binary file wrapper: the open/read/seek/write calls that the readers and
// writers use. Reads report how many bytes they delivered, so a short read at
// the end of a file is seen by the caller instead of being silently padded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ByteOrder.h"

namespace korven {

class BinaryFile {
public:
    enum class Mode { Read, Write, ReadWrite, Create };

    BinaryFile() = default;
    BinaryFile(const std::string& path, Mode mode) { open(path, mode); }
    ~BinaryFile() { close(); }
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;
    BinaryFile(BinaryFile&& other) noexcept : f_(other.f_), failed_(other.failed_) { other.f_ = nullptr; }
    BinaryFile& operator=(BinaryFile&& other) noexcept;

    // Create truncates or creates the file for writing; Write opens an existing
    // file for writing without truncating it.
    bool open(const std::string& path, Mode mode);
    // Takes over a descriptor that is already open (a file made by mkstemp);
    // closing this object closes the descriptor. False leaves fd open. Write
    // needs only write access (writes go where the descriptor's offset is).
    bool adoptDescriptor(int fd, Mode mode);
    void close();
    bool isOpen() const { return f_ != nullptr; }
    // Reads and writes through `bytes` (size bytes, owned by the caller and
    // kept until the file is closed) instead of the default buffer of a few
    // KiB: a reader that goes through a file in long runs makes fewer
    // system calls. Call it right after opening. False when it can't be used.
    bool useBuffer(char* bytes, size_t size);

    // Number of bytes read (less than n at end of file or on error).
    size_t read(void* dst, size_t n);
    // Reads up to n bytes at offset of a file opened for reading, in one
    // system call past the buffer, without moving the position that read()
    // and seek() use: for records scattered through a file, where a seek
    // would refill the whole buffer around each. Bytes read.
    size_t readAt(int64_t offset, void* dst, size_t n);
    // True only when all n bytes were read.
    bool readExact(void* dst, size_t n) { return read(dst, n) == n; }
    bool readU8(uint8_t& v) { return readExact(&v, 1); }
    bool readLe16(uint16_t& v);
    bool readLe32(uint32_t& v);
    bool readBe16(uint16_t& v);
    bool readBe32(uint32_t& v);

    // Number of bytes written; a short count means the write failed
    // (a full disk, a file-size limit).
    size_t write(const void* src, size_t n);
    bool writeAll(const void* src, size_t n) { return write(src, n) == n; }
    bool flush();
    // Flushes, then has the system start writing the file's changed pages
    // to the disk without waiting for them, so that a writer which syncs at
    // its end waits only for the last part instead of the whole file.
    bool startWriteBack();

    bool seek(int64_t offset, int whence = SEEK_SET);
    int64_t tell() const;
    // File size in bytes; the position is kept.
    int64_t size();

    // Set when any write, flush or close reported an error.
    bool failed() const { return failed_; }

private:
    std::FILE* f_ = nullptr;
    bool failed_ = false;
};

// Reads a whole file into memory; false when it can't be opened or read.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out);

} // namespace korven
