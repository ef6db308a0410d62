// On-disk records of the Gravis UltraSound patch (PAT) and the rules that
// turn a patch's waves into an XM instrument's note map, vibrato and volume
// envelope.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "XiFormat.h"
#include "platform/ByteOrder.h"

namespace korven {

inline constexpr char kPatId[] = "ID#000002";   // 9 characters at offset 12
inline constexpr size_t kPatIdLength = 9;

// File, instrument and layer headers: the first 239 bytes.
struct PatFileHeader {
    char magic[12];             // "GF1PATCH110" or "GF1PATCH100" (not checked)
    char id[10];                // "ID#000002"
    char description[60];
    uint8_t instrumentCount;    // must be 1
    uint8_t voices;
    uint8_t channels;
    le16 waveCount;             // waves (samples) in the patch
    le16 masterVolume;
    le32 dataSize;
    uint8_t reserved[36];
    le16 instrumentNumber;
    char instrumentName[16];
    le32 instrumentSize;
    uint8_t layerCount;         // must be 1
    uint8_t instrumentReserved[40];
    uint8_t layerDuplicate;
    uint8_t layerNumber;
    le32 layerSize;
    uint8_t layerWaveCount;
    uint8_t layerReserved[40];
};
static_assert(sizeof(PatFileHeader) == 239);
static_assert(offsetof(PatFileHeader, id) == 12);
static_assert(offsetof(PatFileHeader, instrumentCount) == 82);
static_assert(offsetof(PatFileHeader, waveCount) == 85);
static_assert(offsetof(PatFileHeader, instrumentName) == 131);
static_assert(offsetof(PatFileHeader, layerCount) == 151);

enum PatModeBits : uint8_t {
    PatMode16Bit = 0x01,
    PatModeUnsigned = 0x02,
    PatModeLooping = 0x04,
    PatModeBidirectional = 0x08,
    PatModeBackward = 0x10,
    PatModeSustain = 0x20,
    PatModeFastRelease = 0x80,
};

// Each wave: this header, then dataSize bytes of sample data.
struct PatWaveHeader {
    char name[7];
    uint8_t fractions;
    le32 dataSize;              // bytes
    le32 loopStart;             // bytes
    le32 loopEnd;               // bytes
    le16 sampleRate;            // Hz
    le32 lowFrequency;          // millihertz
    le32 highFrequency;         // millihertz
    le32 rootFrequency;         // millihertz
    le16 tune;
    uint8_t balance;            // 0..15, 7 = centre
    uint8_t envelopeRate[6];    // bits 0..5 increment, bits 6..7 step exponent
    uint8_t envelopeOffset[6];  // levels 0..255
    uint8_t tremoloSweep;
    uint8_t tremoloRate;
    uint8_t tremoloDepth;
    uint8_t vibratoSweep;
    uint8_t vibratoRate;
    uint8_t vibratoDepth;
    uint8_t modes;              // PatModeBits
    uint8_t reserved[40];
};
static_assert(sizeof(PatWaveHeader) == 96);
static_assert(offsetof(PatWaveHeader, sampleRate) == 20);
static_assert(offsetof(PatWaveHeader, balance) == 36);
static_assert(offsetof(PatWaveHeader, vibratoSweep) == 52);
static_assert(offsetof(PatWaveHeader, modes) == 55);

// The frequency of map note n (MIDI note n) in whole millihertz.
uint32_t patNoteFrequency(int note);

// Builds a patch's note map from its waves, given in file order.
class PatNoteMapper {
public:
    // Maps the notes whose frequencies lie in the wave's range to it.
    void addWave(const PatWaveHeader& wave, uint8_t waveNumber, uint8_t (&noteMap)[96]);
    // Maps every note that no wave's range holds to the wave with the
    // nearest root frequency.
    void mapUncoveredNotes(uint8_t (&noteMap)[96]) const;

private:
    std::bitset<96> covered_;
    std::vector<uint32_t> roots_;
};
// Vibrato of the instrument, from its first wave, for a module at `bpm`.
void applyPatVibrato(const PatWaveHeader& wave, uint16_t bpm, InstrumentBody& body);
// Volume envelope and fadeout of the instrument, from its first wave's
// envelope stages.
void applyPatEnvelope(const PatWaveHeader& wave, InstrumentBody& body);

} // namespace korven
