// Real patches nobody here wrote, through the module writer: every freepats
// patch copied as it is gives back the patch's own sample values, and every
// drum patch sounds in both independent players.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <tuple>
#include <vector>

#include <libopenmpt/libopenmpt.hpp>
#include <xmp.h>

#include "XmWriterTestSupport.h"
#include "platform/BinaryFile.h"
#include "support/ModuleCheck.h"
#include "support/RealPatches.h"

using namespace korven;
using namespace korven::test;

namespace {

namespace fs = std::filesystem;

const fs::path& kFreepats = kFreepatsDir;

std::vector<uint8_t> fileBytes(const fs::path& path) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(readWholeFile(path.string(), bytes)) << path;
    return bytes;
}

uint32_t le32At(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The values of every wave of a patch, straight from the file bytes.
std::vector<std::vector<int>> rawWaves(const std::vector<uint8_t>& file) {
    std::vector<std::vector<int>> waves;
    const int count = file[85] | file[86] << 8;
    size_t wave = 239;
    for (int i = 0; i < count; ++i) {
        const uint32_t size = le32At(file, wave + 8);
        const uint8_t modes = file[wave + 55];
        const bool sixteen = modes & 1;
        const bool isUnsigned = modes & 2;
        std::vector<int> values;
        const size_t data = wave + 96;
        for (size_t b = 0; b + (sixteen ? 1 : 0) < size; b += sixteen ? 2 : 1) {
            if (sixteen) {
                const int v = file[data + b] | file[data + b + 1] << 8;
                values.push_back(isUnsigned ? v - 32768 : int16_t(v));
            } else {
                values.push_back(isUnsigned ? file[data + b] - 128 : int8_t(file[data + b]));
            }
        }
        waves.push_back(std::move(values));
        wave += 96 + size;
    }
    return waves;
}

// A one-channel module whose first row plays MIDI note 60 on the patch.
struct PatchModule {
    explicit PatchModule(const fs::path& patch) : rig(1) {
        rig.addProgram(0, fileBytes(patch), "pat");
        PatternCell& cell = rig.patterns.cell(0, 0, 0);
        cell.note = 61;
        cell.instrument = 1;
    }
    bool build() { return rig.check() == 1 && rig.compile() == 1; }
    WriterRig rig;
};

// The loudest of the first `seconds` of libopenmpt's rendering, full scale 1.
double openmptPeak(const std::vector<uint8_t>& bytes, double seconds) {
    openmpt::module module(bytes);
    std::vector<float> buffer(4096);
    double peak = 0;
    for (size_t left = size_t(seconds * 44100); left > 0;) {
        const size_t n = module.read(44100, std::min(left, buffer.size()), buffer.data());
        if (n == 0) break;
        for (size_t i = 0; i < n; ++i) peak = std::max(peak, double(std::fabs(buffer[i])));
        left -= n;
    }
    return peak;
}

// The same through libxmp, full scale 1.
double xmpPeak(const std::vector<uint8_t>& bytes, double seconds) {
    xmp_context ctx = xmp_create_context();
    double peak = 0;
    if (xmp_load_module_from_memory(ctx, bytes.data(), long(bytes.size())) == 0) {
        if (xmp_start_player(ctx, 44100, XMP_FORMAT_MONO) == 0) {
            std::vector<int16_t> buffer(4096);
            for (size_t left = size_t(seconds * 44100); left > 0;) {
                const size_t n = std::min(left, buffer.size());
                if (xmp_play_buffer(ctx, buffer.data(), int(n * sizeof(int16_t)), 0) != 0) break;
                for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(buffer[i] / 32768.0));
                left -= n;
            }
            xmp_end_player(ctx);
        }
        xmp_release_module(ctx);
    }
    xmp_free_context(ctx);
    return peak;
}

} // namespace

// Copied without resampling or 8-bit conversion, each wave's module data
// rebuild the patch's values sample for sample, also where one value jumps
// from one end of the range to the other.
TEST(FreepatsModules, APlainCopyOfEveryPatchKeepsItsValues) {
    if (!fs::is_directory(kFreepats)) GTEST_SKIP() << kFreepats << " is absent (Debian package freepats)";
    const std::vector<fs::path> patches = patchFilesUnder(kFreepats);
    ASSERT_FALSE(patches.empty());
    size_t values = 0;
    for (const fs::path& patch : patches) {
        PatchModule module(patch);
        ASSERT_TRUE(module.build()) << patch;
        const XmModuleData m = module.rig.parsed();
        ASSERT_TRUE(m.ok) << patch << ": " << m.error;
        const std::vector<std::vector<int>> raw = rawWaves(fileBytes(patch));
        const size_t written = std::min<size_t>(raw.size(), 16);
        ASSERT_EQ(m.instruments[0].samples.size(), written) << patch;
        for (size_t w = 0; w < written; ++w) {
            EXPECT_EQ(m.instruments[0].samples[w].values(), raw[w]) << patch << " wave " << w;
            values += raw[w].size();
        }
    }
    RecordProperty("values", int(values));
}

// A GUS drum has no sustain and plays its sample out; both players must
// sound it (libxmp once rendered all of them silent).
TEST(FreepatsModules, EveryDrumPatchSoundsInBothPlayers) {
    const fs::path drums = kFreepats / "Drum_000";
    if (!fs::is_directory(drums)) GTEST_SKIP() << drums << " is absent (Debian package freepats)";
    const std::vector<fs::path> patches = patchFilesUnder(drums);
    ASSERT_FALSE(patches.empty());
    for (const fs::path& patch : patches) {
        PatchModule module(patch);
        ASSERT_TRUE(module.build()) << patch;
        const std::vector<uint8_t> bytes = module.rig.bytes();
        expectPlayersAccept(bytes, {1, 1, 1, 1, 1});
        EXPECT_GT(openmptPeak(bytes, 1.0), 0.01) << patch << " is silent in libopenmpt";
        EXPECT_GT(xmpPeak(bytes, 1.0), 0.01) << patch << " is silent in libxmp";
    }
}

// A patch's vibrato is timed in seconds, an XM instrument's in ticks: the
// writer has it converted at the module's first tempo.
TEST(XmWriterPat, VibratoIsTimedForTheModulesTempo) {
    PatWave wave = patWave16({0, 100, 0});
    wave.vibratoRate = 200; // 5.26 Hz
    wave.vibratoSweep = 30; // 0.79 s
    for (const auto& [bpm, rate, sweep] : {std::tuple{125, 27, 39}, std::tuple{160, 21, 51}}) {
        WriterRig rig(1);
        rig.header.defaultBpm = uint16_t(bpm);
        rig.addProgram(0, makePat({wave}, "vibrato"), "pat");
        ASSERT_EQ(rig.check(), 1);
        ASSERT_EQ(rig.compile(), 1);
        const std::vector<uint8_t> bytes = rig.bytes();
        const std::string name = "vibrato";
        const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
        ASSERT_NE(at, bytes.end());
        const size_t header = size_t(at - bytes.begin()) - 4; // the instrument header's size field
        EXPECT_EQ(bytes[header + 236], sweep) << bpm << " BPM";
        EXPECT_EQ(bytes[header + 238], rate) << bpm << " BPM";
    }
}
