// Names, pitch and the headers of newly written XI files.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "XiHeaders.h"
#include "instruments/samples/SamplePitch.h"
#include "instruments/samples/SampleValues.h"

namespace korven {

std::string instrumentNameFromPath(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > kXiNameLength) name.erase(0, name.size() - kXiNameLength);
    return name;
}

void setNameField(char (&field)[kXiNameLength], std::string_view text) {
    text = text.substr(0, text.find('\0')); // a zero byte ends the name, whatever follows it
    std::memset(field, 0, sizeof(field));
    std::memcpy(field, text.data(), std::min(text.size(), sizeof(field)));
}

XiSamplePitch pitchFromRate(uint32_t rate, int16_t key) {
    constexpr uint32_t kBaseRate = 8363; // the rate that plays at C4 with no relative note
    return tuningFromRateAndKey(rate == 0 ? kBaseRate : rate, key);
}

void setTrackerName(XiFileHeader& header) {
    std::memset(header.trackerName, 0, sizeof(header.trackerName));
    std::memcpy(header.trackerName, kXiTrackerName, sizeof(kXiTrackerName) - 1);
}

XiFileHeader newXiHeader(std::string_view instrumentName, bool holdsSample) {
    XiFileHeader header{};
    std::memcpy(header.magic, kXiMagic, kXiMagicLength);
    setNameField(header.name, instrumentName);
    header.endOfText = 0x1A;
    setTrackerName(header);
    header.version = kXiVersion;
    header.body.volumeEnvelope[0].x = 0;
    header.body.volumeEnvelope[0].y = 64;
    header.body.volumePoints = 1;
    header.body.volumeType = 1; // on
    header.sampleCount = 1;
    if (holdsSample) header.body.fadeout = 2560;
    return header;
}

namespace {

// Forward loop within [0, length); a loop that ends at or before its start
// (points beyond the data) is no loop.
void setLoop(SampleHeader& header, const WaveInfo& info, uint32_t length) {
    if (info.loopStart < 0) return;
    const int64_t start = info.loopStart;
    const int64_t end = std::min<int64_t>(info.loopEnd, length);
    if (end <= start) return;
    header.loopStart = uint32_t(start);
    header.loopLength = uint32_t(end - start);
    header.type = uint8_t(header.type | SampleLoopForward);
}

} // namespace

SampleHeader waveSampleHeader(const std::string& wavePath, const WaveInfo& info, int16_t key) {
    SampleHeader header{};
    setNameField(header.name, instrumentNameFromPath(wavePath));
    header.volume = 64;
    header.panning = 128;
    const SampleFormat format{info.is16Bit != 0, info.isSigned != 0};
    // Whole samples only: the data written are exactly this long.
    const uint32_t length = info.dataLength - info.dataLength % bytesPerSample(format);
    header.length = length;
    if (info.is16Bit) header.type = Sample16Bit;
    setLoop(header, info, length);
    const XiSamplePitch pitch = pitchFromRate(info.rate, key);
    header.relativeNote = pitch.relativeNote;
    header.finetune = pitch.finetune;
    return header;
}

} // namespace korven
