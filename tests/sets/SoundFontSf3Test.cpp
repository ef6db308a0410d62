// SoundFont 3 files (samples as Ogg Vorbis streams): decoded to their
// frames with or without the pad byte after the odd sample chunk, refused
// when a stream can't be decoded (never read as 16-bit values), and the
// real FluidR3Mono_GM.sf3 when it is installed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "SoundFontTestHelpers.h"
#include "fixtures/TempDir.h"
#include "fixtures/VorbisWriter.h"
#include "sets/SoundFontImport.h"
#include "sets/SoundFontInstrument.h"
#include "settings/PatchSetFile.h"

namespace korven::test {
namespace {

constexpr const char* kFluidR3Mono = "/usr/share/sounds/sf3/FluidR3Mono_GM.sf3";

// oneSineFont as an SF3 file whose sample chunk has an odd size: the sine
// is lengthened by whole periods until its stream is.
Sf2Fixture sf3SineFont(bool pad) {
    Sf2Fixture f = oneSineFont();
    f.versionMajor = 3;
    f.padOddChunks = pad;
    for (int cycles = 40; f.samples[0].compressed.size() % 2 == 0; ++cycles) {
        f.samples[0].frames = sineFrames(100, cycles);
        f.samples[0].compressed = vorbisStream(f.samples[0].frames, 22050);
    }
    return f;
}

// The root-mean-square difference of two runs of frames, relative to a's.
double relativeError(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    double diff = 0, energy = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        diff += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
        energy += double(a[i]) * a[i];
    }
    return energy > 0 ? std::sqrt(diff / energy) : 1.0;
}

// The same, after the best gain for b: the import sets the level of its
// values as a SoundFont player plays them, so only the shape must agree.
double relativeShapeError(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    double cross = 0, own = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        cross += double(a[i]) * b[i];
        own += double(b[i]) * b[i];
    }
    if (own <= 0) return 1.0;
    const double gain = cross / own;
    std::vector<int16_t> scaled(b.size());
    for (size_t i = 0; i < b.size(); ++i) scaled[i] = int16_t(std::lround(std::clamp(b[i] * gain, -32768.0, 32767.0)));
    return relativeError(a, scaled);
}

class SoundFontSf3 : public ::testing::TestWithParam<bool> {};

TEST_P(SoundFontSf3, VorbisSamplesDecodeToTheirFramesWithTheirLoop) {
    const Sf2Fixture fixture = sf3SineFont(GetParam());
    const std::vector<uint8_t> bytes = fixture.bytes();
    if (!GetParam()) { EXPECT_EQ(bytes.size() % 2, 1u) << "the file must end without the pad byte"; }
    TempDir dir;
    const std::string path = dir.file("sine.sf3");
    writeFile(path, bytes);
    SoundFont font;
    ASSERT_EQ(ReadSoundFont(path, font), SoundFontError::None);
    EXPECT_EQ(font.versionMajor, 3);
    EXPECT_TRUE(font.warnings.empty());
    ASSERT_EQ(font.samples.size(), 1u);
    const Sf2Sample& s = font.samples[0];
    const std::vector<int16_t>& frames = fixture.samples[0].frames;
    ASSERT_EQ(s.end - s.start, frames.size());
    EXPECT_EQ(s.loopStart - s.start, 1000u);
    EXPECT_EQ(s.loopEnd - s.start, 3000u);
    SoundFontSamples samples;
    ASSERT_TRUE(samples.open(path, font));
    std::vector<int16_t> decoded;
    ASSERT_TRUE(samples.read(s.start, s.end - s.start, decoded));
    EXPECT_LT(relativeError(frames, decoded), 0.05);
    // A range inside the sample reads the same frames.
    std::vector<int16_t> part;
    ASSERT_TRUE(samples.read(s.start + 1000, 500, part));
    EXPECT_TRUE(std::equal(part.begin(), part.end(), decoded.begin() + 1000));
    // The import plays the decoded sine, looped.
    XiInstrument xi;
    ASSERT_TRUE(buildMelodicInstrument(font, font.presets[0], samples, xi));
    ASSERT_EQ(xi.samples.size(), 1u);
    EXPECT_EQ(xi.samples[0].loopLength, 2000u);
    EXPECT_LT(relativeShapeError(std::vector<int16_t>(frames.begin(), frames.begin() + 3000), xi.samples[0].values),
              0.05);
}

