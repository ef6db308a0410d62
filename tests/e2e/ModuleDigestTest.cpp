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
    // Key of the variant: the rows of both digest tables name it, and it becomes the tail of each
    // test name. It may hold only letters, digits and underscores, because the fixture tests pass
    // it to GoogleTest unaltered.
    const char* name;
    // Edits settings that are already complete and sets just the fields it is about; what it
    // leaves alone keeps the value of the test's base settings.
    std::function<void(Settings&)> adjust;
};

// The settings that later rounds added, off: the stored modules are today's output.
void keepPinnedOutput(Settings& s) {
    // Both tests call this after loading their base settings and before the variant, so a variant
    // can switch a field back on. A new setting whose default alters the output needs its off
    // value here as well, or the rows of "defaults" and of the other variants that don't set it
    // stop matching.
    s.VelocityCurve = 0;
    s.PruneSamples = 0;
    s.FitRange = 0;
    s.LongPatterns = 0;
    s.LimitBends = 0;
}

// Most variants change several settings at once, so the set of failing rows narrows down a cause.
// If "gmcurve_pruned" and "every_new_default" differ while "defaults" and "fit_long_limit" still
// match, the change lies with VelocityCurve or PruneSamples.
const std::vector<Variant>& variants() {
    // Built on the first call and kept until the program ends, so the references that variant()
    // hands out stay valid.
    static const std::vector<Variant> all = {
        {"defaults", [](Settings&) {}},
        {"q32_nopitch_rounddown",
         [](Settings& s) {
             // Replaces the 2 (1/16) that the real-file test sets before it applies the variant.
             s.Quantize = 1;
             s.Pitch = 0;
             s.RoundDown = 1;
         }},
        {"q16_every_optimisation",
         [](Settings& s) {
             // The real-file test has already set this value; the line is there for the fixtures,
             // whose settings come from e2eSettings().
             s.Quantize = 2;
             // A plain assignment, so exactly these four flags are on, whatever the base settings
             // had. Together with the values below they take the song "changing" from 39433 bytes
             // under "defaults" to 14156.
             s.Optimization = OptRemoveDuplicatePatterns | OptRemoveUnusedDrumSamples | OptConvert16To8 | OptResample;
             s.Resample = 50;
             s.VolumeBoost = 25;
         }},
        {"exacttempo_off_8ch_notempo",
         [](Settings& s) {
             // The result can be smaller or larger than under "defaults": music000.mid goes from
             // 180923 bytes to 54054, but bwv772.mid from 8187 to 10670.
             s.ExactTempo = 0;
             s.Channels = 8;
             // With these tempo settings the tempo map of the MIDI file leaves no trace in the
             // module: "changing" and "between_rows" differ only in their tempo changes, and their
             // rows for this variant hold the same size and digest.
             s.Tempo = 0;
             s.DefTempo = 140;
             s.Modulation = 0;
             s.Pan = 0;
         }},
        // The defaults since the General MIDI volume curve and sample pruning.
        {"gmcurve_pruned",
         [](Settings& s) {
             // In the fixtures this changes bytes but not the length: "changing" keeps its 39433
             // bytes and gets another digest.
             s.VelocityCurve = 1;
             s.PruneSamples = 1;
         }},
        // The notes range, long patterns and limited bends on.
        {"fit_long_limit",
         [](Settings& s) {
             // The fixture songs give the same module with these three on as with them off. In the
             // real files only music000.mid and music002.mid show a difference, 180923 to 182444
             // bytes and 185941 to 186046.
             s.FitRange = 1;
             s.LongPatterns = 1;
             s.LimitBends = 1;
         }},
        // Every setting of the later rounds at its default: what a conversion
        // writes today.
        {"every_new_default",
         [](Settings& s) {
             // The same five fields that keepPinnedOutput() clears, so the two lists have to grow
             // together. The values are written out instead of being left to the defaults, so a
             // later change of a default doesn't move these rows.
             s.VelocityCurve = 1;
             s.PruneSamples = 1;
             s.FitRange = 1;
             s.LongPatterns = 1;
             s.LimitBends = 1;
         }},
    };
    return all;
}

// Finds a variant by the text of its name. The tests call it in their bodies, where GoogleTest by
// default catches the exception, so a misspelt name in a table fails that row's test and the
// others still run.
const Variant& variant(const std::string& name) {
    for (const Variant& v : variants())
        if (name == v.name) return v;
    throw std::invalid_argument("no variant " + name);
}

