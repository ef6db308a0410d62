/*
 * Changes the header of an existing XI file in two ways. applyEnvelope reads the header, alters
 * fields of its body and writes it back over the same bytes, while replaceNoteMap reads it just
 * for the instrument name and leaves the writing to BeginXiUpdate and EndXiUpdate. Both give up
 * before writing when the header can't be read or lacks the XI magic.
 */
#include "XiHeaderEdits.h"

#include <cstring>
#include <string_view>

#include "instruments/formats/XiFormat.h"
#include "instruments/xi/XiOperations.h"
#include "platform/BinaryFile.h"

namespace korven::gm {

namespace {

enum EnvelopeTypeBits : uint8_t { EnvelopeOn = 1, EnvelopeSustain = 2, EnvelopeLoop = 4 };

bool readHeader(const std::string& xiPath, XiFileHeader& header) {
    BinaryFile file(xiPath, BinaryFile::Mode::Read);
    return file.isOpen() && file.readExact(&header, sizeof header) && hasXiMagic(header.magic);
}

void setVolumeEnvelope(InstrumentBody& body, const EnvelopeShape& envelope) {
    // Points beyond the new count would otherwise keep their old values.
    for (auto& point : body.volumeEnvelope) point = EnvelopePoint{};
    for (size_t i = 0; i < envelope.points.size(); ++i) {
        body.volumeEnvelope[i].x = envelope.points[i].ticks;
        body.volumeEnvelope[i].y = envelope.points[i].level;
    }
    body.volumePoints = uint8_t(envelope.points.size());
    // Plain assignment drops the old sustain and loop flags; a negative index in the shape leaves
    // its flag off.
    body.volumeType = EnvelopeOn;
    if (envelope.sustain >= 0) {
        body.volumeType |= EnvelopeSustain;
        body.volumeSustain = uint8_t(envelope.sustain);
    }
    if (envelope.loopStart >= 0) {
        body.volumeType |= EnvelopeLoop;
        body.volumeLoopStart = uint8_t(envelope.loopStart);
        body.volumeLoopEnd = uint8_t(envelope.loopEnd);
    }
}

} // namespace

bool applyEnvelope(const std::string& xiPath, const EnvelopeShape& envelope) {
    XiFileHeader header;
    // setVolumeEnvelope doesn't check bounds, so the point limit has to be enforced here.
    if (envelope.points.empty() || envelope.points.size() > 12 || !readHeader(xiPath, header)) return false;
    setVolumeEnvelope(header.body, envelope);
    header.body.fadeout = envelope.fadeout;
    header.body.vibratoType = envelope.vibratoType;
    header.body.vibratoSweep = envelope.vibratoSweep;
    header.body.vibratoDepth = envelope.vibratoDepth;
    header.body.vibratoRate = envelope.vibratoRate;

    BinaryFile file(xiPath, BinaryFile::Mode::ReadWrite);
    if (!file.isOpen() || !file.writeAll(&header, sizeof header)) return false;
    file.close();
    return !file.failed();
}

bool replaceNoteMap(const std::string& xiPath, const uint8_t (&noteMap)[96]) {
    XiFileHeader header;
    if (!readHeader(xiPath, header)) return false;
    const std::string_view name(header.name, strnlen(header.name, sizeof header.name));
    const bool begun = BeginXiUpdate(xiPath, name, noteMap) != 0;
    // EndXiUpdate stands first so that it runs even when BeginXiUpdate failed.
    return EndXiUpdate() != 0 && begun;
}

} // namespace korven::gm
