// A SoundFont 2 file as the importer needs it: the presets, instruments and
// sample headers of its "pdta" list with their zones and generators, and
// where the 16-bit sample data of its "smpl" chunk lie in the file. The
// sample data stay on disk; SoundFontSamples reads the frames of one sample
// when they are wanted, so a 140 MB file costs a few hundred kilobytes.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/BinaryFile.h"

namespace korven {

// Generator numbers of the SoundFont 2.01 format that the importer reads.
enum Sf2Gen : uint16_t {
    GenStartOffset = 0,
    GenEndOffset = 1,
    GenStartLoopOffset = 2,
    GenEndLoopOffset = 3,
    GenStartCoarseOffset = 4,
    GenEndCoarseOffset = 12,
    GenFilterCutoff = 8,
    GenFilterQ = 9,
    GenModEnvToFilterFc = 11,
    GenPan = 17,
    GenDelayVibLfo = 23,
    GenFreqVibLfo = 24,
    GenDelayModEnv = 25,
    GenAttackModEnv = 26,
    GenHoldModEnv = 27,
    GenDecayModEnv = 28,
    GenSustainModEnv = 29,
    GenKeyToModEnvHold = 31,
    GenKeyToModEnvDecay = 32,
    GenVibLfoToPitch = 6,
    GenDelayVolEnv = 33,
    GenAttackVolEnv = 34,
    GenHoldVolEnv = 35,
    GenDecayVolEnv = 36,
    GenSustainVolEnv = 37,
    GenReleaseVolEnv = 38,
    GenKeyToVolEnvHold = 39,
    GenKeyToVolEnvDecay = 40,
    GenInstrument = 41,
    GenKeyRange = 43,
    GenVelRange = 44,
    GenStartLoopCoarseOffset = 45,
    GenKeynum = 46,
    GenVelocity = 47,
    GenAttenuation = 48,
    GenEndLoopCoarseOffset = 50,
    GenCoarseTune = 51,
    GenFineTune = 52,
    GenSampleId = 53,
    GenSampleModes = 54,
    GenScaleTuning = 56,
    GenExclusiveClass = 57,
    GenRootKey = 58,
};
inline constexpr int kSf2GenCount = 61;

// The generators one zone sets. Ranges (key, velocity) keep their low byte
// in the low 8 bits and their high byte in the high 8 bits, as stored.
struct Sf2Zone {
    std::array<int16_t, kSf2GenCount> value{};
    std::bitset<kSf2GenCount> set;

    bool has(uint16_t gen) const { return gen < kSf2GenCount && set[gen]; }
    int16_t get(uint16_t gen) const { return value[gen]; }
    uint8_t rangeLow(uint16_t gen) const { return has(gen) ? uint8_t(uint16_t(value[gen]) & 0xFF) : 0; }
    uint8_t rangeHigh(uint16_t gen) const { return has(gen) ? uint8_t(uint16_t(value[gen]) >> 8) : 127; }
};

// A preset or an instrument: its name, the global zone (generators that
// every other zone starts from; empty when there is none) and its zones.
struct Sf2ZoneList {
    std::string name;
    Sf2Zone global;
    std::vector<Sf2Zone> zones;
};

struct Sf2Preset : Sf2ZoneList {
    uint16_t program = 0;
    uint16_t bank = 0;
};

struct Sf2Sample {
    std::string name;
    uint32_t start = 0, end = 0;         // frames in the smpl chunk, end exclusive
    uint32_t loopStart = 0, loopEnd = 0; // frames, loopEnd is the first frame after the loop
    uint32_t rate = 0;
    uint8_t originalPitch = 60;
    int8_t pitchCorrection = 0; // cents
    uint16_t link = 0;          // the other half of a stereo pair
    uint16_t type = 1;          // 1 mono, 2 right, 4 left, 8 linked; bit 15 ROM
};

enum Sf2SampleTypeBits : uint16_t {
    Sf2MonoSample = 1,
    Sf2RightSample = 2,
    Sf2LeftSample = 4,
    Sf2RomSample = 0x8000,
};

struct SoundFont {
    std::string name;               // INAM, or empty
    std::vector<Sf2Preset> presets; // in file order, without the terminal record
    std::vector<Sf2ZoneList> instruments;
    std::vector<Sf2Sample> samples;
    int64_t sampleDataOffset = 0; // file position of the smpl chunk's data
    uint32_t sampleFrames = 0;    // 16-bit frames the smpl chunk holds
};

// Why a file was refused.
enum class SoundFontError {
    None,
    CantOpen,
    NotSoundFont, // no RIFF "sfbk" form
    Truncated,    // a chunk runs past the end of the file or its list
    BadStructure, // a pdta chunk is missing, has a wrong size, or its indices run backwards or out of range
};
const char* soundFontErrorText(SoundFontError error);

// Reads the structure of the file at path. Every index in the result has
// been checked: zones refer to existing instruments and samples, and every
// sample's frame range lies inside the smpl chunk (samples that do not are
// kept with an empty range, start = end = 0).
SoundFontError ReadSoundFont(const std::string& path, SoundFont& out);
// The same over bytes in memory (the fuzz target and the tests).
SoundFontError ParseSoundFont(const uint8_t* data, size_t size, SoundFont& out);

// Reads sample frames of an open SoundFont's smpl chunk.
class SoundFontSamples {
public:
    bool open(const std::string& path, const SoundFont& font);
    // Frames [first, first + count) of the smpl chunk; false when the file
    // ends before them.
    bool read(uint32_t first, uint32_t count, std::vector<int16_t>& out);

private:
    BinaryFile file_;
    int64_t dataOffset_ = 0;
    uint32_t frames_ = 0;
};

} // namespace korven
