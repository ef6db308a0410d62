// Whole modules, byte for byte: the e2e fixtures and the real MIDI files
// (Debian's and the bundled example) converted under several settings, each
// module's size and FNV-1a digest compared with the stored ones. A change of
// the converter's output anywhere (header, patterns, instruments, samples)
// shows here; a change meant to alter the output updates the table below
// from the values the failure reports.
#include <gtest/gtest.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings/PatchSetFile.h"
#include "support/E2eSupport.h"

using namespace korven;
using namespace korven::test;

namespace {

// A setting variant: applied over the fixture's or the patch set's settings.
struct Variant {
    const char* name;
    std::function<void(Settings&)> adjust;
};

// The settings that later rounds added, off: the stored modules are today's output.
void keepPinnedOutput(Settings& s) {
    s.FitRange = 0;
    s.LongPatterns = 0;
    s.LimitBends = 0;
}

const std::vector<Variant>& variants() {
    static const std::vector<Variant> all = {
        {"defaults", [](Settings&) {}},
        {"q32_nopitch_rounddown",
         [](Settings& s) {
             s.Quantize = 1;
             s.Pitch = 0;
             s.RoundDown = 1;
         }},
        {"q16_every_optimisation",
         [](Settings& s) {
             s.Quantize = 2;
             s.Optimization = OptRemoveDuplicatePatterns | OptRemoveUnusedDrumSamples | OptConvert16To8 | OptResample;
             s.Resample = 50;
             s.VolumeBoost = 25;
         }},
        {"exacttempo_off_8ch_notempo",
         [](Settings& s) {
             s.ExactTempo = 0;
             s.Channels = 8;
             s.Tempo = 0;
             s.DefTempo = 140;
             s.Modulation = 0;
             s.Pan = 0;
         }},
    };
    return all;
}

const Variant& variant(const std::string& name) {
    for (const Variant& v : variants())
        if (name == v.name) return v;
    throw std::invalid_argument("no variant " + name);
}

// The module of a conversion, or nothing when it was refused.
struct Outcome {
    size_t size = 0;
    uint64_t digest = 0;
};

Outcome outcomeOf(const E2eConversion& c) {
    if (c.module.empty()) return {};
    return {c.module.size(), moduleDigest(c.module)};
}

void expectOutcome(const std::string& what, const Outcome& got, size_t size, uint64_t digest) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%016" PRIx64 "ull", got.digest);
    EXPECT_TRUE(got.size == size && got.digest == digest)
        << what << ": now " << got.size << " bytes, digest " << hex << " (stored " << size << ")";
}

// --- The e2e fixtures ---------------------------------------------------------------

const std::vector<TempoChange> kChanging = {{0, 500000}, {768, 400000}, {1536, 800000}};
const std::vector<TempoChange> kBetweenRows = {{0, 500000}, {771, 410000}, {1543, 730000}};

struct Song {
    const char* name;
    std::function<SongFixture()> make;
};

const std::vector<Song>& songs() {
    static const std::vector<Song> all = {
        {"changing", [] { return makeSong(kChanging, 6); }},
        {"between_rows", [] { return makeSong(kBetweenRows, 6); }},
        {"steady140", [] { return makeSteadySong(428571, 40); }},
        {"100_then_120",
         [] {
             return makeSong({{0, 600000}, {1152, 500000}}, 4);
         }},
    };
    return all;
}

struct FixtureDigest {
    const char* song;
    const char* variant;
    size_t size;
    uint64_t digest;
};

void PrintTo(const FixtureDigest& d, std::ostream* os) { *os << d.song << '/' << d.variant; }