// The module of a conversion, or nothing when it was refused.
struct Outcome {
    // Zero in both fields stands for "no module". No stored row has size 0, so a refused
    // conversion can't match one.
    size_t size = 0;
    // Needed beside the size, because many changes keep the length: music001.mid has 169970 bytes
    // under both "defaults" and "gmcurve_pruned", and only the digest tells them apart.
    uint64_t digest = 0;
};

Outcome outcomeOf(const E2eConversion& c) {
    // Returns before hashing, so a refusal is reported as 0 bytes and digest 0 instead of the
    // digest of empty data.
    if (c.module.empty()) return {};
    return {c.module.size(), moduleDigest(c.module)};
}

// Shared by both tests. The label names the row to update, and the expectation isn't fatal.
void expectOutcome(const std::string& what, const Outcome& got, size_t size, uint64_t digest) {
    // The text takes 22 characters: "0x", 16 digits, "ull" and the closing zero.
    char hex[32];
    // Prints the digest the way the tables write it, padded with zeros to 16 digits, so it can be
    // copied into the row as it is.
    std::snprintf(hex, sizeof hex, "0x%016" PRIx64 "ull", got.digest);
    // Size and digest are checked in one expectation so that a single message carries both new
    // values. A refused "changing/defaults" would read "now 0 bytes, digest 0x0000000000000000ull
    // (stored 39433)".
    EXPECT_TRUE(got.size == size && got.digest == digest)
        << what << ": now " << got.size << " bytes, digest " << hex << " (stored " << size << ")";
}

// --- The e2e fixtures ---------------------------------------------------------------

const std::vector<TempoChange> kChanging = {{0, 500000}, {768, 400000}, {1536, 800000}};
const std::vector<TempoChange> kBetweenRows = {{0, 500000}, {771, 410000}, {1543, 730000}};

struct Song {
    const char* name;
    // A function rather than a finished song, so a test builds only the one its row asks for.
    std::function<SongFixture()> make;
};

// The names are the keys that the fixture rows use. For the steady songs they give the tempo in
// beats per minute, which is 60000000 divided by the microseconds: 428571 gives 140.
const std::vector<Song>& songs() {
    static const std::vector<Song> all = {
        {"changing", [] { return makeSong(kChanging, 6); }},
        {"between_rows", [] { return makeSong(kBetweenRows, 6); }},
        {"steady140", [] { return makeSteadySong(428571, 40); }},
        {"100_then_120",
         [] {
             // 600000 microseconds per quarter note are 100 beats per minute, and 500000 from tick
             // 1152 on are 120.
             return makeSong({{0, 600000}, {1152, 500000}}, 4);
         }},
    };
    return all;
}

struct FixtureDigest {
    // Must equal a name in songs(), as the next field must equal one in variants(); both are
    // looked up only when the test runs.
    const char* song;
    const char* variant;
    size_t size;
    uint64_t digest;
};

// GoogleTest finds this overload through the namespace of the type, so it has to stay beside the
// struct. Without it a failure would show the raw bytes of the row, pointers included.
void PrintTo(const FixtureDigest& d, std::ostream* os) { *os << d.song << '/' << d.variant; }

