// What hostile SoundFonts and TiMidity++ configurations may cost: zones
// paired as a cross product, a sparse SoundFont of 1 GB, samples outside
// the sample data, FIFOs and devices named as inputs. The imports run in a
// child under a 512 MB address-space bound.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "SoundFontTestHelpers.h"
#include "fixtures/TempDir.h"
#include "sets/SoundFontImport.h"
#include "sets/SoundFontRegions.h"
#include "sets/TimidityConfig.h"
#include "sets/TimidityImport.h"
#include "support/ChildProcess.h"

namespace fs = std::filesystem;

namespace korven::test {
namespace {

constexpr rlim_t kMemoryBound = rlim_t(512) << 20;

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void putLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// One preset of `presetZones` zones over one instrument of
// `instrumentZones` zones, every range the whole keyboard: pairing them all
// would make presetZones * instrumentZones regions.
Sf2Fixture crossProductFont(int presetZones, int instrumentZones) {
    Sf2Fixture f = oneSineFont();
    f.instruments[0].zones.assign(size_t(instrumentZones), f.instruments[0].zones[0]);
    f.presets[0].zones.assign(size_t(presetZones), f.presets[0].zones[0]);
    return f;
}

int importInChild(const std::string& sf2, const std::string& out, SoundFontImportResult* shown = nullptr) {
    return runInChildWithMemoryLimit(kMemoryBound, [&] {
        try {
            auto settings = std::make_unique<Settings>(defaultSettings());
            SoundFontImportResult result;
            std::string error;
            const bool ok = ImportSoundFont(sf2, out, {}, *settings, result, error);
            if (shown) *shown = result; // only seen by the child; the exit code carries the outcome
            return ok ? 0 : 3;
        } catch (const std::bad_alloc&) { return 4; }
    });
}

TEST(SoundFontBounds, ZonesArePairedOnlyWhereTheirRangesMeetAndUpToABound) {
    // Zones of two key ranges: a preset zone over keys 0-59 meets only the
    // instrument zones there.
    Sf2Fixture split = oneSineFont();
    split.instruments[0].zones = {{{{GenKeyRange, sf2Range(0, 59)}, {GenSampleModes, 1}}, 0},
                                  {{{GenKeyRange, sf2Range(60, 127)}, {GenSampleModes, 1}}, 0},
                                  {{{GenKeyRange, sf2Range(30, 70)}, {GenVelRange, sf2Range(100, 127)}}, 0}};
    split.presets[0].zones = {{{{GenKeyRange, sf2Range(10, 20)}}, 0}, {{{GenVelRange, sf2Range(0, 50)}}, 0}};
    const SoundFont font = parsed(split);
    bool cut = true;
    const std::vector<Sf2Region> regions = presetRegions(font, font.presets[0], &cut);
    EXPECT_FALSE(cut);
    // First preset zone: instrument zone 0 only; second: zones 0 and 1 (zone 2's velocities do not meet).
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions[0].keyLow, 10);
    EXPECT_EQ(regions[0].keyHigh, 20);
    EXPECT_EQ(regions[2].keyLow, 60);
    EXPECT_EQ(regions[2].velHigh, 50);

    const SoundFont big = parsed(crossProductFont(3000, 3000));
    const std::vector<Sf2Region> bounded = presetRegions(big, big.presets[0], &cut);
    EXPECT_TRUE(cut);
    EXPECT_EQ(bounded.size(), kMaxPresetRegions);
}

TEST(SoundFontBounds, ACrossProductSoundFontImportsWithinTheMemoryBound) {
    TempDir dir;
    const std::vector<uint8_t> bytes = crossProductFont(10000, 10000).bytes();
    EXPECT_GT(bytes.size(), 200000u);
    writeFile(dir.file("cross.sf2"), bytes);
    EXPECT_EQ(importInChild(dir.file("cross.sf2"), dir.file("out")), 0);
    EXPECT_TRUE(fs::exists(dir.file("out/cross.kvp")));
}

// A SoundFont whose smpl chunk holds 1 GB of zeros that take no disk space
// (the file is sparse), one sample (not looped) over all of it.
std::string writeSparseFont(const TempDir& dir) {
    Sf2Fixture unlooped = oneSineFont();
    unlooped.instruments[0].zones[0].generators.clear();
    std::vector<uint8_t> bytes = unlooped.bytes();
    const size_t smplData = chunkData(bytes, "smpl");
    const uint32_t oldSize = le32(bytes, smplData - 4);
    const uint32_t newSize = 1u << 30;
    const size_t sdtaSize = chunkData(bytes, "sdta") - 12; // the LIST's size field
    putLe32(bytes, sdtaSize, le32(bytes, sdtaSize) - oldSize + newSize);
    putLe32(bytes, 4, le32(bytes, 4) - oldSize + newSize);
    putLe32(bytes, smplData - 4, newSize);
    const size_t shdr = chunkData(bytes, "shdr");
    putLe32(bytes, shdr + 24, newSize / 2); // the sample's end: the whole chunk
    const std::string path = dir.file("sparse.sf2");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, bytes.data(), smplData, 0), ssize_t(smplData));
    const size_t rest = smplData + oldSize;
    EXPECT_EQ(::pwrite(fd, bytes.data() + rest, bytes.size() - rest, off_t(smplData) + newSize),
              ssize_t(bytes.size() - rest));
    ::close(fd);
    return path;
}

