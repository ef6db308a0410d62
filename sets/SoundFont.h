// A SoundFont 2 or 3 file as the importer needs it: the presets, instruments
// and sample headers of its "pdta" list with their zones and generators, and
// where the sample data of its "smpl" chunk lie in the file. The sample data
// stay on disk; SoundFontSamples reads the frames of one sample when they are
// wanted, so a 140 MB file costs a few hundred kilobytes.
//
// SoundFont 3 (SF3) files hold each sample as an Ogg Vorbis stream. The
// reader gives every such sample a range of frames of its own, as if the
// decoded samples lay one after the other in the smpl chunk, so that the rest
// of the importer sees frames the same way for both versions.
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

// A modulator of a zone: sources, destination generator, amount and
// transform as stored (the source words keep their index, controller flag,
// direction, polarity and curve type bits).
struct Sf2Modulator {
    uint16_t source = 0;
    uint16_t destination = 0;
    int32_t amount = 0; // as stored (16 bits), or the sum of a preset's and an instrument's
    uint16_t amountSource = 0;
    uint16_t transform = 0;

    // Two modulators are the same one, whatever their amounts, when their
    // sources, destination and transform are.
    bool sameAs(const Sf2Modulator& o) const {
        return source == o.source && destination == o.destination && amountSource == o.amountSource &&
               transform == o.transform;
    }
    bool operator==(const Sf2Modulator&) const = default;
};

// The most modulators one zone keeps: real zones have a handful, and the
// regions of a preset each carry those of four zones.
inline constexpr size_t kMaxZoneModulators = 32;

// The generators one zone sets. Ranges (key, velocity) keep their low byte
// in the low 8 bits and their high byte in the high 8 bits, as stored.
struct Sf2Zone {
    std::array<int16_t, kSf2GenCount> value{};
    std::bitset<kSf2GenCount> set;
    std::vector<Sf2Modulator> modulators; // in file order, without repeats of one modulator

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
    uint16_t type = 1;          // 1 mono, 2 right, 4 left, 8 linked; 0x10 Ogg Vorbis; bit 15 ROM
};

enum Sf2SampleTypeBits : uint16_t {
    Sf2MonoSample = 1,
    Sf2RightSample = 2,
    Sf2LeftSample = 4,
    Sf2VorbisSample = 0x10,
    Sf2RomSample = 0x8000,
};

// The longest sample the importer takes, in frames (47 s at 44.1 kHz): a
// longer one is cut with a warning, so that memory stays bounded whatever
// the file claims.
inline constexpr uint32_t kMaxSf2SampleFrames = 1u << 21;

// Where the Vorbis stream of an SF3 sample lies, and the frames it has.
struct Sf2CompressedSample {
    int64_t byteOffset = 0; // in the file
    uint32_t byteSize = 0;
    uint32_t firstFrame = 0; // its range of frames (see above)
    uint32_t frames = 0;     // decoded, at most kMaxSf2SampleFrames
};

struct SoundFont {
    std::string name;               // INAM, or empty
    std::vector<Sf2Preset> presets; // in file order, without the terminal record
    std::vector<Sf2ZoneList> instruments;
    std::vector<Sf2Sample> samples;
    int64_t sampleDataOffset = 0; // file position of the smpl chunk's data
    uint32_t sampleFrames = 0;    // 16-bit frames the smpl chunk holds (SF3: the decoded frames of all samples)
    uint16_t versionMajor = 2;    // of the ifil chunk
    std::vector<Sf2CompressedSample> compressed; // SF3: by firstFrame
    std::vector<std::string> warnings;           // samples or modulators left out, samples cut
};

// Why a file was refused.
enum class SoundFontError {
    None,
    CantOpen,
    NotSoundFont, // no RIFF "sfbk" form
    Truncated,    // a chunk runs past the end of the file or its list
    BadStructure, // a pdta chunk is missing, has a wrong size, or its indices (generators, modulators) run backwards or
                  // out of range
    NotRegular,   // a FIFO, a device or a directory
    Unsupported,  // a version other than 2 and 3, or samples compressed in a way that can't be decoded
};
const char* soundFontErrorText(SoundFontError error);

// Reads the structure of the file at path. Every index in the result has
// been checked: zones refer to existing instruments and samples, and every
// sample's frame range lies inside the smpl chunk (samples that do not are
// kept with an empty range, start = end = 0, and named in the warnings).
// Samples longer than kMaxSf2SampleFrames are cut to it. SF3 samples are
// checked to decode; one that does not makes the file Unsupported, so that
// compressed bytes are never taken for sample values.
SoundFontError ReadSoundFont(const std::string& path, SoundFont& out);
// The same over bytes in memory (the fuzz target and the tests).
SoundFontError ParseSoundFont(const uint8_t* data, size_t size, SoundFont& out);

// Reads sample frames of an open SoundFont's smpl chunk, from the file on
// each call (an SF3 sample is decoded when it is first wanted; the last two
// decoded are kept, for the two halves of a stereo pair).
class SoundFontSamples {
public:
    bool open(const std::string& path, const SoundFont& font);
    // Frames [first, first + count) of the smpl chunk; false when the file
    // ends before them or a stream can't be decoded.
    bool read(uint32_t first, uint32_t count, std::vector<int16_t>& out);

private:
    bool readPcm(uint32_t first, uint32_t count, int16_t* out);
    bool readCompressed(uint32_t first, uint32_t count, int16_t* out);
    const std::vector<int16_t>* decoded(size_t index);

    // Decoded streams are kept by their place in the file: sample headers
    // that share a stream share its decoding.
    struct Decoded {
        int64_t byteOffset = -1;
        uint32_t byteSize = 0;
        std::vector<int16_t> frames;
    };
    BinaryFile file_;
    int64_t dataOffset_ = 0;
    uint32_t frames_ = 0;
    std::vector<Sf2CompressedSample> compressed_;
    Decoded cache_[2];
    size_t nextSlot_ = 0;
    uint64_t framesDecoded_ = 0; // by this reader, against kMaxSf3DecodedFrames
};

// The most frames one reader decodes from SF3 streams (about 100 minutes at
// 44.1 kHz, far more than a General MIDI import plays): a crafted file of
// many long streams is refused rather than decoded for minutes.
inline constexpr uint64_t kMaxSf3DecodedFrames = uint64_t(1) << 28;

} // namespace korven