// Holds each of the 4 songs under each of the 7 variants, 28 rows. The order is free, but a pair
// may appear only once, since it forms the test name. A new song or variant is tested only once it
// has rows here.
const std::vector<FixtureDigest> kFixtureDigests = {
    {"changing", "defaults", 39433, 0xe108877e1742baf3ull},
    {"changing", "fit_long_limit", 39433, 0xe108877e1742baf3ull},
    {"changing", "every_new_default", 39433, 0x975d0a5dd2ba3953ull},
    {"changing", "q32_nopitch_rounddown", 36966, 0xf148370106da8921ull},
    {"changing", "q16_every_optimisation", 14156, 0xe8e3962b6e16fb7aull},
    {"changing", "exacttempo_off_8ch_notempo", 37552, 0x4d6884c4e445a410ull},
    {"between_rows", "defaults", 39436, 0x6d27892880914816ull},
    {"between_rows", "fit_long_limit", 39436, 0x6d27892880914816ull},
    {"between_rows", "every_new_default", 39436, 0x515850f65016f57cull},
    {"between_rows", "q32_nopitch_rounddown", 36978, 0x189cf235328df77full},
    {"between_rows", "q16_every_optimisation", 14164, 0xdf3801d11267e18aull},
    {"between_rows", "exacttempo_off_8ch_notempo", 37552, 0x4d6884c4e445a410ull},
    {"steady140", "defaults", 26148, 0x24f8da2dea02c795ull},
    {"steady140", "fit_long_limit", 26148, 0x24f8da2dea02c795ull},
    {"steady140", "every_new_default", 26148, 0x40511ec1c42b6811ull},
    {"steady140", "q32_nopitch_rounddown", 20256, 0x89e9dd225b2147d5ull},
    {"steady140", "q16_every_optimisation", 7156, 0x3feb1af9ab7e295full},
    {"steady140", "exacttempo_off_8ch_notempo", 36584, 0xb79bb5a18ab0d4cdull},
    {"100_then_120", "defaults", 37659, 0x83516582953974deull},
    {"100_then_120", "fit_long_limit", 37659, 0x83516582953974deull},
    {"100_then_120", "every_new_default", 37659, 0x798d8663106bd06cull},
    {"100_then_120", "q32_nopitch_rounddown", 36018, 0x3cf786f709918208ull},
    {"100_then_120", "q16_every_optimisation", 13981, 0x49597da7563847dcull},
    {"changing", "gmcurve_pruned", 39433, 0x975d0a5dd2ba3953ull},
    {"between_rows", "gmcurve_pruned", 39436, 0x515850f65016f57cull},
    {"steady140", "gmcurve_pruned", 26148, 0x40511ec1c42b6811ull},
    {"100_then_120", "exacttempo_off_8ch_notempo", 36359, 0xef8f98b407d008edull},
    {"100_then_120", "gmcurve_pruned", 37659, 0x798d8663106bd06cull},
};

class FixtureModule : public ::testing::TestWithParam<FixtureDigest> {};

} // namespace

TEST_P(FixtureModule, IsByteForByteTheStoredModule) {
    const FixtureDigest& d = GetParam();
    // Declared first and so destroyed last: the instrument files and the song are written into it
    // and are read by the conversion at the end.
    TempDir dir;
    const InstrumentFiles files = writeInstrumentFiles(dir);
    Settings settings = e2eSettings(files);
    // Has to stand between the base settings and the variant: after the variant it would clear
    // what "gmcurve_pruned", "fit_long_limit" and "every_new_default" switch on.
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
                             // Gives names such as "100_then_120_defaults". GoogleTest accepts
                             // only letters, digits and underscores here and stops the whole
                             // program on a duplicate.
                             return std::string(p.param.song) + "_" + p.param.variant;
                         });

// --- Real MIDI files with the bundled patch set -------------------------------------

