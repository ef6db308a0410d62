// SMP reader: a SampleVision file holds one mono 16-bit sample of absolute
// signed values, followed by its loop records, markers and tuning.
#include <cstring>

#include "InstrumentFormat.h"
#include "instruments/samples/SamplePitch.h"

namespace korven {

namespace {

inline constexpr char kSmpMagic[] = "SOUND SAMPLE DATA"; // 17 characters at offset 0
inline constexpr char kSmpVersion[] = "2.1 ";            // 4 characters at offset 18

struct SmpFileHeader {
    char magic[18];             // "SOUND SAMPLE DATA "; the 18th character is not checked
    char version[4];            // "2.1 "
    char comment[60];
    char name[30];              // space- or zero-padded
    le32 lengthWords;           // sample data length in 16-bit words
};
static_assert(sizeof(SmpFileHeader) == 116);

enum SmpLoopType : uint8_t { SmpLoopEnd = 0, SmpLoopForward = 1, SmpLoopPingPong = 2 };

struct SmpLoop {
    le32 start;                 // words
    le32 end;                   // words
    uint8_t type;               // SmpLoopType
    le16 count;
};
static_assert(sizeof(SmpLoop) == 11);

// What follows the sample data.
struct SmpTrailer {
    uint8_t reserved[2];
    SmpLoop loops[8];
    uint8_t markers[112];
    uint8_t unityNote;          // MIDI note at which the sample plays at its recorded pitch
    le32 rate;                  // Hz
};
static_assert(sizeof(SmpTrailer) == 207);

constexpr int64_t kSmpDataOffset = int64_t(sizeof(SmpFileHeader));

// The one header check shared by detection and every query.
bool readSmpHeader(InstrumentReader& r, SmpFileHeader& header) {
    return r.readRecordAt(0, header) && std::memcmp(header.magic, kSmpMagic, 17) == 0 &&
           std::memcmp(header.version, kSmpVersion, 4) == 0;
}

// The trailer sits after the data, so reading it also proves that the file
// holds the whole sample.
bool readSmpTrailer(InstrumentReader& r, const SmpFileHeader& header, SmpTrailer& trailer) {
    return r.readRecordAt(kSmpDataOffset + 2 * int64_t(header.lengthWords.get()), trailer);
}

// Records are taken in turn until one of type 0; each one taken sets the
// loop points, so the last one wins, while only types 1 and 2 set the kind.
void applySmpLoops(const SmpTrailer& trailer, SampleHeader& record) {
    for (const SmpLoop& loop : trailer.loops) {
        if (loop.type == SmpLoopEnd) break;
        if (loop.type == SmpLoopForward || loop.type == SmpLoopPingPong)
            record.type = uint8_t((record.type & ~SampleLoopMask) | loop.type);
        const uint32_t start = loop.start.get();
        const uint32_t end = loop.end.get();
        record.loopStart = start * 2;
        // A loop that ends before it starts has no length (instead of
        // wrapping to gigabytes).
        record.loopLength = end >= start ? (end - start) * 2 : 0;
    }
}

int smpDetect(InstrumentReader& r) {
    SmpFileHeader header;
    return readSmpHeader(r, header) ? 1 : 0;
}

int smpInstrumentName(InstrumentReader& r, char* buffer, int maxLength) {
    SmpFileHeader header;
    if (!readSmpHeader(r, header)) return 0;
    copyNameText(buffer, maxLength, header.name, int(sizeof header.name));
    return 1;
}

int smpSampleCount(InstrumentReader& r) { return smpDetect(r); }

int smpSampleName(InstrumentReader& r, char* buffer, int maxLength, int index) {
    return index == 0 ? smpInstrumentName(r, buffer, maxLength) : 0;
}

int smpInstrumentHeader(InstrumentReader& r, InstrumentHeader& record) {
    SmpFileHeader header;
    if (!readSmpHeader(r, header)) return 0;
    copyName(record.name, header.name);
    record.sampleCount = 1;
    record.body.volumeEnvelope[0].x = 0;
    record.body.volumeEnvelope[0].y = 64;
    record.body.volumePoints = 1;
    record.body.volumeType = 1;
    record.body.fadeout = 2560;
    return 1;
}

int smpSampleHeader(InstrumentReader& r, SampleHeader& record, int index) {
    SmpFileHeader header;
    SmpTrailer trailer;
    if (index != 0 || !readSmpHeader(r, header) || !readSmpTrailer(r, header, trailer)) return 0;
    copyName(record.name, header.name);
    record.type = Sample16Bit;
    record.volume = 64;
    record.panning = 128;
    record.length = header.lengthWords.get() * 2;
    applySmpLoops(trailer, record);
    const SampleTuning tuning = tuningFromRateAndKey(trailer.rate.get(), trailer.unityNote);
    record.relativeNote = tuning.relativeNote;
    record.finetune = tuning.finetune;
    return 1;
}

int smpSeekSample(InstrumentReader& r, int index) {
    SmpFileHeader header;
    if (index != 0 || !readSmpHeader(r, header)) return 0;
    return r.startSampleData(kSmpDataOffset) ? 1 : 0;
}

[[gnu::noinline]] int32_t smpRead16Loop(InstrumentReader& r, int count) {
    return changeOfValues(r, count, [&r] { return int32_t(int16_t(r.nextLe16())); });
}

int32_t smpRead16(InstrumentReader& r, int count, uint16_t) {
    uint16_t word = 0;
    if (takeSingleLe16(r, count, word)) return changeTo(r, int16_t(word));
    return smpRead16Loop(r, count);
}

void smpReadChanges16(InstrumentReader& r, int32_t* changes, int n, uint16_t) {
    changesOfValues16(r, changes, n, [](uint16_t w) { return int32_t(int16_t(w)); });
}

} // namespace

// No read8: SampleVision samples are always 16-bit.
const InstrumentFormat kSmpFormat = {
    "SampleVision SMP", smpDetect,     smpInstrumentName, smpSampleCount, smpSampleName,    smpInstrumentHeader,
    smpSampleHeader,    smpSeekSample, nullptr,           smpRead16,      smpReadChanges16,
};

} // namespace korven
