/*
 * Reads a kit's note map and turns sample headers into playing times, leaving the sample data
 * unread. Drum notes then take their sample from the map and, with held drums, their timer from
 * the times.
 */
#include "DrumKits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/module/ConversionErrorCodes.h"
#include "platform/BinaryFile.h"
#include "platform/ErrorState.h"

namespace korven {

long double drumSampleSeconds(const SampleHeader& sample) {
    if ((sample.type & SampleLoopMask) != 0) return 0;
    long double length = sample.length.get();
    // The length counts bytes, two to each 16-bit sample point.
    if (sample.type & Sample16Bit) length = uint32_t(sample.length.get() / 2);
    long double semitones64 = 64.0L * sample.relativeNote + sample.finetune / 2.0L;
    // 768 is an octave in 64ths of a semitone: relative note 12 with finetune 0 doubles the rate
    // to 16726 Hz.
    long double rate = 8363.0L * std::pow(2.0L, semitones64 / 768.0L);
    return length / rate;
}

int LoadDrumKit(const std::string& path, DrumKit& kit) {
    // Cleared first, so a failed load leaves an empty map.
    kit = DrumKit{};
    BinaryFile file(path, BinaryFile::Mode::Read);
    if (!file.isOpen()) {
        setLastError(ConvErrOpenInstrument, path);
        return 0;
    }
    XiFileHeader header;
    if (!file.readExact(&header, sizeof(header)) || !hasXiMagic(header.magic)) {
        setLastError(ConvErrNotXi, path);
        return 0;
    }
    std::memcpy(kit.noteMap, header.body.noteMap, sizeof(kit.noteMap));
    int count = std::min<int>(header.sampleCount.get(), kDrumKitSamples);
    for (int s = 0; s < count; ++s) {
        SampleHeader sample;
        // A file cut short inside its sample headers keeps the durations read so far.
        if (!file.readExact(&sample, sizeof(sample))) break;
        kit.seconds[s] = drumSampleSeconds(sample);
    }
    return 1;
}

} // namespace korven
