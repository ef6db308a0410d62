/*
 * Streams an existing XI into a temporary file through two file positions that only move forward,
 * so callers handle headers and sample data in file order. start() must succeed first: it loads
 * header_ and allocates the buffer that copyData() uses. Callers then write, copy or skip each
 * part, and finish() hands the closed result to ReplaceFileFromTemp.
 */
#include "XiRewrite.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <new>

#include "XiHeaders.h"
#include "XiReplace.h"
#include "instruments/formats/FileErrorText.h"
#include "platform/ErrorState.h"

namespace korven {

namespace {

// The directory that holds the file itself (symbolic links followed), so
// that the rename replaces the file and not a link to it.
std::string directoryForTemp(const std::string& xiPath) {
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(xiPath, ec);
    // canonical() fails when the file does not exist. The path is then used as given, and a bare
    // name such as "a.xi" has no parent, which gives ".".
    if (ec) real = xiPath;
    std::string dir = real.parent_path().string();
    return dir.empty() ? "." : dir;
}

// A rename needs write access to the directory only, so the file's own permission is checked here.
// AT_EACCESS tests the effective user, as opening the file would.
bool mayReplace(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

} // namespace

bool XiRewrite::fail(int16_t code) {
    setLastError(code);
    return false;
}

// For CantCreate the system's reason is taken from errno, so call this directly after the call
// that failed.
bool XiRewrite::fail(int16_t code, const std::string& name) {
    if (code == FileError::CantCreate) setLastSystemError(code, name, errno);
    else setLastError(code, name);
    return false;
}

bool XiRewrite::start() {
    if (!xi_.open(xiPath_, BinaryFile::Mode::Read)) return fail(FileError::CantOpen, xiPath_);
    const std::string dir = directoryForTemp(xiPath_);
    if (!temp_.create(dir)) return fail(FileError::CantCreateTemp, dir + "/" + kTempFilePrefix + "XXXXXX");
    if (!readHeader()) return false;
    if (!mayReplace(xiPath_)) return fail(FileError::CantCreate, xiPath_);
    copyBuffer_.reset(new (std::nothrow) uint8_t[CopyBufferSize]);
    if (!copyBuffer_) return fail(FileError::OutOfMemory);
    setTrackerName(header_);
    return true;
}

bool XiRewrite::readHeader() {
    const size_t got = xi_.read(&header_, sizeof(header_));
    // The magic is tested before the full length, so a short foreign file reports NotXi and a
    // cut-off XI reports UnexpectedEnd.
    if (got < kXiMagicLength || !hasXiMagic(header_.magic)) return fail(FileError::NotXi, xiPath_);
    if (got < sizeof(header_)) return fail(FileError::UnexpectedEnd, xiPath_);
    return true;
}

bool XiRewrite::writeHeader() {
    if (!output().writeAll(&header_, sizeof(header_))) return fail(FileError::CantCreate, xiPath_);
    return true;
}

bool XiRewrite::readSampleHeader(SampleHeader& header) {
    if (!xi_.readExact(&header, sizeof(header))) return fail(FileError::UnexpectedEnd, xiPath_);
    return true;
}

bool XiRewrite::writeSampleHeader(const SampleHeader& header) {
    if (!output().writeAll(&header, sizeof(header))) return fail(FileError::CantCreate, xiPath_);
    return true;
}

bool XiRewrite::copyData(uint32_t length) {
    uint32_t remaining = length;
    while (remaining > 0) {
        const size_t piece = std::min<size_t>(remaining, CopyBufferSize);
        const size_t got = xi_.read(copyBuffer_.get(), piece);
        // An early end of the XI still returns true, so the output may receive fewer than length
        // bytes. Only a failed write is an error.
        if (got == 0) break;
        if (!output().writeAll(copyBuffer_.get(), got)) return fail(FileError::CantCreate, xiPath_);
        remaining -= uint32_t(got);
        if (got < piece) break;
    }
    return true;
}

void XiRewrite::skipData(uint32_t length) {
    if (length > 0) xi_.seek(int64_t(length), SEEK_CUR);
}

int XiRewrite::finish() {
    // Syncing and closing come before the rename, because a late write error must show while the
    // old XI is still in place.
    if (!temp_.sync() || !temp_.close()) return fail(FileError::CantCreate, xiPath_);
    xi_.close();
    copyBuffer_.reset();
    temp_.keep(); // from here ReplaceFileFromTemp decides what becomes of it
    return ReplaceFileFromTemp(xiPath_, temp_.path());
}

} // namespace korven
