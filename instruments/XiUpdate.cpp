// In-place updates of an XI's header and sample headers. Only fields that
// change no length are rewritten, so the sample data are never touched.
#include <algorithm>
#include <iterator>
#include <optional>

#include "FileErrorText.h"
#include "XiOperations.h"
#include "platform/BinaryFile.h"
#include "platform/ErrorState.h"

namespace korven {

namespace {

struct OpenXiUpdate {
    BinaryFile file;
    std::string path;
    uint16_t sampleCount = 0;
    uint16_t headersWritten = 0;
};

// The one open update of this thread.
thread_local std::optional<OpenXiUpdate> tUpdate;

uint16_t failUpdate(int16_t code, const std::string& path) {
    setLastError(code, path); // before the reset: path may belong to the update
    tUpdate.reset();
    return 0;
}

} // namespace

uint16_t BeginXiUpdate(const std::string& xiPath, std::string_view name, const uint8_t (&noteMap)[kXiNoteCount]) {
    EndXiUpdate();
    tUpdate.emplace();
    tUpdate->path = xiPath;
    BinaryFile& file = tUpdate->file;
    if (!file.open(xiPath, BinaryFile::Mode::ReadWrite)) return failUpdate(FileError::CantOpen, xiPath);
    XiFileHeader header;
    const size_t got = file.read(&header, sizeof(header));
    if (got < kXiMagicLength || !hasXiMagic(header.magic)) return failUpdate(FileError::NotXi, xiPath);
    if (got < sizeof(header)) return failUpdate(FileError::UnexpectedEnd, xiPath);
    setTrackerName(header);
    setNameField(header.name, name);
    std::copy(std::begin(noteMap), std::end(noteMap), header.body.noteMap);
    if (!file.seek(0) || !file.writeAll(&header, sizeof(header)) || !file.flush())
        return failUpdate(FileError::UnexpectedEnd, xiPath);
    tUpdate->sampleCount = header.sampleCount;
    return tUpdate->sampleCount;
}

int WriteXiSampleHeader(const SampleHeader& header) {
    if (!tUpdate) {
        setLastError(FileError::UnexpectedEnd, "");
        return 0;
    }
    // Past the last header lie the sample data, which an update never changes.
    if (tUpdate->headersWritten >= tUpdate->sampleCount) {
        setLastError(FileError::NoMoreSamples, tUpdate->path);
        return 0;
    }
    if (!tUpdate->file.writeAll(&header, sizeof(header)) || !tUpdate->file.flush())
        return failUpdate(FileError::UnexpectedEnd, tUpdate->path);
    ++tUpdate->headersWritten;
    return 1;
}

int EndXiUpdate() {
    if (!tUpdate) return 1;
    tUpdate->file.close();
    const bool failed = tUpdate->file.failed();
    const std::string path = tUpdate->path;
    tUpdate.reset();
    if (failed) {
        setLastError(FileError::UnexpectedEnd, path);
        return 0;
    }
    return 1;
}

} // namespace korven
