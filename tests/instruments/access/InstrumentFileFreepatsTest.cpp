// Real patches nobody here wrote: every freepats PAT file is detected, gives
// its headers, and yields its sample data to the end. The expected values
// are decoded by this test from the raw file, walking the waves itself.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "InstrumentFileTestHelpers.h"
#include "platform/BinaryFile.h"
#include "support/RealPatches.h"

namespace korven::test {
namespace {

namespace fs = std::filesystem;

const fs::path& kFreepats = kFreepatsDir;

std::vector<fs::path> patFiles() { return patchFilesUnder(kFreepats); }

uint32_t le32At(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The values of one wave, straight from the file bytes.
std::vector<int> rawValues(const std::vector<uint8_t>& file, size_t data, uint32_t size, uint8_t modes) {
    std::vector<int> values;
    const bool sixteen = modes & 1;
    const bool isUnsigned = modes & 2;
    for (size_t i = 0; i + (sixteen ? 1 : 0) < size; i += sixteen ? 2 : 1) {
        if (sixteen) {
            const int v = file[data + i] | file[data + i + 1] << 8;
            values.push_back(isUnsigned ? v - 32768 : int16_t(v));
        } else {
            values.push_back(isUnsigned ? file[data + i] - 128 : int8_t(file[data + i]));
        }
    }
    return values;
}

// Reads every wave of the open file and compares it with the raw values;
// returns the number of samples read.
size_t checkWaves(const std::vector<uint8_t>& file, const std::string& what) {
    size_t samples = 0;
    size_t wave = 239;
    for (int i = 0; i < GetSampleCount(); ++i) {
        const uint32_t size = le32At(file, wave + 8);
        const uint8_t modes = file[wave + 55];
        SampleHeader header;
        const int result = GetSampleHeader(header, i);
        EXPECT_GT(result, 0) << what << " wave " << i;
        EXPECT_EQ(header.length.get(), size) << what << " wave " << i;
        // The stored name up to its terminator, then zeros: some waves keep bytes after it.
        const std::string stored = nameText(reinterpret_cast<const char*>(&file[wave]), 7);
        EXPECT_EQ(std::string(header.name, 22), stored + std::string(22 - stored.size(), '\0'))
            << what << " wave " << i;
        const uint16_t flags = ReaderFlagsOf(result, header);
        EXPECT_EQ((flags & 0x1000) != 0, (modes & 2) == 0) << what << " wave " << i;
        const std::vector<int> expected = rawValues(file, wave + 96, size, modes);
        EXPECT_EQ(readValues(i, expected.size(), (flags & 0x10) != 0, flags), expected) << what << " wave " << i;
        samples += expected.size();
        wave += 96 + size;
    }
    EXPECT_EQ(wave, file.size()) << what << ": waves end where the file ends";
    return samples;
}

TEST(FreepatsPatches, EveryPatchReadsToTheEnd) {
    if (!fs::is_directory(kFreepats)) GTEST_SKIP() << kFreepats << " is absent (Debian package freepats)";
    const std::vector<fs::path> files = patFiles();
    ASSERT_FALSE(files.empty()) << "no .pat files under " << kFreepats;
    size_t samples = 0;
    for (const fs::path& path : files) {
        const std::string what = path.string();
        std::vector<uint8_t> file;
        ASSERT_TRUE(readWholeFile(what, file)) << what;
        EXPECT_EQ(IsInstrumentFile(what), 1) << what;
        ASSERT_EQ(OpenInstrumentFile(what), 1) << what;
        ASSERT_EQ(DetectInstrumentFormat(), 2) << what;
        EXPECT_STREQ(InstrumentFormatName(), "Gravis UltraSound PAT");
        char name[23] = {};
        EXPECT_EQ(GetInstrumentName(name, 22), 1) << what;
        EXPECT_EQ(std::memcmp(name, &file[131], std::min<size_t>(16, std::strlen(name))), 0) << what;
        InstrumentHeader instrument;
        ASSERT_EQ(GetInstrumentHeader(instrument), 1) << what;
        EXPECT_GE(instrument.sampleCount.get(), 1) << what;
        EXPECT_LE(instrument.body.volumePoints, 12) << what;
        for (uint8_t n : instrument.body.noteMap) EXPECT_LT(n, instrument.sampleCount.get()) << what;
        samples += checkWaves(file, what);
        CloseInstrumentFile();
    }
    std::cout << "[ freepats ] read " << files.size() << " PAT files, " << samples << " sample values\n";
    RecordProperty("files", int(files.size()));
}

// The wave ranges of a patch, straight from the file bytes.
struct RawWaveRange {
    uint32_t low, high, root;
};

std::vector<RawWaveRange> rawRanges(const std::vector<uint8_t>& file) {
    std::vector<RawWaveRange> ranges;
    const int waves = file[85] | file[86] << 8;
    size_t wave = 239;
    for (int i = 0; i < waves && wave + 96 <= file.size(); ++i) {
        ranges.push_back({le32At(file, wave + 22), le32At(file, wave + 26), le32At(file, wave + 30)});
        wave += 96 + le32At(file, wave + 8);
    }
    return ranges;
}

// MIDI note n in whole millihertz, as the patches give their limits.
uint32_t noteMillihertz(int n) { return uint32_t(std::llround(440000.0 * std::pow(2.0, (n - 69) / 12.0))); }

// Every note that some wave's range holds plays a wave whose range holds it
// (once 303 notes of the set played the wave above their own).
TEST(FreepatsPatches, EveryNoteInARangePlaysAWaveThatHoldsIt) {
    if (!fs::is_directory(kFreepats)) GTEST_SKIP() << kFreepats << " is absent (Debian package freepats)";
    size_t inRange = 0;
    for (const fs::path& path : patFiles()) {
        const std::string what = path.string();
        std::vector<uint8_t> file;
        ASSERT_TRUE(readWholeFile(what, file)) << what;
        const std::vector<RawWaveRange> ranges = rawRanges(file);
        ASSERT_EQ(OpenInstrumentFile(what), 1) << what;
        ASSERT_EQ(DetectInstrumentFormat(), 2) << what;
        InstrumentHeader instrument;
        ASSERT_EQ(GetInstrumentHeader(instrument), 1) << what;
        CloseInstrumentFile();
        for (int n = 0; n < 96; ++n) {
            const uint32_t f = noteMillihertz(n);
            const auto holds = [f](const RawWaveRange& r) { return r.low <= f && f <= r.high; };
            if (std::none_of(ranges.begin(), ranges.end(), holds)) continue;
            ++inRange;
            const uint8_t wave = instrument.body.noteMap[n];
            ASSERT_LT(wave, ranges.size()) << what;
            EXPECT_TRUE(holds(ranges[wave])) << what << ": note " << n << " plays wave " << int(wave);
        }
    }
    EXPECT_GT(inRange, 0u);
}

TEST(FreepatsPatches, ViolinA4PlaysIts440HzWave) {
    const std::string violin = (kFreepats / "Tone_000/040_Violin.pat").string();
    if (!fs::exists(violin)) GTEST_SKIP() << violin << " is absent (Debian package freepats)";
    std::vector<uint8_t> file;
    ASSERT_TRUE(readWholeFile(violin, file));
    ASSERT_EQ(OpenInstrumentFile(violin), 1);
    ASSERT_EQ(DetectInstrumentFormat(), 2);
    InstrumentHeader instrument;
    ASSERT_EQ(GetInstrumentHeader(instrument), 1);
    CloseInstrumentFile();
    const std::vector<RawWaveRange> ranges = rawRanges(file);
    const uint8_t wave = instrument.body.noteMap[69];
    ASSERT_LT(wave, ranges.size());
    EXPECT_EQ(ranges[wave].root, 439957u) << "A4 plays wave " << int(wave);
}

// The grand piano's first wave: an instant attack to 246 held at the
// sustain point, a release of about five ticks, vibrato rate 2.
TEST(FreepatsPatches, GrandPianoEnvelopeAndVibrato) {
    const std::string piano = (kFreepats / "Tone_000/000_Acoustic_Grand_Piano.pat").string();
    if (!fs::exists(piano)) GTEST_SKIP() << piano << " is absent (Debian package freepats)";
    ASSERT_EQ(OpenInstrumentFile(piano), 1);
    ASSERT_EQ(DetectInstrumentFormat(), 2);
    InstrumentHeader header;
    ASSERT_EQ(GetInstrumentHeader(header), 1);
    CloseInstrumentFile();
    const InstrumentBody& b = header.body;
    ASSERT_EQ(b.volumePoints, 2);
    EXPECT_EQ(b.volumeEnvelope[0].x.get(), 0);
    EXPECT_EQ(b.volumeEnvelope[0].y.get(), 61);
    EXPECT_EQ(b.volumeEnvelope[1].x.get(), 4);
    EXPECT_EQ(b.volumeEnvelope[1].y.get(), 0);
    EXPECT_EQ(b.volumeType, 3);
    EXPECT_EQ(b.volumeSustain, 0);
    EXPECT_EQ(b.fadeout.get(), 3527);
    EXPECT_EQ(b.vibratoRate, 1); // the patch's rate 2: 0.05 Hz, the slowest XM rate
    EXPECT_EQ(b.vibratoDepth, 0);
}

} // namespace
} // namespace korven::test