const std::vector<FixtureDigest> kFixtureDigests = {
    {"changing", "defaults", 39429, 0xbcdbc2d2bf1b9867ull},
    {"changing", "q32_nopitch_rounddown", 36966, 0xf148370106da8921ull},
    {"changing", "q16_every_optimisation", 14152, 0xb72b270a324147d3ull},
    {"changing", "exacttempo_off_8ch_notempo", 37552, 0x4d6884c4e445a410ull},
    {"between_rows", "defaults", 39436, 0xf4f3dc9b066f939aull},
    {"between_rows", "q32_nopitch_rounddown", 36972, 0xae20082e0ffc2a29ull},
    {"between_rows", "q16_every_optimisation", 14158, 0xb02027d8894424d9ull},
    {"between_rows", "exacttempo_off_8ch_notempo", 37552, 0x4d6884c4e445a410ull},
    {"steady140", "defaults", 21466, 0x81dd44e32a6c2468ull},
    {"steady140", "q32_nopitch_rounddown", 18690, 0x47f8576f3809c45cull},
    {"steady140", "q16_every_optimisation", 5868, 0xc072d672f1d99a5dull},
    {"steady140", "exacttempo_off_8ch_notempo", 36584, 0xb79bb5a18ab0d4cdull},
    {"100_then_120", "defaults", 37613, 0xd1616b0aca7fcd31ull},
    {"100_then_120", "q32_nopitch_rounddown", 35971, 0x34f348472c0fa648ull},
    {"100_then_120", "q16_every_optimisation", 13945, 0xc96af7cf082cb10bull},
    {"100_then_120", "exacttempo_off_8ch_notempo", 36359, 0xef8f98b407d008edull},
};

class FixtureModule : public ::testing::TestWithParam<FixtureDigest> {};

} // namespace

TEST_P(FixtureModule, IsByteForByteTheStoredModule) {
    const FixtureDigest& d = GetParam();
    TempDir dir;
    const InstrumentFiles files = writeInstrumentFiles(dir);
    Settings settings = e2eSettings(files);
    keepPinnedOutput(settings);
    variant(d.variant).adjust(settings);
    const std::string path = dir.file("song.mid");
    for (const Song& s : songs())
        if (std::string(s.name) == d.song) s.make().midi.save(path);
    ASSERT_TRUE(std::filesystem::exists(path)) << "no song " << d.song;
    expectOutcome(std::string(d.song) + "/" + d.variant, outcomeOf(convertMidiFile(settings, path)), d.size, d.digest);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureModule, ::testing::ValuesIn(kFixtureDigests),
                         [](const ::testing::TestParamInfo<FixtureDigest>& p) {
                             return std::string(p.param.song) + "_" + p.param.variant;
                         });

// --- Real MIDI files with the bundled patch set -------------------------------------

