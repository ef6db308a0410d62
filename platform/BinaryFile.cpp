/*
 * Wraps one C stdio stream, with a null f_ meaning closed; operations on a closed file return a
 * failure value instead of touching the stream. Writes go through the stdio buffer, so an error
 * may appear only at flush() or close(), and failed_ keeps it until the next open. readAt() alone
 * goes around that buffer, straight to the descriptor.
 */
#include "BinaryFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace korven {

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
    // Without this test, assigning an object to itself would close its own file.
    if (this != &other) {
        close();
        f_ = other.f_;
        failed_ = other.failed_;
        other.f_ = nullptr;
    }
    return *this;
}

namespace {
const char* fopenMode(BinaryFile::Mode mode) {
    switch (mode) {
    case BinaryFile::Mode::Read: return "rb";
    // "wb" would empty the file. "r+b" keeps the content and fails when the file does not exist,
    // but it also needs read permission.
    case BinaryFile::Mode::Write: return "r+b";
    case BinaryFile::Mode::ReadWrite: return "r+b";
    case BinaryFile::Mode::Create: return "w+b";
    }
    return "rb";
}
} // namespace

bool BinaryFile::open(const std::string& path, Mode mode) {
    close();
    // This also clears an error from closing the previous file, so call close() and check failed()
    // before reusing an object whose writes matter.
    failed_ = false;
    f_ = std::fopen(path.c_str(), fopenMode(mode));
    return f_ != nullptr;
}

bool BinaryFile::adoptDescriptor(int fd, Mode mode) {
    close();
    failed_ = false;
    // fdopen never truncates, so Create behaves as ReadWrite here; Write
    // takes a descriptor open for writing only (a device, a FIFO, standard
    // output), which "r+b" would refuse.
    const char* how = mode == Mode::Create ? "r+b" : mode == Mode::Write ? "wb" : fopenMode(mode);
    f_ = ::fdopen(fd, how);
    return f_ != nullptr;
}

bool BinaryFile::useBuffer(char* bytes, size_t size) { return f_ && std::setvbuf(f_, bytes, _IOFBF, size) == 0; }

void BinaryFile::close() {
    if (f_) {
        // fclose writes out what is still buffered, so a full disk may show only here. The stream
        // is gone even when it fails, hence f_ is cleared either way.
        if (std::fclose(f_) != 0) failed_ = true;
        f_ = nullptr;
    }
}

size_t BinaryFile::read(void* dst, size_t n) {
    if (!f_ || n == 0) return 0;
    return std::fread(dst, 1, n, f_);
}

size_t BinaryFile::readAt(int64_t offset, void* dst, size_t n) {
    if (!f_ || offset < 0) return 0;
    size_t done = 0;
    // pread may deliver less than asked. With n = 100 and a first result of 60, the next call asks
    // for 40 bytes at offset + 60. An interrupted call is repeated; end of file or another error
    // ends the loop with the count so far.
    while (done < n) {
        const ssize_t got = ::pread(fileno(f_), static_cast<char*>(dst) + done, n - done, off_t(offset) + off_t(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += size_t(got);
    }
    return done;
}

bool BinaryFile::readLe16(uint16_t& v) {
    uint8_t b[2];
    if (!readExact(b, 2)) return false;
    // The namespace prefix is needed because the member of the same name hides the free function.
    // On a short read v keeps its old value.
    v = korven::readLe16(b);
    return true;
}

bool BinaryFile::readLe32(uint32_t& v) {
    uint8_t b[4];
    if (!readExact(b, 4)) return false;
    v = korven::readLe32(b);
    return true;
}

bool BinaryFile::readBe16(uint16_t& v) {
    uint8_t b[2];
    if (!readExact(b, 2)) return false;
    v = korven::readBe16(b);
    return true;
}

bool BinaryFile::readBe32(uint32_t& v) {
    uint8_t b[4];
    if (!readExact(b, 4)) return false;
    v = korven::readBe32(b);
    return true;
}

size_t BinaryFile::write(const void* src, size_t n) {
    if (!f_) { failed_ = true; return 0; }
    if (n == 0) return 0;
    size_t done = std::fwrite(src, 1, n, f_);
    // A full count means only that stdio accepted the bytes; they may still be in its buffer.
    if (done != n) failed_ = true;
    return done;
}

bool BinaryFile::flush() {
    if (!f_) return false;
    if (std::fflush(f_) != 0) { failed_ = true; return false; }
    return true;
}

bool BinaryFile::startWriteBack() {
    // Bytes in the stdio buffer are unknown to the kernel, so they must be handed over before
    // write-back can cover them.
    if (!flush()) return false;
#ifdef SYNC_FILE_RANGE_WRITE
    // A hint only: whatever it says, the later sync reports the failures.
    (void)::sync_file_range(fileno(f_), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    return true;
}

// On a stream open for both reading and writing, C requires a seek or flush when changing from
// writing to reading, and a seek when changing from reading to writing, except at end of file.
bool BinaryFile::seek(int64_t offset, int whence) {
    if (!f_) return false;
    return fseeko(f_, off_t(offset), whence) == 0;
}

int64_t BinaryFile::tell() const {
    if (!f_) return -1;
    return int64_t(ftello(f_));
}

int64_t BinaryFile::size() {
    if (!f_) return -1;
    int64_t here = tell();
    if (fseeko(f_, 0, SEEK_END) != 0) return -1;
    int64_t end = tell();
    fseeko(f_, off_t(here), SEEK_SET);
    return end;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    BinaryFile f(path, BinaryFile::Mode::Read);
    if (!f.isOpen()) return false;
    int64_t n = f.size();
    // Must come before the conversion, since size_t(-1) would ask for an enormous buffer. An empty
    // file gives an empty vector and true.
    if (n < 0) return false;
    out.resize(size_t(n));
    return f.read(out.data(), out.size()) == out.size();
}

} // namespace korven
