// With ExactTempo=0 the modules are byte for byte what the converter wrote
// before the exact tempo existed: the digests below were taken from modules
// of these fixtures made by that converter. They cover the header and the
// patterns, everything the tempo rules write; the instruments that follow
// come from the instrument readers, which change on their own account.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "support/E2eSupport.h"
#include "support/ModuleCheck.h"

using namespace korven;
using namespace korven::test;

namespace {

// The module's header and patterns: the bytes before the first instrument.
std::vector<uint8_t> headerAndPatterns(const std::vector<uint8_t>& module) {
    // Reads a little-endian number from its highest byte down: bytes 14 01 (hex) give 0x0114, or
    // 276. A read past the end throws from at(), so a truncated module fails the test.
    auto le = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | module.at(at + size_t(i));
        return v;
    };
    // The header size at offset 60 counts from its own field, so 60 plus that size is where the
    // first pattern starts.
    size_t at = 60 + le(60, 4);
    const uint32_t patterns = le(70, 2);
    // Each pattern takes its header length plus the data size stored 7 bytes into that header: a
    // 9-byte header with 320 bytes of cells moves on by 329.
    for (uint32_t p = 0; p < patterns; ++p) at += le(at, 4) + le(at + 7, 2);
    return std::vector<uint8_t>(module.begin(), module.begin() + std::ptrdiff_t(at));
}

// One fixture with its settings and the expected result. The song is a function, so it is built
// when its test runs, not when the cases are registered.
struct DigestCase {
    const char* what;
    std::function<SongFixture()> song;
    std::function<void(Settings&)> adjust;
    size_t size;
    uint64_t digest;
};

void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.what; }

class ExactTempoOff : public ::testing::TestWithParam<DigestCase> {};

// 120, 150 and 75 quarter notes a minute. Ticks 768 and 1536 fall on a row at 1/64, 1/32 and 1/16:
// 768 is row 128, 64 or 32.
const std::vector<TempoChange> kChanging = {{0, 500000}, {768, 400000}, {1536, 800000}};
// Changes that fall between the rows of every grid (a 1/64 row is 6 ticks).
const std::vector<TempoChange> kBetweenRows = {{0, 500000}, {771, 410000}, {1543, 730000}};

} // namespace

TEST_P(ExactTempoOff, GivesTheModuleOfTheConverterBeforeExactTempo) {
    const DigestCase& d = GetParam();
    TempDir dir;
    const InstrumentFiles files = writeInstrumentFiles(dir);
    Settings settings = e2eSettings(files);
    settings.Modulation = 0;
    settings.ExactTempo = 0;
    settings.VelocityCurve = 0; // the volumes of that converter
    // Runs after the common settings, so a case can override any of them.
    d.adjust(settings);
    const std::string path = dir.file("song.mid");
    d.song().midi.save(path);
    const E2eConversion c = convertMidiFile(settings, path);
    ASSERT_NE(c.conversion, nullptr) << (c.messages.empty() ? "" : c.messages[0].text);
    ASSERT_FALSE(c.module.empty());
    const std::vector<uint8_t> tempoPart = headerAndPatterns(c.module);
    // The digest as text for the failure messages, in the form the cases below use; "0x", 16
    // digits and the closing zero take 19 of the 32 characters.
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%016" PRIx64, moduleDigest(tempoPart));
    // Checked apart from the digest, to tell a change of length from a change of content.
    EXPECT_EQ(tempoPart.size(), d.size) << "digest " << hex;
    EXPECT_EQ(moduleDigest(tempoPart), d.digest) << "digest " << hex << ", " << tempoPart.size() << " bytes";
    // The players get the whole module, including the instruments that the digest leaves out.
    expectPlayersAcceptAsStored(c.module);
}

// The number pair that ends each case is the size in bytes, then the digest, both of the header
// and patterns alone.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ExactTempoOff,
    ::testing::Values(DigestCase{"changing tempi at 1/64 with Pitch", [] { return makeSong(kChanging, 6); },
                                 [](Settings& s) { s.Quantize = 0; }, 5598, 0x4f2271e2bbb60f68ull},
                      DigestCase{"changing tempi at 1/16 without Pitch", [] { return makeSong(kChanging, 6); },
                                 [](Settings& s) {
                                     // A row is 24 ticks here, so the 2304 ticks of six bars fill
                                     // 96 rows, one and a half blocks of 64.
                                     s.Quantize = 2;
                                     s.Pitch = 0;
                                 },
                                 2429, 0xc8089ca918f0d594ull},
                      DigestCase{"changes between rows at 1/32", [] { return makeSong(kBetweenRows, 6); },
                                 [](Settings& s) {
                                     // At 12 ticks a row the changes at 771 and 1543 fall at rows
                                     // 64.25 and 128.58, so neither has a row of its own.
                                     s.Quantize = 1;
                                     s.Pitch = 0;
                                 },
                                 3985, 0xb3bcb58e6bc538e2ull},
                      DigestCase{"steady 140 at 1/64", [] { return makeSteadySong(428571, 40); },
                                 [](Settings& s) { s.Quantize = 0; }, 6820, 0x9d4c26a43db0b041ull},
                      DigestCase{"100 then 120 at 1/64, rounded down",
                                 [] {
                                     // 100 quarter notes a minute are 1600 rows a minute at 1/64:
                                     // BPM 200 at speed 3 is exact, while speed 2 would need
                                     // 133.33. The change to 120 at tick 1152 is row 192, the
                                     // start of the fourth block.
                                     return makeSong({{0, 600000}, {1152, 500000}}, 4);
                                 },
                                 [](Settings& s) {
                                     s.Quantize = 0;
                                     s.Pitch = 0;
                                     s.RoundDown = 1;
                                 },
                                 3822, 0x23e1705a69e62dc7ull},
                      DigestCase{"tempo events off, default tempo 140", [] { return makeSong(kChanging, 4); },
                                 [](Settings& s) {
                                     s.Quantize = 0;
                                     s.Pitch = 0;
                                     s.Tempo = 0;
                                     // 140 is 2240 rows a minute at 1/64, or BPM 186.67 at speed
                                     // 2, so this tempo has no whole BPM there.
                                     s.DefTempo = 140;
                                 },
                                 3818, 0xc9eed60812652ea0ull}),
    [](const ::testing::TestParamInfo<DigestCase>& p) { return "case" + std::to_string(p.index); });
