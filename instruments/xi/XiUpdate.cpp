// Updates of an XI's header and sample headers that change no length (names,
// note map, panning). The XI is read whole, changed in memory and written
// back by the safe replace when the update ends, so a write that fails
// part-way leaves the XI exactly as it was.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "XiOperations.h"
#include "instruments/formats/FileErrorText.h"
#include "platform/BinaryFile.h"
#include "platform/ErrorState.h"
#include "platform/SafeReplace.h"

namespace korven {

namespace {

struct OpenXiUpdate {
    std::string path;
    std::vector<uint8_t> bytes; // the whole XI, as it will be written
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

bool mayWrite(const std::string& path) {
    BinaryFile file;
    return file.open(path, BinaryFile::Mode::ReadWrite);
}

} // namespace

uint16_t BeginXiUpdate(const std::string& xiPath, std::string_view name, const uint8_t (&noteMap)[kXiNoteCount]) {
    EndXiUpdate();
    tUpdate.emplace();
    tUpdate->path = xiPath;
    std::vector<uint8_t>& bytes = tUpdate->bytes;
    if (!mayWrite(xiPath) || !readWholeFile(xiPath, bytes)) return failUpdate(FileError::CantOpen, xiPath);
    XiFileHeader header;
    if (bytes.size() < kXiMagicLength || !hasXiMagic(bytes.data())) return failUpdate(FileError::NotXi, xiPath);
    if (bytes.size() < sizeof(header)) return failUpdate(FileError::UnexpectedEnd, xiPath);
    std::memcpy(&header, bytes.data(), sizeof(header));
    setTrackerName(header);
    setNameField(header.name, name);
    std::copy(std::begin(noteMap), std::end(noteMap), header.body.noteMap);
    std::memcpy(bytes.data(), &header, sizeof(header));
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
    const size_t at = sizeof(XiFileHeader) + size_t(tUpdate->headersWritten) * sizeof(SampleHeader);
    if (at + sizeof(SampleHeader) > tUpdate->bytes.size()) return failUpdate(FileError::UnexpectedEnd, tUpdate->path);
    std::memcpy(tUpdate->bytes.data() + at, &header, sizeof(header));
    ++tUpdate->headersWritten;
    return 1;
}

int EndXiUpdate() {
    if (!tUpdate) return 1;
    const std::string path = tUpdate->path;
    const ReplaceStatus status = writeFileSafely(path, tUpdate->bytes.data(), tUpdate->bytes.size());
    tUpdate.reset();
    if (status != ReplaceStatus::Ok) {
        setLastError(FileError::UnexpectedEnd, path);
        return 0;
    }
    return 1;
}

} // namespace korven