INSTANTIATE_TEST_SUITE_P(PadByte, SoundFontSf3, ::testing::Values(true, false),
                         [](const auto& param) { return param.param ? "Padded" : "WithoutPadByte"; });

TEST(SoundFontSf3Refusal, AStreamThatCantBeDecodedOrAnUnknownVersionIsRefused) {
    struct Case {
        const char* what;
        void (*damage)(Sf2Fixture&);
    };
    const Case cases[] = {
        {"a damaged Vorbis header",
         [](Sf2Fixture& f) {
             for (size_t i = 0; i < 64; ++i) f.samples[0].compressed[i] ^= 0x5A;
         }},
        {"16-bit values marked as Vorbis",
         [](Sf2Fixture& f) {
             f.samples[0].compressed.assign(reinterpret_cast<const uint8_t*>(f.samples[0].frames.data()),
                                            reinterpret_cast<const uint8_t*>(f.samples[0].frames.data()) + 4001);
         }},
        {"version 4", [](Sf2Fixture& f) { f.versionMajor = 4; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sf2Fixture f = sf3SineFont(true);
        c.damage(f);
        SoundFontError error = SoundFontError::None;
        parsed(f, &error);
        EXPECT_EQ(error, SoundFontError::Unsupported);
    }
    EXPECT_NE(std::string(soundFontErrorText(SoundFontError::Unsupported)).find("can't decode"), std::string::npos);
}

TEST(SoundFontSf3Refusal, TheImportOfAnUndecodableFileFailsWithTheSampleNamed) {
    Sf2Fixture f = sf3SineFont(false);
    for (size_t i = 0; i < 64; ++i) f.samples[0].compressed[i] ^= 0x5A;
    TempDir dir;
    writeFile(dir.file("bad.sf3"), f.bytes());
    Settings settings = defaultSettings();
    SoundFontImportResult result;
    std::string error;
    EXPECT_FALSE(ImportSoundFont(dir.file("bad.sf3"), dir.file("out"), {}, settings, result, error));
    EXPECT_NE(error.find("can't decode"), std::string::npos) << error;
    ASSERT_FALSE(result.warnings.empty());
    EXPECT_NE(result.warnings[0].find("\"sine\""), std::string::npos) << result.warnings[0];
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/bad.kvp")));
}

// Sign changes per frame: about 0.5 for noise (compressed bytes read as
// values), far less for a musical sound.
double signChangeRate(const std::vector<int16_t>& v) {
    size_t changes = 0;
    for (size_t i = 1; i < v.size(); ++i) changes += (v[i] < 0) != (v[i - 1] < 0);
    return v.size() > 1 ? double(changes) / double(v.size() - 1) : 1.0;
}

TEST(SoundFontSf3Real, FluidR3MonoImportsEveryProgramAndTheDrumKitAsSoundNotNoise) {
    struct stat st {};
    if (::stat(kFluidR3Mono, &st) != 0) GTEST_SKIP() << kFluidR3Mono << " is not installed (fluidr3mono-gm-soundfont)";
    TempDir dir;
    Settings settings = defaultSettings();
    SoundFontImportResult result;
    std::string error;
    ASSERT_TRUE(ImportSoundFont(kFluidR3Mono, dir.file("mono"), {}, settings, result, error)) << error;
    EXPECT_EQ(result.programs, 128);
    EXPECT_GE(result.drumKits, 1);
    EXPECT_GE(result.drumNotes, 47);
    // Programs 0 (piano), 40 (violin) and 73 (flute): their first sample sounds.
    SoundFont font;
    ASSERT_EQ(ReadSoundFont(kFluidR3Mono, font), SoundFontError::None);
    SoundFontSamples samples;
    ASSERT_TRUE(samples.open(kFluidR3Mono, font));
    for (int program : {0, 40, 73}) {
        SCOPED_TRACE(program);
        const Sf2Preset* preset = nullptr;
        for (const Sf2Preset& p : font.presets)
            if (p.bank == 0 && p.program == program) preset = &p;
        ASSERT_NE(preset, nullptr);
        XiInstrument xi;
        ASSERT_TRUE(buildMelodicInstrument(font, *preset, samples, xi));
        ASSERT_FALSE(xi.samples.empty());
        EXPECT_GT(xi.samples[0].values.size(), 1000u);
        EXPECT_LT(signChangeRate(xi.samples[0].values), 0.2);
    }
}

} // namespace
} // namespace korven::test