namespace {

struct RealDigest {
    // An absolute path, or the bare word "example.mid", which the test replaces with the location
    // set by the build so that the table holds no build path.
    const char* path;
    const char* variant;
    size_t size;
    uint64_t digest;
};

void PrintTo(const RealDigest& d, std::ostream* os) { *os << d.path << '/' << d.variant; }

// Holds 14 files under each of the 7 variants, 98 rows. Rows whose file isn't installed are
// skipped, so after an intended change of the output, new values can be collected only where all
// the files are present.
const std::vector<RealDigest> kRealDigests = {
    {"/usr/share/planetblupi/music/music000.mid", "defaults", 180923, 0xfabd040e957d405bull},
    {"/usr/share/planetblupi/music/music000.mid", "fit_long_limit", 182444, 0x75de1c34c9b549d5ull},
    {"/usr/share/planetblupi/music/music000.mid", "every_new_default", 182444, 0xa802b0c6bcc8799eull},
    {"/usr/share/planetblupi/music/music000.mid", "q32_nopitch_rounddown", 197050, 0x0cce0bd06f800a1aull},
    {"/usr/share/planetblupi/music/music000.mid", "q16_every_optimisation", 166013, 0x505a00b4361e05b5ull},
    {"/usr/share/planetblupi/music/music000.mid", "exacttempo_off_8ch_notempo", 54054, 0xc4c4c4d93da0321cull},
    {"/usr/share/planetblupi/music/music001.mid", "defaults", 169970, 0x9f8e8badc34c6d2cull},
    {"/usr/share/planetblupi/music/music001.mid", "fit_long_limit", 169970, 0x9f8e8badc34c6d2cull},
    {"/usr/share/planetblupi/music/music001.mid", "every_new_default", 169970, 0x51e723be2c716db8ull},
    {"/usr/share/planetblupi/music/music001.mid", "q32_nopitch_rounddown", 188471, 0xdf62905623b013deull},
    {"/usr/share/planetblupi/music/music001.mid", "q16_every_optimisation", 155221, 0x7b54b977d2043d22ull},
    {"/usr/share/planetblupi/music/music001.mid", "exacttempo_off_8ch_notempo", 62704, 0x1ee6e8b3519779d3ull},
    {"/usr/share/planetblupi/music/music002.mid", "defaults", 185941, 0x0e589843b9752bb4ull},
    {"/usr/share/planetblupi/music/music002.mid", "fit_long_limit", 186046, 0x58efeaaa5f882be0ull},
    {"/usr/share/planetblupi/music/music002.mid", "every_new_default", 186046, 0x854f34c3090af4e1ull},
    {"/usr/share/planetblupi/music/music002.mid", "q32_nopitch_rounddown", 178232, 0x77510d0a8cd48643ull},
    {"/usr/share/planetblupi/music/music002.mid", "q16_every_optimisation", 172088, 0xe6fc84cdc50f1887ull},
    {"/usr/share/planetblupi/music/music002.mid", "exacttempo_off_8ch_notempo", 62323, 0x0e142adc37281890ull},
    {"/usr/share/planetblupi/music/music003.mid", "defaults", 148843, 0xcad956b53f46e883ull},
    {"/usr/share/planetblupi/music/music003.mid", "fit_long_limit", 148843, 0xcad956b53f46e883ull},
    {"/usr/share/planetblupi/music/music003.mid", "every_new_default", 148843, 0x5802c7f28e172982ull},
    {"/usr/share/planetblupi/music/music003.mid", "q32_nopitch_rounddown", 149863, 0x82fead685f8bb38bull},
    {"/usr/share/planetblupi/music/music003.mid", "q16_every_optimisation", 132397, 0x86c2231242ad14f1ull},
    {"/usr/share/planetblupi/music/music003.mid", "exacttempo_off_8ch_notempo", 57540, 0x8c7d6e8352c4b269ull},
    {"/usr/share/planetblupi/music/music004.mid", "defaults", 148650, 0xcc733352c5d028a1ull},
    {"/usr/share/planetblupi/music/music004.mid", "fit_long_limit", 148650, 0xcc733352c5d028a1ull},
    {"/usr/share/planetblupi/music/music004.mid", "every_new_default", 148650, 0xa634707c3fb1b9e0ull},
    {"/usr/share/planetblupi/music/music004.mid", "q32_nopitch_rounddown", 186996, 0xf8da26cc7ee53985ull},
    {"/usr/share/planetblupi/music/music004.mid", "q16_every_optimisation", 126567, 0xe845265ecf7b6acaull},
    {"/usr/share/planetblupi/music/music004.mid", "exacttempo_off_8ch_notempo", 122709, 0x2f0e95e512f75205ull},
    {"/usr/share/planetblupi/music/music005.mid", "defaults", 262090, 0xa9fef6e8379d171cull},
    {"/usr/share/planetblupi/music/music005.mid", "fit_long_limit", 262090, 0xa9fef6e8379d171cull},
    {"/usr/share/planetblupi/music/music005.mid", "every_new_default", 262090, 0xe372c0af60e081abull},
    {"/usr/share/planetblupi/music/music005.mid", "q32_nopitch_rounddown", 341621, 0xd44458e469fcc53aull},
    {"/usr/share/planetblupi/music/music005.mid", "q16_every_optimisation", 229968, 0xb1ed218d19d42e7aull},
    {"/usr/share/planetblupi/music/music005.mid", "exacttempo_off_8ch_notempo", 181258, 0xd6eedb838cad5cf4ull},
    {"/usr/share/planetblupi/music/music006.mid", "defaults", 158847, 0x48cf3fd280305343ull},
    {"/usr/share/planetblupi/music/music006.mid", "fit_long_limit", 158847, 0x48cf3fd280305343ull},
    {"/usr/share/planetblupi/music/music006.mid", "every_new_default", 158847, 0xb6ed643a5a6c65d1ull},
    {"/usr/share/planetblupi/music/music006.mid", "q32_nopitch_rounddown", 202726, 0xc04a312cbff593c0ull},
    {"/usr/share/planetblupi/music/music006.mid", "q16_every_optimisation", 138989, 0xa2298b52581731bcull},
    {"/usr/share/planetblupi/music/music006.mid", "exacttempo_off_8ch_notempo", 117080, 0x2f4e994e7f442862ull},
    {"/usr/share/planetblupi/music/music007.mid", "defaults", 262128, 0x30b1df07ab05dcf8ull},
    {"/usr/share/planetblupi/music/music007.mid", "fit_long_limit", 262128, 0x30b1df07ab05dcf8ull},
    {"/usr/share/planetblupi/music/music007.mid", "every_new_default", 262128, 0x031ceb8091a79760ull},
    {"/usr/share/planetblupi/music/music007.mid", "q32_nopitch_rounddown", 374287, 0x188ae5f435a1740dull},
    {"/usr/share/planetblupi/music/music007.mid", "q16_every_optimisation", 226372, 0x9ce09f3790ea3025ull},
    {"/usr/share/planetblupi/music/music007.mid", "exacttempo_off_8ch_notempo", 167074, 0x52844c97fb85c254ull},
    {"/usr/share/planetblupi/music/music008.mid", "defaults", 164022, 0x329c25979c71363dull},
    {"/usr/share/planetblupi/music/music008.mid", "fit_long_limit", 164022, 0x329c25979c71363dull},
    {"/usr/share/planetblupi/music/music008.mid", "every_new_default", 164022, 0x21c0fb9b5876bda3ull},
    {"/usr/share/planetblupi/music/music008.mid", "q32_nopitch_rounddown", 209121, 0xb41c80d3401643c2ull},
    {"/usr/share/planetblupi/music/music008.mid", "q16_every_optimisation", 142637, 0x4a3d5261223b1143ull},
    {"/usr/share/planetblupi/music/music008.mid", "exacttempo_off_8ch_notempo", 137624, 0xf116c46353e1d083ull},
    {"/usr/share/planetblupi/music/music009.mid", "defaults", 258691, 0xac4617fec7852b88ull},
    {"/usr/share/planetblupi/music/music009.mid", "fit_long_limit", 258691, 0xac4617fec7852b88ull},
    {"/usr/share/planetblupi/music/music009.mid", "every_new_default", 258691, 0x244fb8fd1baccb70ull},
    {"/usr/share/planetblupi/music/music009.mid", "q32_nopitch_rounddown", 330769, 0x38a908cf90bb77e3ull},
    {"/usr/share/planetblupi/music/music009.mid", "q16_every_optimisation", 230304, 0x8bd3e64e343ab6d4ull},
    {"/usr/share/planetblupi/music/music009.mid", "exacttempo_off_8ch_notempo", 148292, 0xe98dae04d68ce918ull},
    {"/usr/share/doc/chuck-data/examples/midi/bwv772.mid", "defaults", 8187, 0xa4c42f4cbc4a9204ull},
    {"/usr/share/doc/chuck-data/examples/midi/bwv772.mid", "fit_long_limit", 8187, 0xa4c42f4cbc4a9204ull},
    {"/usr/share/doc/chuck-data/examples/midi/bwv772.mid", "every_new_default", 8187, 0x3afe4152eac26c7aull},
    {"/usr/share/planetblupi/music/music000.mid", "gmcurve_pruned", 180923, 0x387884210cdc435eull},
    {"/usr/share/planetblupi/music/music001.mid", "gmcurve_pruned", 169970, 0x51e723be2c716db8ull},
    {"/usr/share/planetblupi/music/music002.mid", "gmcurve_pruned", 185941, 0x332327910c6840fbull},
    {"/usr/share/planetblupi/music/music003.mid", "gmcurve_pruned", 148843, 0x5802c7f28e172982ull},
    {"/usr/share/planetblupi/music/music004.mid", "gmcurve_pruned", 148650, 0xa634707c3fb1b9e0ull},
    {"/usr/share/planetblupi/music/music005.mid", "gmcurve_pruned", 262090, 0xe372c0af60e081abull},
    {"/usr/share/planetblupi/music/music006.mid", "gmcurve_pruned", 158847, 0xb6ed643a5a6c65d1ull},
    {"/usr/share/planetblupi/music/music007.mid", "gmcurve_pruned", 262128, 0x031ceb8091a79760ull},
    {"/usr/share/planetblupi/music/music008.mid", "gmcurve_pruned", 164022, 0x21c0fb9b5876bda3ull},
    {"/usr/share/planetblupi/music/music009.mid", "gmcurve_pruned", 258691, 0x244fb8fd1baccb70ull},
    {"/usr/share/doc/chuck-data/examples/midi/bwv772.mid", "q32_nopitch_rounddown", 10487, 0x3dee23d59a32eb7eull},
    {"/usr/share/doc/chuck-data/examples/midi/bwv772.mid", "q16_every_optimisation", 7291, 0x7e66d5d379d92053ull},
    {"/usr/share/doc/chuck-data/examples/midi/bwv772.mid", "exacttempo_off_8ch_notempo", 10670, 0x21bd8321c317ee5eull},
    {"/usr/share/doc/mma/examples/midi-inc/rec1.mid", "defaults", 5716, 0xd5517147a7012375ull},
    {"/usr/share/doc/mma/examples/midi-inc/rec1.mid", "fit_long_limit", 5716, 0xd5517147a7012375ull},
    {"/usr/share/doc/mma/examples/midi-inc/rec1.mid", "every_new_default", 5716, 0x87d0c1d83fd2635full},
    {"/usr/share/doc/chuck-data/examples/midi/bwv772.mid", "gmcurve_pruned", 8187, 0x3afe4152eac26c7aull},
    {"/usr/share/doc/mma/examples/midi-inc/rec1.mid", "q32_nopitch_rounddown", 6792, 0x50a77cc28bc613a4ull},
    {"/usr/share/doc/mma/examples/midi-inc/rec1.mid", "q16_every_optimisation", 3924, 0x083341f7a67d0ddaull},
    {"/usr/share/doc/mma/examples/midi-inc/rec1.mid", "exacttempo_off_8ch_notempo", 6659, 0x29e66eee8bd443f0ull},
    {"/usr/share/doc/mma/examples/midi-inc/rec2.mid", "defaults", 5080, 0xc6558eb57295b715ull},
    {"/usr/share/doc/mma/examples/midi-inc/rec2.mid", "fit_long_limit", 5080, 0xc6558eb57295b715ull},
    {"/usr/share/doc/mma/examples/midi-inc/rec2.mid", "every_new_default", 5080, 0x4395339fdc513a76ull},
    {"/usr/share/doc/mma/examples/midi-inc/rec2.mid", "q32_nopitch_rounddown", 5923, 0x10c5d18237bb2c49ull},
    {"/usr/share/doc/mma/examples/midi-inc/rec2.mid", "q16_every_optimisation", 3288, 0x1784ce8982d36ae2ull},
    {"/usr/share/doc/mma/examples/midi-inc/rec2.mid", "exacttempo_off_8ch_notempo", 6519, 0x3f16efb27074ee92ull},
    {"example.mid", "defaults", 94153, 0xb55506f82c6e1676ull},
    {"example.mid", "fit_long_limit", 94153, 0xb55506f82c6e1676ull},
    {"example.mid", "every_new_default", 94147, 0x2d3872a5366c2955ull},
    {"example.mid", "q32_nopitch_rounddown", 96859, 0xcb2698e0ee078592ull},
    {"example.mid", "q16_every_optimisation", 51201, 0xc7d18179590298bcull},
    {"/usr/share/doc/mma/examples/midi-inc/rec1.mid", "gmcurve_pruned", 5716, 0x87d0c1d83fd2635full},
    {"/usr/share/doc/mma/examples/midi-inc/rec2.mid", "gmcurve_pruned", 5080, 0x4395339fdc513a76ull},
    {"example.mid", "exacttempo_off_8ch_notempo", 75909, 0x19213dcf71f8af6full},
    {"example.mid", "gmcurve_pruned", 94147, 0x2d3872a5366c2955ull},
};

class RealModule : public ::testing::TestWithParam<RealDigest> {};

// Makes the test name and the label in failures from the file name without directory and
// extension: music000.mid under "defaults" becomes "music000_defaults". Two files of the same name
// in different directories would collide under one variant.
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
    // Comes before the patch set is read, so a machine without the file reports a skip, not a
    // failure.
    if (!std::filesystem::is_regular_file(path)) GTEST_SKIP() << path << " is not installed";
    Settings settings = defaultSettings();
    // Must precede the assignments below, because it writes into the same settings and could
    // otherwise undo them.
    ASSERT_TRUE(ReadPatchSet(settings, KORVEN_GM_PATCH_SET));
    settings.Quantize = 2; // 1/16 keeps long songs below 256 patterns
    keepPinnedOutput(settings);
    // Applied last so that it wins over everything above: "q32_nopitch_rounddown" puts Quantize
    // back to 1.
    variant(d.variant).adjust(settings);
    expectOutcome(testName(d), outcomeOf(convertMidiFile(settings, path)), d.size, d.digest);
}

// Uses the same naming function as the failure label, so a reported row can be run alone with a
// test filter on that name.
INSTANTIATE_TEST_SUITE_P(Real, RealModule, ::testing::ValuesIn(kRealDigests),
                         [](const ::testing::TestParamInfo<RealDigest>& p) { return testName(p.param); });