TEST(SoundFontBounds, ASparseSoundFontOfOneGigabyteImportsWithItsSampleCut) {
    TempDir dir;
    const std::string sf2 = writeSparseFont(dir);
    SoundFont font;
    ASSERT_EQ(ReadSoundFont(sf2, font), SoundFontError::None);
    ASSERT_EQ(font.samples.size(), 1u);
    EXPECT_EQ(font.samples[0].end - font.samples[0].start, kMaxSf2SampleFrames);
    ASSERT_EQ(font.warnings.size(), 1u);
    EXPECT_NE(font.warnings[0].find("cut"), std::string::npos) << font.warnings[0];
    EXPECT_EQ(importInChild(sf2, dir.file("out")), 0);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("out/000-Sine_Preset.xi").c_str(), &st), 0);
    // The XI holds the sample as far as it was cut: 16-bit frames and the headers.
    EXPECT_GT(st.st_size, 2 * off_t(kMaxSf2SampleFrames));
    EXPECT_LT(st.st_size, 2 * off_t(kMaxSf2SampleFrames) + 4096);
}

TEST(SoundFontBounds, ARunOfEmptyChunksEndsTheWalkEarly) {
    // The sparse font with its sdta list made a short unknown one: the walk
    // goes on into 1 GB of zeros, which read as empty chunks.
    TempDir dir;
    const std::string sf2 = writeSparseFont(dir);
    std::vector<uint8_t> head(256);
    const int fd = ::open(sf2.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pread(fd, head.data(), head.size(), 0), ssize_t(head.size()));
    ASSERT_GT(chunkData(head, "sdta"), 12u);
    const size_t sdtaSize = chunkData(head, "sdta") - 12;
    const uint8_t shortList[8] = {16, 0, 0, 0, 'j', 'u', 'n', 'k'}; // an unknown list of 16 bytes
    ASSERT_EQ(::pwrite(fd, shortList, 8, off_t(sdtaSize)), 8);
    ::close(fd);
    SoundFont font;
    EXPECT_EQ(ReadSoundFont(sf2, font), SoundFontError::BadStructure);
}

TEST(SoundFontBounds, SamplesOutsideTheSampleDataAreLeftOutWithAWarning) {
    std::vector<uint8_t> bytes = oneSineFont().bytes();
    const size_t shdr = chunkData(bytes, "shdr");
    putLe32(bytes, shdr + 24, 1u << 20); // past the end of the smpl chunk
    SoundFont font;
    ASSERT_EQ(ParseSoundFont(bytes.data(), bytes.size(), font), SoundFontError::None);
    EXPECT_EQ(font.samples[0].end, font.samples[0].start);
    ASSERT_EQ(font.warnings.size(), 1u);
    EXPECT_NE(font.warnings[0].find("outside the sample data"), std::string::npos) << font.warnings[0];
    EXPECT_NE(font.warnings[0].find("\"sine\""), std::string::npos) << font.warnings[0];
}

// Inputs that are no regular files are refused at once: a FIFO without a
// writer (which would block a reader forever), a device, a directory.
TEST(SoundFontBounds, FifosDevicesAndDirectoriesAreRefusedAsInputs) {
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path().string()}) {
        SCOPED_TRACE(path);
        SoundFont font;
        EXPECT_EQ(ReadSoundFont(path, font), SoundFontError::NotRegular);
        TimidityConfig config;
        std::string why;
        EXPECT_FALSE(ReadTimidityConfig(path, config, &why));
        EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
    }
}

TEST(SoundFontBounds, TimidityFilesAreReadUpToTheirSizeLimit) {
    TempDir dir;
    // A sourced sparse file larger than the limit is named and left out; the
    // rest of the configuration is read.
    const std::string big = dir.file("big.cfg");
    {
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(kMaxTimidityFileBytes) + 1), 0);
        ::close(fd);
    }
    writeFile(dir.file("a.pat"), std::vector<uint8_t>(16, 0));
    writeTextFile(dir.file("main.cfg"), "source big.cfg\nbank 0\n0 a\n");
    TimidityConfig config;
    ASSERT_TRUE(ReadTimidityConfig(dir.file("main.cfg"), config));
    ASSERT_EQ(config.programs.size(), 1u);
    ASSERT_EQ(config.warnings.size(), 1u);
    EXPECT_NE(config.warnings[0].find("larger than"), std::string::npos) << config.warnings[0];
    std::string why;
    EXPECT_FALSE(ReadTimidityConfig(big, config, &why));
    EXPECT_NE(why.find("larger than"), std::string::npos) << why;
}

} // namespace
} // namespace korven::test
