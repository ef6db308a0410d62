// The SoundFont structure reader: what it keeps of presets, instruments and
// samples, and the files it refuses.
#include <gtest/gtest.h>

#include "SoundFontTestHelpers.h"
#include "fixtures/TempDir.h"
#include "sets/SoundFontRegions.h"

namespace korven::test {
namespace {

// All the tests below start from this font, and some of them patch its bytes by record position.
// Adding a zone or preset, or reordering the samples, can move what they damage.
Sf2Fixture twoZoneFont() {
    Sf2Fixture f;
    Sf2FixtureSample low, high;
    low.name = "low";
    low.frames = sineFrames(50, 10);
    // Loop points count from the sample's own first frame, here 100 to 400 of 500 frames.
    low.loopStart = 100;
    low.loopEnd = 400;
    low.originalPitch = 48;
    high.name = "high";
    high.frames = sineFrames(25, 10);
    high.rate = 44100;
    high.pitchCorrection = -7;
    f.samples = {low, high};
    Sf2FixtureInstrument inst;
    inst.name = "Split";
    inst.global = {{GenAttenuation, 50}, {GenReleaseVolEnv, -1200}};
    // The number closing a zone is the index of its target: a sample for an instrument zone, an
    // instrument for a preset zone.
    inst.zones.push_back({{{GenKeyRange, sf2Range(0, 59)}, {GenAttenuation, 20}}, 0});
    inst.zones.push_back({{{GenKeyRange, sf2Range(60, 127)}}, 1});
    f.instruments.push_back(inst);
    Sf2FixturePreset p;
    p.name = "Split Preset";
    p.program = 7;
    p.bank = 3;
    p.global = {{GenAttenuation, 10}};
    // The range 40 to 80 straddles the instrument's split at 60, so both instrument zones get cut,
    // one at each end.
    p.zones.push_back({{{GenKeyRange, sf2Range(40, 80)}, {GenCoarseTune, 2}}, 0});
    f.presets.push_back(p);
    return f;
}

TEST(SoundFontReader, KeepsPresetsInstrumentsAndSamples) {
    // Starting from a value other than None shows that the parser really reported success.
    SoundFontError error = SoundFontError::CantOpen;
    const SoundFont font = parsed(twoZoneFont(), &error);
    ASSERT_EQ(error, SoundFontError::None);
    EXPECT_EQ(font.name, "Test SoundFont");
    ASSERT_EQ(font.presets.size(), 1u);
    EXPECT_EQ(font.presets[0].name, "Split Preset");
    EXPECT_EQ(font.presets[0].program, 7);
    EXPECT_EQ(font.presets[0].bank, 3);
    EXPECT_TRUE(font.presets[0].global.has(GenAttenuation));
    ASSERT_EQ(font.instruments.size(), 1u);
    // The instrument's global zone is held apart, so only the two zones with a sample count here.
    EXPECT_EQ(font.instruments[0].zones.size(), 2u);
    ASSERT_EQ(font.samples.size(), 2u);
    const Sf2Sample& low = font.samples[0];
    // Positions in the parsed font are absolute within the shared sample data, so lengths and
    // loops are checked as differences from start.
    EXPECT_EQ(low.end - low.start, 500u);
    EXPECT_EQ(low.loopStart - low.start, 100u);
    EXPECT_EQ(low.loopEnd - low.start, 400u);
    EXPECT_EQ(low.originalPitch, 48);
    EXPECT_EQ(font.samples[1].rate, 44100u);
    EXPECT_EQ(font.samples[1].pitchCorrection, -7);
}

TEST(SoundFontReader, RegionsLayerInstrumentOverGlobalAndAddThePreset) {
    const SoundFont font = parsed(twoZoneFont());
    const std::vector<Sf2Region> regions = presetRegions(font, font.presets[0]);
    ASSERT_EQ(regions.size(), 2u);
    // Key ranges are intersected with the preset zone's.
    EXPECT_EQ(regions[0].keyLow, 40);
    EXPECT_EQ(regions[0].keyHigh, 59);
    EXPECT_EQ(regions[1].keyLow, 60);
    EXPECT_EQ(regions[1].keyHigh, 80);
    // Local attenuation replaces the global one; the preset's adds.
    EXPECT_EQ(regions[0].gen[GenAttenuation], 20 + 10);
    // This zone sets no attenuation, so the instrument's global 50 stays and the preset's global
    // 10 makes it 60. In the first zone 20 takes the place of 50, giving 30 and not 80.
    EXPECT_EQ(regions[1].gen[GenAttenuation], 50 + 10);
    EXPECT_EQ(regions[0].gen[GenCoarseTune], 2);
    EXPECT_EQ(regions[1].gen[GenReleaseVolEnv], -1200);
    // Unset generators keep the format's defaults.
    EXPECT_EQ(regions[0].gen[GenScaleTuning], 100);
    EXPECT_EQ(regions[0].gen[GenAttackVolEnv], -12000);
    EXPECT_EQ(regions[0].gen[GenRootKey], -1);
}

TEST(SoundFontReader, RefusesDamagedFiles) {
    // Each case damages its own copy, so one case can't hide the result of another.
    const std::vector<uint8_t> good = twoZoneFont().bytes();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        SoundFontError expected;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b = good;
        b[0] = 'X';
        cases.push_back({"no RIFF", b, SoundFontError::NotSoundFont});
    }
    {
        std::vector<uint8_t> b = good;
        // The form type follows the 4-byte RIFF tag and the 4-byte size.
        std::memcpy(&b[8], "WAVE", 4);
        cases.push_back({"not an sfbk form", b, SoundFontError::NotSoundFont});
    }
    {
        std::vector<uint8_t> b(good.begin(), good.begin() + long(good.size() / 2));
        cases.push_back({"cut in half", b, SoundFontError::Truncated});
    }
    {
        std::vector<uint8_t> b = good;
        // chunkData() gives the offset 8 bytes past the four-letter name, so minus 8 is the name
        // itself and, for a plain chunk, minus 4 is its size.
        std::memcpy(&b.at(chunkData(b, "pdta") - 8), "xxxx", 4); // the list is no pdta any more
        cases.push_back({"no pdta list", b, SoundFontError::BadStructure});
    }
    {
        std::vector<uint8_t> b = good;
        const size_t pbag = chunkData(b, "pbag");
        // A bag record opens with its 16-bit generator index, so these two bytes make it 65535.
        b[pbag] = 0xFF;
        b[pbag + 1] = 0xFF; // the first zone's generators start beyond the table
        cases.push_back({"generator index out of range", b, SoundFontError::BadStructure});
    }
    {
        std::vector<uint8_t> b = good;
        const size_t phdr = chunkData(b, "phdr");
        // The bag index follows the 20-byte name and the 16-bit program and bank. Its low byte
        // becomes 64, far more than this preset's few zones.
        b.at(phdr + 24) = 0x40; // the first preset's bags start beyond the table
        cases.push_back({"bag index out of range", b, SoundFontError::BadStructure});
    }
    {
        std::vector<uint8_t> b = good;
        const size_t shdr = chunkData(b, "shdr");
        b.at(shdr - 4) = 45; // shdr size no multiple of its 46-byte records
        cases.push_back({"record size", b, SoundFontError::BadStructure});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundFont font;
        EXPECT_EQ(ParseSoundFont(c.bytes.data(), c.bytes.size(), font), c.expected);
    }
}

TEST(SoundFontReader, SamplesOutsideTheDataAndZonesWithoutTargetsAreKeptHarmless) {
    std::vector<uint8_t> b = twoZoneFont().bytes();
    const size_t shdr = chunkData(b, "shdr");
    // The 32-bit little-endian end follows the 20-byte name and the 4-byte start. Offset 3 is its
    // top byte, which puts the end above two thousand million frames.
    b.at(shdr + 24 + 3) = 0x7F; // the first sample ends far beyond the smpl chunk
    const size_t igen = chunkData(b, "igen");
    // The last generator of the second zone names sample 200, which does not exist.
    const size_t ibag = chunkData(b, "ibag");
    // Bag records are 4 bytes long. Record 3 comes after the global zone and the two split zones,
    // and its generator index marks where the second one ends.
    const size_t secondZoneEnd = size_t(b[ibag + 4 * 3]) | size_t(b[ibag + 4 * 3 + 1]) << 8;
    // Generator records are also 4 bytes, with the amount in the last two, so this sets the low
    // byte of the sample index.
    b.at(igen + 4 * (secondZoneEnd - 1) + 2) = 200;
    SoundFont font;
    ASSERT_EQ(ParseSoundFont(b.data(), b.size(), font), SoundFontError::None);
    // The bad sample stays in the list with no length, so the indices of later samples don't
    // shift.
    EXPECT_EQ(font.samples[0].start, font.samples[0].end);
    // The zone naming the missing sample is dropped, and the one for the low keys remains.
    EXPECT_EQ(font.instruments[0].zones.size(), 1u);
}

TEST(SoundFontReader, ReadsTheSameFromAFileAsFromMemory) {
    TempDir dir;
    const std::string path = dir.file("font.sf2");
    const std::vector<uint8_t> bytes = twoZoneFont().bytes();
    writeFile(path, bytes);
    SoundFont fromFile;
    ASSERT_EQ(ReadSoundFont(path, fromFile), SoundFontError::None);
    const SoundFont fromMemory = parsed(twoZoneFont());
    EXPECT_EQ(fromFile.sampleDataOffset, fromMemory.sampleDataOffset);
    EXPECT_EQ(fromFile.sampleFrames, fromMemory.sampleFrames);
    SoundFontSamples samples;
    ASSERT_TRUE(samples.open(path, fromFile));
    std::vector<int16_t> frames;
    ASSERT_TRUE(samples.read(fromFile.samples[1].start, 25, frames));
    // The second sample repeats a 25-frame period, so its first 25 frames equal a single cycle.
    EXPECT_EQ(frames, std::vector<int16_t>(sineFrames(25, 1)));
    // Only one frame is left at this position, and a request for two fails instead of returning a
    // short run.
    EXPECT_FALSE(samples.read(fromFile.sampleFrames - 1, 2, frames));
    SoundFont none;
    EXPECT_EQ(ReadSoundFont(dir.file("absent.sf2"), none), SoundFontError::CantOpen);
}

} // namespace
} // namespace korven::test
