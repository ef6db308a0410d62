// PAT reader: one Gravis UltraSound patch with one instrument and one layer;
// each wave becomes a sample. Wave data are absolute values, 8- or 16-bit,
// signed or unsigned.
#include <algorithm>
#include <cstring>

#include "InstrumentFormat.h"
#include "PatFormat.h"
#include "instruments/samples/SamplePitch.h"

namespace korven {

namespace {

constexpr int64_t kFirstWaveOffset = int64_t(sizeof(PatFileHeader));
constexpr int64_t kWaveHeaderSize = int64_t(sizeof(PatWaveHeader));

// The one header check shared by detection and every query.
bool readPatHeader(InstrumentReader& r, PatFileHeader& header) {
    return r.readRecordAt(0, header) && std::memcmp(header.id, kPatId, kPatIdLength) == 0 &&
           header.instrumentCount == 1 && header.layerCount == 1;
}

// Walks the waves in file order: each header is followed by its data. The
// header offsets it finds are kept in the reader, so that a later walk
// starts at the nearest wave already found.
class WaveWalker {
public:
    explicit WaveWalker(InstrumentReader& r) : r_(r) {
        if (r_.sampleOffsets.empty()) r_.sampleOffsets.push_back(kFirstWaveOffset);
    }
    // Starts the walk at wave `index`, or at the last one found before it.
    void skipTo(int index) {
        next_ = std::min<size_t>(size_t(index), r_.sampleOffsets.size() - 1);
        nextHeader_ = r_.sampleOffsets[next_];
    }
    size_t nextIndex() const { return next_; }
    // Reads the next wave's header; false on a short read.
    bool next(PatWaveHeader& wave) {
        if (!r_.readRecordAt(nextHeader_, wave)) return false;
        dataOffset_ = nextHeader_ + kWaveHeaderSize;
        nextHeader_ = dataOffset_ + wave.dataSize.get();
        if (++next_ == r_.sampleOffsets.size()) r_.sampleOffsets.push_back(nextHeader_);
        return true;
    }
    int64_t dataOffset() const { return dataOffset_; }

private:
    InstrumentReader& r_;
    size_t next_ = 0;
    int64_t nextHeader_ = kFirstWaveOffset;
    int64_t dataOffset_ = 0;
};

// Reads wave `index`'s header after validating the file header and index.
bool findWave(InstrumentReader& r, int index, PatWaveHeader& wave, int64_t& dataOffset) {
    PatFileHeader header;
    if (!readPatHeader(r, header) || index < 0 || index >= header.waveCount.get()) return false;
    WaveWalker walker(r);
    walker.skipTo(index);
    while (walker.nextIndex() <= size_t(index))
        if (!walker.next(wave)) return false;
    dataOffset = walker.dataOffset();
    return true;
}

uint8_t loopKind(uint8_t modes) {
    if (modes & (PatModeBidirectional | PatModeBackward)) return SampleLoopPingPong;
    if (modes & PatModeLooping) return SampleLoopForward;
    return 0;
}

int patDetect(InstrumentReader& r) {
    PatFileHeader header;
    return readPatHeader(r, header) ? 1 : 0;
}

int patInstrumentName(InstrumentReader& r, char* buffer, int maxLength) {
    PatFileHeader header;
    if (!readPatHeader(r, header)) return 0;
    copyNameBytes(buffer, maxLength, header.instrumentName, int(sizeof header.instrumentName));
    return 1;
}

int patSampleCount(InstrumentReader& r) {
    PatFileHeader header;
    return readPatHeader(r, header) ? header.waveCount.get() : 0;
}

int patSampleName(InstrumentReader& r, char* buffer, int maxLength, int index) {
    PatWaveHeader wave;
    int64_t dataOffset = 0;
    if (!findWave(r, index, wave, dataOffset)) return 0;
    copyNameBytes(buffer, maxLength, wave.name, int(sizeof wave.name));
    return 1;
}

int patInstrumentHeader(InstrumentReader& r, InstrumentHeader& record) {
    PatFileHeader header;
    if (!readPatHeader(r, header)) return 0;
    copyName(record.name, header.instrumentName);
    record.sampleCount = header.waveCount;
    WaveWalker walker(r);
    PatNoteMapper noteMapper;
    for (int i = 0; i < header.waveCount.get(); ++i) {
        PatWaveHeader wave;
        if (!walker.next(wave)) return 0;
        noteMapper.addWave(wave, uint8_t(i), record.body.noteMap);
        if (i == 0) {
            applyPatVibrato(wave, r.tempoBpm, record.body);
            applyPatEnvelope(wave, record.body);
        }
    }
    noteMapper.mapUncoveredNotes(record.body.noteMap);
    return 1;
}

// A wave whose data would run past the end of the file is refused.
int patSampleHeader(InstrumentReader& r, SampleHeader& record, int index) {
    PatWaveHeader wave;
    int64_t dataOffset = 0;
    if (!findWave(r, index, wave, dataOffset) || !r.holds(dataOffset, wave.dataSize.get())) return 0;
    copyName(record.name, wave.name);
    record.length = wave.dataSize;
    record.loopStart = wave.loopStart;
    // A loop that ends before it starts has no length (instead of wrapping
    // to four gigabytes).
    const uint32_t start = wave.loopStart.get();
    const uint32_t end = wave.loopEnd.get();
    record.loopLength = end >= start ? end - start : 0;
    record.volume = 64;
    record.panning = uint8_t(wave.balance * 16 + 8);
    record.type = loopKind(wave.modes);
    if (wave.modes & PatMode16Bit) record.type |= Sample16Bit;
    const SampleTuning tuning = tuningFromRootFrequency(wave.sampleRate.get(), wave.rootFrequency.get());
    record.relativeNote = tuning.relativeNote;
    record.finetune = tuning.finetune;
    uint16_t flags = record.type;
    if (!(wave.modes & PatModeUnsigned)) flags |= ReaderSigned;
    return flags + 1;
}

int patSeekSample(InstrumentReader& r, int index) {
    PatWaveHeader wave;
    int64_t dataOffset = 0;
    if (!findWave(r, index, wave, dataOffset)) return 0;
    return r.startSampleData(dataOffset) ? 1 : 0;
}

int32_t patRead8(InstrumentReader& r, int count, uint16_t flags) {
    if (flags & ReaderSigned) return changeOfValues(r, count, [&r] { return int32_t(int8_t(r.nextByte())); });
    return changeOfValues(r, count, [&r] { return int32_t(r.nextByte()) - 128; });
}

int32_t patValue16(uint16_t word, uint16_t flags) {
    return (flags & ReaderSigned) ? int32_t(int16_t(word)) : int32_t(word) - 32768;
}

[[gnu::noinline]] int32_t patRead16Loop(InstrumentReader& r, int count, uint16_t flags) {
    return changeOfValues(r, count, [&r, flags] { return patValue16(r.nextLe16(), flags); });
}

int32_t patRead16(InstrumentReader& r, int count, uint16_t flags) {
    uint16_t word = 0;
    if (takeSingleLe16(r, count, word)) return changeTo(r, patValue16(word, flags));
    return patRead16Loop(r, count, flags);
}

void patReadChanges16(InstrumentReader& r, int32_t* changes, int n, uint16_t flags) {
    if (flags & ReaderSigned) return changesOfValues16(r, changes, n, [](uint16_t w) { return int32_t(int16_t(w)); });
    changesOfValues16(r, changes, n, [](uint16_t w) { return int32_t(w) - 32768; });
}

} // namespace

const InstrumentFormat kPatFormat = {
    "Gravis UltraSound PAT", patDetect,     patInstrumentName, patSampleCount, patSampleName,    patInstrumentHeader,
    patSampleHeader,         patSeekSample, patRead8,          patRead16,      patReadChanges16,
};

} // namespace korven
