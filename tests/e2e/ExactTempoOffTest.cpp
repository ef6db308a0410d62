// With ExactTempo=0 the modules are byte for byte what the converter wrote
// before the exact tempo existed: the digests below were taken from modules
// of these fixtures made by that converter.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "E2eSupport.h"
#include "ModuleCheck.h"

using namespace korven;
using namespace korven::test;

namespace {

uint64_t fnv1a64(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

struct DigestCase {
    const char* what;
    std::function<SongFixture()> song;
    std::function<void(Settings&)> adjust;
    size_t size;
    uint64_t digest;
};

void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.what; }

class ExactTempoOff : public ::testing::TestWithParam<DigestCase> {};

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
    d.adjust(settings);
    const std::string path = dir.file("song.mid");
    d.song().midi.save(path);
    const E2eConversion c = convertMidiFile(settings, path);
    ASSERT_NE(c.conversion, nullptr) << (c.messages.empty() ? "" : c.messages[0].text);
    ASSERT_FALSE(c.module.empty());
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%016" PRIx64, fnv1a64(c.module));
    EXPECT_EQ(c.module.size(), d.size) << "digest " << hex;
    EXPECT_EQ(fnv1a64(c.module), d.digest) << "digest " << hex << ", " << c.module.size() << " bytes";
    expectPlayersAcceptAsStored(c.module);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ExactTempoOff,
    ::testing::Values(
        DigestCase{"changing tempi at 1/64 with Pitch", [] { return makeSong(kChanging, 6); },
                   [](Settings& s) { s.Quantize = 0; }, 39233, 0xfe15b238cb7c3d98ull},
        DigestCase{"changing tempi at 1/16 without Pitch", [] { return makeSong(kChanging, 6); },
                   [](Settings& s) {
                       s.Quantize = 2;
                       s.Pitch = 0;
                   },
                   36064, 0xae81ddcfdd5b0d44ull},
        DigestCase{"changes between rows at 1/32", [] { return makeSong(kBetweenRows, 6); },
                   [](Settings& s) {
                       s.Quantize = 1;
                       s.Pitch = 0;
                   },
                   37620, 0x047bbf9b3021f06eull},
        DigestCase{"steady 140 at 1/64", [] { return makeSteadySong(428571, 40); },
                   [](Settings& s) { s.Quantize = 0; }, 21426, 0x01aaa1f700604090ull},
        DigestCase{"100 then 120 at 1/64, rounded down", [] { return makeSong({{0, 600000}, {1152, 500000}}, 4); },
                   [](Settings& s) {
                       s.Quantize = 0;
                       s.Pitch = 0;
                       s.RoundDown = 1;
                   },
                   37457, 0xa2267a4d3b63a979ull},
        DigestCase{"tempo events off, default tempo 140", [] { return makeSong(kChanging, 4); },
                   [](Settings& s) {
                       s.Quantize = 0;
                       s.Pitch = 0;
                       s.Tempo = 0;
                       s.DefTempo = 140;
                   },
                   37453, 0xb7ff76b9318d2a00ull}),
    [](const ::testing::TestParamInfo<DigestCase>& p) { return "case" + std::to_string(p.index); });