namespace {

struct RealDigest {
    const char* path;
    const char* variant;
    size_t size;
    uint64_t digest;
};

void PrintTo(const RealDigest& d, std::ostream* os) { *os << d.path << '/' << d.variant; }

const std::vector<RealDigest> kRealDigests = {
    {"/usr/share/planetblupi/music/music000.mid", "defaults", 57301, 0x6e6844dacfec3de4ull},
    {"/usr/share/planetblupi/music/music000.mid", "q32_nopitch_rounddown", 62280, 0x519b94055711ed10ull},
    {"/usr/share/planetblupi/music/music000.mid", "q16_every_optimisation", 42391, 0x9971e7547c68c770ull},
    {"/usr/share/planetblupi/music/music000.mid", "exacttempo_off_8ch_notempo", 54054, 0xc4c4c4d93da0321cull},
    {"/usr/share/planetblupi/music/music001.mid", "defaults", 59652, 0x3fd6092322552f16ull},
    {"/usr/share/planetblupi/music/music001.mid", "q32_nopitch_rounddown", 54939, 0xabe792ce36b17db8ull},
    {"/usr/share/planetblupi/music/music001.mid", "q16_every_optimisation", 44903, 0x81af22ff7a0467f0ull},
    {"/usr/share/planetblupi/music/music001.mid", "exacttempo_off_8ch_notempo", 62704, 0x1ee6e8b3519779d3ull},
    {"/usr/share/planetblupi/music/music002.mid", "defaults", 64783, 0xa7c92ebdeb98bf3dull},
    {"/usr/share/planetblupi/music/music002.mid", "q32_nopitch_rounddown", 62770, 0xda92cccbaa63ad7eull},
    {"/usr/share/planetblupi/music/music002.mid", "q16_every_optimisation", 50930, 0xb20e8e4f0e633436ull},
    {"/usr/share/planetblupi/music/music002.mid", "exacttempo_off_8ch_notempo", 62323, 0x0e142adc37281890ull},
    {"/usr/share/planetblupi/music/music003.mid", "defaults", 59156, 0x9d67c69e82bb17abull},
    {"/usr/share/planetblupi/music/music003.mid", "q32_nopitch_rounddown", 62031, 0xda91d245212cba38ull},
    {"/usr/share/planetblupi/music/music003.mid", "q16_every_optimisation", 42710, 0xdd129eddc2357f19ull},
    {"/usr/share/planetblupi/music/music003.mid", "exacttempo_off_8ch_notempo", 57540, 0x8c7d6e8352c4b269ull},
    {"/usr/share/planetblupi/music/music004.mid", "defaults", 146937, 0xa1d71f94bc4a65d9ull},
    {"/usr/share/planetblupi/music/music004.mid", "q32_nopitch_rounddown", 182412, 0x6a608858e77f2bceull},
    {"/usr/share/planetblupi/music/music004.mid", "q16_every_optimisation", 124854, 0xb1f1ba46b003a17eull},
    {"/usr/share/planetblupi/music/music004.mid", "exacttempo_off_8ch_notempo", 122709, 0x2f0e95e512f75205ull},
    {"/usr/share/planetblupi/music/music005.mid", "defaults", 259347, 0x8481a03bf81e6eaeull},
    {"/usr/share/planetblupi/music/music005.mid", "q32_nopitch_rounddown", 319601, 0xad728bc6302051aeull},
    {"/usr/share/planetblupi/music/music005.mid", "q16_every_optimisation", 227225, 0xdf96ffc1ba0dcbc8ull},
    {"/usr/share/planetblupi/music/music005.mid", "exacttempo_off_8ch_notempo", 181258, 0xd6eedb838cad5cf4ull},
    {"/usr/share/planetblupi/music/music006.mid", "defaults", 156000, 0x714a78c5333e61d8ull},
    {"/usr/share/planetblupi/music/music006.mid", "q32_nopitch_rounddown", 195938, 0x65b5dff8f9b0dab9ull},
    {"/usr/share/planetblupi/music/music006.mid", "q16_every_optimisation", 136142, 0x734f5566d59cc299ull},
    {"/usr/share/planetblupi/music/music006.mid", "exacttempo_off_8ch_notempo", 117080, 0x2f4e994e7f442862ull},
    {"/usr/share/planetblupi/music/music007.mid", "defaults", 256877, 0x6edb04223b5740f8ull},
    {"/usr/share/planetblupi/music/music007.mid", "q32_nopitch_rounddown", 353506, 0x40bbc82afd47b136ull},
    {"/usr/share/planetblupi/music/music007.mid", "q16_every_optimisation", 221121, 0x1e799d4aa1e083c7ull},
    {"/usr/share/planetblupi/music/music007.mid", "exacttempo_off_8ch_notempo", 167074, 0x52844c97fb85c254ull},
    {"/usr/share/planetblupi/music/music008.mid", "defaults", 159994, 0x3a5328c8e13087d4ull},
    {"/usr/share/planetblupi/music/music008.mid", "q32_nopitch_rounddown", 200193, 0x9432c04f008a8da7ull},
    {"/usr/share/planetblupi/music/music008.mid", "q16_every_optimisation", 138609, 0x2e15c466b29ac3f2ull},
    {"/usr/share/planetblupi/music/music008.mid", "exacttempo_off_8ch_notempo", 137624, 0xf116c46353e1d083ull},
    {"/usr/share/planetblupi/music/music009.mid", "defaults", 256543, 0xe463ece413ec12e8ull},
    {"/usr/share/planetblupi/music/music009.mid", "q32_nopitch_rounddown", 326946, 0x1dbb611fca30041bull},
    {"/usr/share/planetblupi/music/music009.mid", "q16_every_optimisation", 228156, 0x210cbc3ab3e0577aull},
    {"/usr/share/planetblupi/music/music009.mid", "exacttempo_off_8ch_notempo", 148292, 0xe98dae04d68ce918ull},
    {"/usr/share/doc/chuck-data/examples/midi/bwv772.mid", "defaults", 8400, 0x1f2f55782798a5c1ull},
    {"/usr/share/doc/chuck-data/examples/midi/bwv772.mid", "q32_nopitch_rounddown", 10487, 0x3dee23d59a32eb7eull},
    {"/usr/share/doc/chuck-data/examples/midi/bwv772.mid", "q16_every_optimisation", 7504, 0x909356bd4545fa1eull},
    {"/usr/share/doc/chuck-data/examples/midi/bwv772.mid", "exacttempo_off_8ch_notempo", 10670, 0x21bd8321c317ee5eull},
    {"/usr/share/doc/mma/examples/midi-inc/rec1.mid", "defaults", 5716, 0x914679fad09be4f6ull},
    {"/usr/share/doc/mma/examples/midi-inc/rec1.mid", "q32_nopitch_rounddown", 6792, 0x50a77cc28bc613a4ull},
    {"/usr/share/doc/mma/examples/midi-inc/rec1.mid", "q16_every_optimisation", 3924, 0x7a764f6437a06dfdull},
    {"/usr/share/doc/mma/examples/midi-inc/rec1.mid", "exacttempo_off_8ch_notempo", 6659, 0x29e66eee8bd443f0ull},
    {"/usr/share/doc/mma/examples/midi-inc/rec2.mid", "defaults", 5066, 0x435ec97a3bf302adull},
    {"/usr/share/doc/mma/examples/midi-inc/rec2.mid", "q32_nopitch_rounddown", 5521, 0x9dc5257cb185d51bull},
    {"/usr/share/doc/mma/examples/midi-inc/rec2.mid", "q16_every_optimisation", 3274, 0x6dce767ae3c0460eull},
    {"/usr/share/doc/mma/examples/midi-inc/rec2.mid", "exacttempo_off_8ch_notempo", 6519, 0x3f16efb27074ee92ull},
    {"example.mid", "defaults", 94131, 0x73b6397eafa88fd8ull},
    {"example.mid", "q32_nopitch_rounddown", 96643, 0x8c70fe069ab0d9d5ull},
    {"example.mid", "q16_every_optimisation", 51179, 0x4e3616c68b01c666ull},
    {"example.mid", "exacttempo_off_8ch_notempo", 75909, 0x19213dcf71f8af6full},
};

class RealModule : public ::testing::TestWithParam<RealDigest> {};

std::string testName(const RealDigest& d) {
    std::string name = std::filesystem::path(d.path).stem().string() + "_" + d.variant;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

} // namespace

TEST_P(RealModule, IsByteForByteTheStoredModule) {
    const RealDigest& d = GetParam();
    std::string path = d.path;
    if (path == "example.mid") path = KORVEN_EXAMPLE_MIDI;
    if (!std::filesystem::is_regular_file(path)) GTEST_SKIP() << path << " is not installed";
    Settings settings = defaultSettings();
    ASSERT_TRUE(ReadPatchSet(settings, KORVEN_GM_PATCH_SET));
    settings.Quantize = 2; // 1/16 keeps long songs below 256 patterns
    keepPinnedOutput(settings);
    variant(d.variant).adjust(settings);
    expectOutcome(testName(d), outcomeOf(convertMidiFile(settings, path)), d.size, d.digest);
}

INSTANTIATE_TEST_SUITE_P(Real, RealModule, ::testing::ValuesIn(kRealDigests),
                         [](const ::testing::TestParamInfo<RealDigest>& p) { return testName(p.param); });
