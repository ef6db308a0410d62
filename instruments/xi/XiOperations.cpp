// Creating an XI from a WAVE, adding and clearing samples.
#include "XiOperations.h"

#include <cerrno>

#include <algorithm>
#include <vector>

#include "XiRewrite.h"
#include "XiSampleCoding.h"
#include "instruments/formats/FileErrorText.h"
#include "platform/ErrorState.h"
#include "platform/Progress.h"
#include "platform/SafeReplace.h"

namespace korven {

namespace {

int failWith(int16_t code, const std::string& name) {
    if (code == FileError::CantCreate) setLastSystemError(code, name, errno);
    else setLastError(code, name);
    return 0;
}

} // namespace

int CreateXiFromWave(const std::string& xiPath, const std::string& wavePath, const WaveInfo& info, int16_t key) {
    // The new XI is written beside the old one and renamed over it at the
    // end, so a failing create never destroys an existing file.
    SafeReplace out(xiPath);
    if (!out.isOpen()) return failWith(FileError::CantCreate, xiPath);
    const XiFileHeader header = newXiHeader(instrumentNameFromPath(wavePath), key >= 0);
    if (!out.file().writeAll(&header, sizeof(header))) return failWith(FileError::CantCreate, xiPath);
    if (key < 0) {
        const SampleHeader empty{};
        if (!out.file().writeAll(&empty, sizeof(empty))) return failWith(FileError::CantCreate, xiPath);
    } else {
        const SampleHeader sample = waveSampleHeader(wavePath, info, key);
        if (!out.file().writeAll(&sample, sizeof(sample))) return failWith(FileError::CantCreate, xiPath);
        if (writeWaveAsXiSample(out.file(), wavePath, info) != 0) return 0;
    }
    if (out.commit() != ReplaceStatus::Ok) return failWith(FileError::CantCreate, xiPath);
    return 1;
}

int AddSampleToXi(const std::string& xiPath, int16_t slot, const std::string& wavePath, const WaveInfo& info,
                  int16_t note) {
    if (slot < 1 || slot >= kMaxXiSamples || note < 0 || note >= kXiNoteCount)
        return failWith(FileError::NoMoreSamples, xiPath);
    XiRewrite rewrite(xiPath);
    if (!rewrite.start()) return 0;
    XiFileHeader& header = rewrite.header();
    const uint16_t oldCount = header.sampleCount;
    const uint16_t newCount = std::max<uint16_t>(oldCount, uint16_t(slot + 1));
    header.body.noteMap[note] = uint8_t(slot);
    header.sampleCount = newCount;
    if (!rewrite.writeHeader()) return 0;

    // Samples beyond the old count are empty; the slot gets the WAVE's header.
    std::vector<uint32_t> oldLengths(newCount, 0), newLengths(newCount, 0);
    for (uint16_t i = 0; i < newCount; ++i) {
        SampleHeader sample{};
        if (i < oldCount && !rewrite.readSampleHeader(sample)) return 0;
        oldLengths[i] = sample.length;
        if (i == slot) sample = waveSampleHeader(wavePath, info, note);
        newLengths[i] = sample.length;
        if (!rewrite.writeSampleHeader(sample)) return 0;
    }
    for (uint16_t i = 0; i < newCount; ++i) {
        PumpMessage();
        if (i != slot) {
            if (!rewrite.copyData(newLengths[i])) return 0;
            continue;
        }
        // A sample that the slot held before is replaced, so its data are
        // passed over instead of shifting every later sample.
        rewrite.skipData(oldLengths[i]);
        if (writeWaveAsXiSample(rewrite.output(), wavePath, info) != 0) return 0;
    }
    return rewrite.finish();
}

int ClearXiSample(const std::string& xiPath, int16_t slot) {
    XiRewrite rewrite(xiPath);
    if (!rewrite.start()) return 0;
    XiFileHeader& header = rewrite.header();
    for (uint8_t& sample : header.body.noteMap) {
        if (sample == slot) sample = 0;
    }
    if (!rewrite.writeHeader()) return 0;

    const uint16_t count = header.sampleCount; // the emptied slot stays in place
    std::vector<uint32_t> lengths(count, 0);
    for (uint16_t i = 0; i < count; ++i) {
        SampleHeader sample{};
        if (!rewrite.readSampleHeader(sample)) return 0;
        lengths[i] = sample.length;
        if (i == slot) sample = SampleHeader{};
        if (!rewrite.writeSampleHeader(sample)) return 0;
    }
    for (uint16_t i = 0; i < count; ++i) {
        PumpMessage();
        if (i == slot) {
            rewrite.skipData(lengths[i]);
        } else if (!rewrite.copyData(lengths[i])) {
            return 0;
        }
    }
    return rewrite.finish();
}

} // namespace korven
