// IST reader: a DigiTrakker instrument. Its note records become the XM
// samples, each naming a sample record of "IS" whose data lie in "SA",
// unpacked (absolute signed values) or bit-packed (differences).
#include <algorithm>

#include "InstrumentFormat.h"
#include "IstFormat.h"
#include "IstUnpack.h"
#include "instruments/samples/SamplePitch.h"

namespace korven {

namespace {

constexpr int kMaxEnvelopePoints = 12;

// The envelope fields of one of the two instrument envelopes.
struct EnvelopeFields {
    EnvelopePoint* points;
    uint8_t& count;
    uint8_t& sustain;
    uint8_t& loopStart;
    uint8_t& loopEnd;
    uint8_t& type;
};

void takeEnvelope(const IstEnvelopeRecord& envelope, EnvelopeFields fields) {
    int x = 0;
    int taken = 0;
    for (; taken < kMaxEnvelopePoints && envelope.pairs[taken].step != 0; ++taken) {
        x += envelope.pairs[taken].step;
        if (taken == 0 && x != 0) x -= 1; // the first step counts from tick 1
        fields.points[taken].x = uint16_t(x);
        fields.points[taken].y = envelope.pairs[taken].y;
    }
    fields.count = uint8_t(taken);
    fields.sustain = uint8_t(std::min(envelope.sustain & IstEnvelopeSustainPointMask, 11));
    fields.loopStart = uint8_t(std::min(envelope.loop & 0x0F, 11));
    fields.loopEnd = uint8_t(std::min(envelope.loop >> 4, 11));
    if (envelope.sustain & IstEnvelopeSustainOn) fields.type |= 2;
    if (envelope.sustain & IstEnvelopeLoopOn) fields.type |= 4;
}

// An envelope byte not in use, or a file without the chunk, gives the single
// point (0, 64); a chunk without the numbered record leaves the envelope
// empty. False on a short read.
bool applyEnvelope(InstrumentReader& r, const IstChunk& chunk, uint8_t envelopeByte, EnvelopeFields fields) {
    if (!(envelopeByte & IstEnvelopeInUse) || !chunk.found()) {
        fields.points[0].x = 0;
        fields.points[0].y = 64;
        fields.count = 1;
        return true;
    }
    uint8_t count = 0;
    if (!r.readRecordAt(chunk.dataOffset, count)) return false;
    for (int k = 0; k < count; ++k) {
        IstEnvelopeRecord envelope;
        if (!r.readRecordAt(chunk.dataOffset + 1 + int64_t(sizeof envelope) * k, envelope)) return false;
        if (envelope.number == (envelopeByte & IstEnvelopeNumberMask)) {
            takeEnvelope(envelope, fields);
            return true;
        }
    }
    return true;
}

void applyFirstNoteRecord(const IstNoteRecord& note, InstrumentBody& body) {
    body.fadeout = uint16_t(std::min(note.fadeout.get() / 2, 4095));
    body.vibratoRate = uint8_t(std::min<int>(note.vibratoSpeed, 63));
    body.vibratoDepth = uint8_t(std::min(note.vibratoDepth / 2, 15));
    body.vibratoSweep = note.vibratoSweep;
}

bool validNoteIndex(const IstInstrumentRecord& instrument, int index) {
    return index >= 0 && index < instrument.sampleCount;
}

int istDetect(InstrumentReader& r) {
    IstLayout layout;
    IstInstrumentRecord instrument;
    return readIstLayout(r, layout, instrument) ? 1 : 0;
}

int istInstrumentName(InstrumentReader& r, char* buffer, int maxLength) {
    IstLayout layout;
    IstInstrumentRecord instrument;
    if (!readIstLayout(r, layout, instrument)) return 0;
    copyNameText(buffer, maxLength, instrument.name, int(sizeof instrument.name));
    return 1;
}

int istSampleCount(InstrumentReader& r) {
    IstLayout layout;
    IstInstrumentRecord instrument;
    return readIstLayout(r, layout, instrument) ? instrument.sampleCount : 0;
}

int istSampleName(InstrumentReader& r, char* buffer, int maxLength, int index) {
    IstLayout layout;
    IstInstrumentRecord instrument;
    IstNoteRecord note;
    IstSampleRecord sample;
    bool found = false;
    if (!readIstLayout(r, layout, instrument) || !validNoteIndex(instrument, index) ||
        !readIstNoteRecord(r, layout, index, note) || !findIstSample(r, layout, note.sampleNumber, sample, found))
        return 0;
    if (found) copyNameText(buffer, maxLength, sample.name, int(sizeof sample.name));
    return 1;
}

int istInstrumentHeader(InstrumentReader& r, InstrumentHeader& record) {
    IstLayout layout;
    IstInstrumentRecord instrument;
    if (!readIstLayout(r, layout, instrument)) return 0;
    InstrumentBody& body = record.body;
    copyName(record.name, instrument.name);
    record.sampleCount = instrument.sampleCount;
    uint8_t volumeEnvelope = 0;
    uint8_t panningEnvelope = 0;
    int note = 0;
    for (int i = 0; i < instrument.sampleCount; ++i) {
        IstNoteRecord noteRecord;
        if (!readIstNoteRecord(r, layout, i, noteRecord)) return 0;
        for (; note < noteRecord.lastNote && note < 96; ++note) body.noteMap[note] = uint8_t(i);
        if (i == 0) {
            applyFirstNoteRecord(noteRecord, body);
            volumeEnvelope = noteRecord.volumeEnvelope;
            panningEnvelope = noteRecord.panningEnvelope;
        }
    }
    body.volumeType |= 1;
    const EnvelopeFields volume{body.volumeEnvelope, body.volumePoints,    body.volumeSustain,
                                body.volumeLoopStart, body.volumeLoopEnd, body.volumeType};
    const EnvelopeFields panning{body.panningEnvelope, body.panningPoints,    body.panningSustain,
                                 body.panningLoopStart, body.panningLoopEnd, body.panningType};
    return applyEnvelope(r, layout.volumeEnvelopes, volumeEnvelope, volume) &&
                   applyEnvelope(r, layout.panningEnvelopes, panningEnvelope, panning)
               ? 1
               : 0;
}

// Finds note record `index` and the location of its sample's data.
bool locateNoteSample(InstrumentReader& r, int index, IstNoteRecord& note, IstSampleLocation& location) {
    IstLayout layout;
    IstInstrumentRecord instrument;
    return readIstLayout(r, layout, instrument) && validNoteIndex(instrument, index) &&
           readIstNoteRecord(r, layout, index, note) && locateIstSample(r, layout, note.sampleNumber, location);
}

// Every byte of the 8-bit packing takes at least 5 bits, every value of the
// 16-bit packing at least 13: a length that its packed data cannot hold
// would have the caller decode past them.
bool packedDataCanHold(const IstSampleLocation& location, int packing) {
    const uint64_t bits = location.storedSize * 8;
    const uint64_t length = location.sample.length.get();
    return packing == 1 ? length * 5 <= bits : length / 2 * 13 <= bits;
}

// Fails for a note record whose sample is missing, uses the unsupported
// packing, or whose data would run past the end of the file.
int istSampleHeader(InstrumentReader& r, SampleHeader& record, int index) {
    IstNoteRecord note;
    IstSampleLocation location;
    if (!locateNoteSample(r, index, note, location) || !r.holds(location.dataOffset, location.storedSize)) return 0;
    const IstSampleRecord& sample = location.sample;
    const int packing = istPacking(sample);
    if (packing == 3 || (packing != 0 && !packedDataCanHold(location, packing))) return 0;
    copyName(record.name, sample.name);
    record.length = sample.length;
    record.loopStart = sample.loopStart;
    record.loopLength = sample.loopLength;
    record.volume = uint8_t(note.volume / 4);
    record.panning = uint8_t(note.panning * 2);
    if (sample.loopLength.get() != 0)
        record.type = (sample.flags & IstSamplePingPong) ? SampleLoopPingPong : SampleLoopForward;
    if (sample.flags & IstSample16Bit) record.type |= Sample16Bit;
    const SampleTuning tuning = tuningFromC4Speed(sample.c4Speed.get());
    record.relativeNote = tuning.relativeNote;
    record.finetune = tuning.finetune;
    uint16_t flags = record.type;
    if (packing == 1) flags |= ReaderPacked8;
    if (packing == 2) flags |= ReaderPacked16;
    return flags + 1;
}

// A note record naming a sample that no "IS" record has cannot be sought.
int istSeekSample(InstrumentReader& r, int index) {
    IstNoteRecord note;
    IstSampleLocation location;
    if (!locateNoteSample(r, index, note, location) || !r.startSampleDataLazily(location.dataOffset)) return 0;
    r.bits.mask = 0x8000;
    return 1;
}

bool isPacked(uint16_t flags) { return (flags & (ReaderPacked8 | ReaderPacked16)) != 0; }

uint8_t nextPackedByte(InstrumentReader& r, uint16_t flags) {
    if (r.buffer.empty()) {
        if (flags & ReaderPacked16)
            decodeIstPacked16(r);
        else
            decodeIstPacked8(r);
    }
    return r.buffer.takeByte();
}

int32_t istRead8(InstrumentReader& r, int count, uint16_t flags) {
    if (isPacked(flags))
        return sumOfDeltas(count, [&] { return int32_t(int8_t(nextPackedByte(r, flags))); });
    return changeOfValues(r, count, [&r] { return int32_t(int8_t(r.nextByte())); });
}

// Packed 16-bit values come as a low byte and a difference of high bytes;
// the change of one value is both combined, reduced to 16 bits.
int32_t istRead16(InstrumentReader& r, int count, uint16_t flags) {
    if (!isPacked(flags)) return changeOfValues(r, count, [&r] { return int32_t(int16_t(r.nextLe16())); });
    return sumOfDeltas(count, [&] {
        const int32_t low = nextPackedByte(r, flags);
        const int32_t highDifference = int8_t(nextPackedByte(r, flags));
        const int32_t change = int16_t(highDifference * 256 + (low - r.previous));
        r.previous = low;
        return change;
    });
}

// Unpacked data take the run path of absolute values; packed data are
// decoded a buffer at a time anyway, and their changes are taken from it
// value by value without a call through the format table.
void istReadChanges16(InstrumentReader& r, int32_t* changes, int n, uint16_t flags) {
    if (!isPacked(flags)) return changesOfValues16(r, changes, n, [](uint16_t w) { return int32_t(int16_t(w)); });
    for (int i = 0; i < n; ++i) changes[i] = istRead16(r, 1, flags);
}

} // namespace

const InstrumentFormat kIstFormat = {
    "DigiTrakker IST", istDetect,     istInstrumentName, istSampleCount, istSampleName,    istInstrumentHeader,
    istSampleHeader,   istSeekSample, istRead8,          istRead16,      istReadChanges16,
};

} // namespace korven
