/*
 * Builds small WAVE files byte by byte, reads them back with ReadWaveInfo and checks the resulting
 * description: format, data window, trims, loop and volume scale. The fixture's read() writes the
 * file, keeps its path and fills the shared info, so expectations always refer to the latest read.
 * The four options are the start trigger level, the end trigger level, the peak scan and the use
 * of cue points. Triggers shrink the data window, a cue loop can take back part of a trim, and the
 * peak is measured on what is left. Failures return 0 and leave their code in LastError.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "fixtures/TempDir.h"
#include "fixtures/WaveWriter.h"
#include "instruments/formats/FileErrorText.h"
#include "instruments/formats/WaveReader.h"
#include "instruments/formats/WaveScans.h"
#include "platform/ErrorState.h"

using namespace korven;
using namespace korven::test;

namespace {

// 12 bytes of RIFF header, 8 + 16 for the fmt chunk and 8 for the data chunk header. Tests that
// put a chunk before the data add its size to this.
constexpr uint32_t kDataStart = 44; // RIFF header, 16-byte fmt chunk, data chunk header

class WaveReader : public ::testing::Test {
protected:
    // With the default name each call replaces the previous file, so a test that needs two files
    // at once must name them.
    std::string write(const WaveWriter& w, const std::string& name = "test.wav") {
        const std::string file = dir.file(name);
        w.writeTo(file);
        return file;
    }
    // Returns 1 on success and 0 on failure. The path is stored because the error texts contain
    // it. Since info is reused, a value left by an earlier read would show up in the next check if
    // ReadWaveInfo did not set it again.
    int read(const WaveWriter& w, const WaveReadOptions& options = {}) {
        path = write(w);
        return ReadWaveInfo(path, info, options);
    }

    TempDir dir;
    std::string path;
    WaveInfo info;
};

std::vector<int16_t> repeated(size_t count, int16_t value) { return std::vector<int16_t>(count, value); }

// T is deduced from the braced list, so all parts must be vectors of the same element type.
template <typename T>
std::vector<T> joined(std::initializer_list<std::vector<T>> parts) {
    std::vector<T> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

// Both tags must match: the AVI case differs only in the form type, the RIFX case only in the
// first tag, and the short one lacks the last byte of "WAVE". A file that cannot be opened simply
// counts as no WAVE.
TEST_F(WaveReader, IsWaveFileLooksAtRiffAndWave) {
    struct Case { const char* what; std::vector<uint8_t> bytes; bool wave; };
    const Case cases[] = {
        {"a WAVE", WaveWriter().format(1, 8000, 8).data8({1}).bytes(), true},
        {"a RIFF AVI", WaveWriter().formType("AVI ").bytes(), false},
        {"too short", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, false},
        {"empty", {}, false},
        {"a RIFX", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
    };
    for (const Case& c : cases) {
        writeFile(dir.file("f"), c.bytes);
        EXPECT_EQ(IsWaveFile(dir.file("f")), c.wave) << c.what;
    }
    EXPECT_FALSE(IsWaveFile(dir.file("missing")));
}

TEST_F(WaveReader, DescribesAPlainMonoWave) {
    ASSERT_EQ(read(WaveWriter().format(1, 22050, 16).chunk("LIST", {1, 2, 3, 4, 5}).data16({1, 2, 3, 4})), 1);
    EXPECT_EQ(info.rate, 22050u);
    EXPECT_EQ(info.is16Bit, 1);
    EXPECT_EQ(info.isSigned, 1);
    EXPECT_EQ(info.total, 8u);
    EXPECT_EQ(info.dataLength, 8u);
    // The LIST chunk has 5 bytes and no pad byte behind it, so the data starts at 44 + 8 + 5 = 57.
    // The reader has to cope with this as well as with padded chunks, which have their own test
    // below.
    EXPECT_EQ(info.dataOffset, kDataStart + 8 + 5);
    EXPECT_EQ(info.cutStart, 0u);
    EXPECT_EQ(info.cutEnd, 0u);
    EXPECT_EQ(info.volumeScale, 1.0);
    EXPECT_EQ(info.loopStart, -1);

    ASSERT_EQ(read(WaveWriter().format(1, 8000, 8).data8({128, 129})), 1);
    EXPECT_EQ(info.is16Bit, 0);
    EXPECT_EQ(info.isSigned, 0);
    EXPECT_EQ(info.dataOffset, kDataStart);

    ASSERT_EQ(read(WaveWriter().format(1, 8000, 8)), 1) << "no data chunk";
    // A file that ends cleanly without a data chunk is accepted as empty; it is not an error.
    EXPECT_EQ(info.dataLength, 0u);
}

// Several rows break more than one rule to fix which error wins. The AVI row is also stereo and
// 24-bit but gives 15; the stereo row with format tag 2 gives 14, so the tag is checked before the
// channels. The second argument of data8 is the size the chunk claims, and a null text means only
// the code is compared.
TEST_F(WaveReader, ErrorsComeInTheirOrder) {
    struct Case { const char* what; WaveWriter wave; int16_t code; const char* text; };
    const Case cases[] = {
        {"not RIFF WAVE", WaveWriter().formType("AVI ").format(2, 8000, 24), 15, "This file is not a WAVE file."},
        {"stereo", WaveWriter().format(2, 44100, 16).data16({1, 2}), 16,
         "Only mono WAVEs are allowed. This WAVE is not mono."},
        {"24-bit", WaveWriter().format(1, 44100, 24), 14, "This WAVE has an unsupported format."},
        {"float", WaveWriter().format(1, 44100, 32, 3), 14, "This WAVE has an unsupported format."},
        {"format before channels", WaveWriter().format(2, 44100, 16, 2), 14, nullptr},
        {"no format chunk", WaveWriter().data8({1, 2, 3}), 14, nullptr},
        {"short format chunk", WaveWriter().chunk("fmt ", {1, 0, 1, 0, 0x40, 0x1F, 0, 0}), 14, nullptr},
        {"data claims more than the file", WaveWriter().format(1, 8000, 8).data8({1, 2, 3}, 4), 11, nullptr},
        // Chunks are checked in file order: a truncated data chunk first is 11.
        {"data before a stereo format", WaveWriter().data8({1, 2}, 1000).format(2, 8000, 8), 11, nullptr},
        {"data before a stereo format", WaveWriter().data8({1, 2}).format(2, 8000, 8), 16, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.wave), 0) << c.what;
        EXPECT_EQ(LastError, c.code) << c.what;
        if (c.text) {
            EXPECT_STREQ(FileErrorText(), c.text) << c.what;
        }
    }
    // The boundary case: 3 claimed bytes with 3 present is fine, one more is an unexpected end.
    EXPECT_EQ(read(WaveWriter().format(1, 8000, 8).data8({1, 2, 3}, 3)), 1) << "ends exactly with its data";
    EXPECT_EQ(read(WaveWriter().format(1, 8000, 8).data8({1, 2, 3}, 4)), 0);
    EXPECT_STREQ(FileErrorText(), ("Unexpected end of file - " + path).c_str());
    // Called directly because read() would create the file first.
    EXPECT_EQ(ReadWaveInfo(dir.file("missing.wav"), info, {}), 0);
    EXPECT_STREQ(FileErrorText(), ("Can't open the file - " + dir.file("missing.wav")).c_str());
}

TEST_F(WaveReader, ChunkSizesThatLieStayInsideTheFile) {
    // A LIST chunk that claims 4 GB ends the walk; the data chunk before it counts.
    ASSERT_EQ(read(WaveWriter().format(1, 8000, 8).data8({7, 8}).chunk("LIST", {1}, 0xFFFFFFF0u)), 1);
    // Unlike an overlong data chunk, an overlong chunk after the data is no error. Its payload
    // starts at byte 54, and 54 + 0xFFFFFFF0 wraps to 38 in 32 bits, so a 32-bit sum would send
    // the walk back into the file.
    EXPECT_EQ(info.dataLength, 2u);
    // A RIFF size beyond the file; a chunk header cut short at the end.
    ASSERT_EQ(read(WaveWriter().format(1, 8000, 8).data8({7, 8}).chunk("junk", {}).riffSize(0xFFFFFFFFu)), 1);
    // A cue chunk that claims a huge count holds only what it holds.
    ASSERT_EQ(read(WaveWriter().format(1, 8000, 8).data8(std::vector<uint8_t>(100, 128)).cue({10, 40}, 0x7FFFFFFF),
                   {0, 0, false, true}),
              1);
    EXPECT_EQ(info.loopStart, 10);
    EXPECT_EQ(info.loopEnd, 40);
}

TEST_F(WaveReader, GarbageNeverCrashesOrHangs) {
    // The fixed seed gives the same 500 files on every run, so a failing round can be repeated.
    std::mt19937 random(1234);
    const std::vector<uint8_t> good = WaveWriter()
                                          .format(1, 8000, 16)
                                          .cue({1, 3})
                                          .data16(countingSamples16(64, 900))
                                          .chunk("LIST", {1, 2, 3})
                                          .bytes();
    for (int round = 0; round < 500; ++round) {
        std::vector<uint8_t> bytes = good;
        const int flips = 1 + int(random() % 8);
        // The first 12 bytes are spared, otherwise many rounds would end at the RIFF and WAVE
        // check and never reach the chunk walk.
        for (int i = 0; i < flips; ++i) bytes[12 + random() % (bytes.size() - 12)] = uint8_t(random());
        // The new size lies between 12 and the full size, so the file is cut or left alone but
        // never grows.
        bytes.resize(12 + random() % (bytes.size() - 11));
        writeFile(dir.file("g.wav"), bytes);
        // All four options are on, so the trigger scans, the peak scan and the cue handling all
        // run on damaged input. Refusing the file is fine; accepting it is fine only if the data
        // window lies inside it.
        const int ok = ReadWaveInfo(dir.file("g.wav"), info, {5, 5, true, true});
        if (ok) {
            // The sum is made in 64 bits so that a bad offset or length cannot wrap and pass.
            EXPECT_LE(uint64_t(info.dataOffset) + info.dataLength, bytes.size()) << "round " << round;
        }
    }
}

// The level is a percentage of full scale, rounded toward zero on both sides. Level 10 in 8 bits
// gives 12.7 -> 12 and -12.8 -> -12; level 50 in 16 bits gives 16383.5 -> 16383 but exactly
// -16384.
TEST(WaveTriggers, Thresholds) {
    struct Case { int16_t level; bool is16Bit; int32_t high; int32_t low; };
    const Case cases[] = {
        {10, false, 12, -12}, {10, true, 3276, -3276}, {50, true, 16383, -16384},
        {100, false, 127, -128}, {1, false, 1, -1}, {3, true, 983, -983},
    };
    for (const Case& c : cases) {
        const TriggerThresholds t = triggerThresholds(c.level, c.is16Bit);
        EXPECT_EQ(t.high, c.high) << c.level;
        EXPECT_EQ(t.low, c.low) << c.level;
    }
}

TEST_F(WaveReader, StartTriggerCutsAQuietLeadIn) {
    // 8-bit, level 10: thresholds 12 and -12 (stored 140 and 116).
    const std::vector<uint8_t> leadIn = {128, 139, 117, 130, 125};
    // The lead-in peaks at 11 and -11, just inside the thresholds. The stored 116 is exactly -12,
    // so a sample that only equals the threshold already triggers and is kept.
    const std::vector<uint8_t> body = {116, 200, 128, 128};
    ASSERT_EQ(read(WaveWriter().format(1, 8000, 8).data8(joined({leadIn, body})), {10, 0, false, false}), 1);
    EXPECT_EQ(info.cutStart, 5u);
    EXPECT_EQ(info.dataOffset, kDataStart + 5);
    EXPECT_EQ(info.dataLength, 4u);
    // The total keeps the untrimmed size: 5 bytes cut plus 4 left.
    EXPECT_EQ(info.total, 9u);
    // Nothing reaches the level: nothing is cut.
    ASSERT_EQ(read(WaveWriter().format(1, 8000, 8).data8(leadIn), {10, 0, false, false}), 1);
    EXPECT_EQ(info.cutStart, 0u);
    EXPECT_EQ(info.dataLength, 5u);
}

TEST_F(WaveReader, EndTriggerCutsAQuietTail) {
    const auto samples = joined({repeated(300, 0), repeated(1, 20000), repeated(200, 9000), repeated(1000, 3000)});
    ASSERT_EQ(read(WaveWriter().format(1, 44100, 16).data16(samples), {0, 20, false, false}), 1);
    EXPECT_EQ(info.cutEnd, 2000u); // level 20: 6553, which 9000 reaches and 3000 does not
    EXPECT_EQ(info.dataLength, 2u * (300 + 1 + 200));
    // Both ends at once, and an all-quiet file that the end trigger empties.
    ASSERT_EQ(read(WaveWriter().format(1, 44100, 16).data16(samples), {50, 20, false, false}), 1);
    EXPECT_EQ(info.cutStart, 600u);
    EXPECT_EQ(info.cutEnd, 2000u);
    // Of 1501 samples, or 3002 bytes, 600 go at the start and 2000 at the end. Level 50 first
    // triggers at the 20000, sample 300.
    EXPECT_EQ(info.dataLength, 402u);
    EXPECT_EQ(info.dataOffset, kDataStart + 600);
    ASSERT_EQ(read(WaveWriter().format(1, 44100, 16).data16(repeated(700, 5)), {0, 10, true, false}), 1);
    EXPECT_EQ(info.dataLength, 0u);
    // The two triggers differ when nothing reaches the level: the start trigger cuts nothing, the
    // end trigger cuts everything, here 700 * 2 bytes. The scale of 1.0 also shows that the peak
    // is taken after the trim, as the whole file has a peak of 5.
    EXPECT_EQ(info.cutEnd, 1400u);
    EXPECT_EQ(info.volumeScale, 1.0) << "no peak: the scale stays 1.0";
}

TEST_F(WaveReader, EndTriggerOnAnOddSixteenBitChunkStaysInsideTheData) {
    WaveWriter w;
    // Written as a raw chunk because data16 can only produce whole samples.
    w.format(1, 8000, 16).chunk("data", {0, 0, 1, 0, 0});
    ASSERT_EQ(read(w, {0, 50, false, false}), 1);
    EXPECT_EQ(info.dataLength, 0u);
    EXPECT_EQ(info.cutEnd, 5u) << "two quiet samples and the stray byte";
}

// The stray byte after the last whole sample is cut; the samples are read
// at their own offsets (from the chunk's last byte they would be taken one
// byte shifted: 0x7F00 and 0x4E00 reach the level, and too little is cut).
TEST_F(WaveReader, EndTriggerOnOddSixteenBitDataReadsWholeSamples) {
    std::vector<uint8_t> bytes;
    for (int16_t v : {int16_t(100), int16_t(20000), int16_t(0), int16_t(0)}) {
        // Low byte first, as WAVE stores it. The 9 bytes are four samples and a stray one; the two
        // zeros and the stray byte make the 5 that are cut.
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(uint16_t(v) >> 8));
    }
    bytes.push_back(0x7F);
    ASSERT_EQ(read(WaveWriter().format(1, 8000, 16).chunk("data", bytes), {0, 50, false, false}), 1);
    EXPECT_EQ(info.dataLength, 4u) << "100 and 20000 stay";
    EXPECT_EQ(info.cutEnd, 5u);
}

// Every chunk of odd size is followed by a pad byte (sox writes them): the
// next chunk starts after it. A WAVE cut short before its data is refused.
TEST_F(WaveReader, OddSizedChunksAreFollowedByAPadByte) {
    const std::vector<int16_t> samples = countingSamples16(1000, 7);
    const WaveWriter padded = WaveWriter()
                                  .format(1, 22050, 16)
                                  .chunk("LIST", {'I', 'N', 'F', 'O', 'x'})
                                  .pad()
                                  .cue({100, 900})
                                  .data16(samples);
    ASSERT_EQ(read(padded, {0, 0, false, true}), 1);
    EXPECT_EQ(info.dataLength, 2000u);
    EXPECT_EQ(info.rate, 22050u);
    EXPECT_EQ(info.loopStart, 200);
    EXPECT_EQ(info.loopEnd, 1800);
    std::vector<uint8_t> cut = padded.bytes();
    // Besides the 2000 data bytes and the 8-byte chunk header this takes 2 bytes off the cue
    // chunk, which then claims more than the file holds. With no data chunk seen before it, that
    // is an unexpected end, whereas the same damage after the data is tolerated.
    cut.resize(cut.size() - 2010); // the data chunk's header and data are gone
    writeFile(dir.file("cut.wav"), cut);
    EXPECT_EQ(ReadWaveInfo(dir.file("cut.wav"), info, {}), 0);
    EXPECT_EQ(LastError, 11);
    EXPECT_STREQ(FileErrorText(), ("Unexpected end of file - " + dir.file("cut.wav")).c_str());
}

// The scale is full level divided by the largest magnitude. For 8-bit data the magnitude is taken
// around 128, so 192 counts as 64. A peak of -32768 would give slightly less than 1, hence the
// cap, and a zero peak must not be divided by.
TEST_F(WaveReader, PeakSetsTheVolumeScale) {
    struct Case { const char* what; WaveWriter wave; double scale; };
    const Case cases[] = {
        {"16-bit peak 16384", WaveWriter().format(1, 8000, 16).data16({100, -16384, 2000}), 32767.0 / 16384.0},
        {"16-bit peak -32768 is capped", WaveWriter().format(1, 8000, 16).data16({-32768, 5}), 1.0},
        {"8-bit peak 64", WaveWriter().format(1, 8000, 8).data8({128, 192, 100}), 127.0 / 64.0},
        {"8-bit zero peak", WaveWriter().format(1, 8000, 8).data8({128, 128}), 1.0},
        {"no data", WaveWriter().format(1, 8000, 8).data8({}), 1.0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(read(c.wave, {0, 0, true, false}), 1) << c.what;
        EXPECT_DOUBLE_EQ(info.volumeScale, c.scale) << c.what;
    }
    ASSERT_EQ(read(WaveWriter().format(1, 8000, 16).data16({100, -16384}), {}), 1);
    EXPECT_EQ(info.volumeScale, 1.0) << "not maximised";
}

TEST_F(WaveReader, PeakIsTakenAfterTheTriggers) {
    const auto samples = joined({repeated(10, 1000), repeated(5, 8000), repeated(10, 1200)});
    ASSERT_EQ(read(WaveWriter().format(1, 8000, 16).data16(samples), {10, 10, true, false}), 1);
    // Level 10 is 3276 in 16 bits, so only the five samples of 8000 stay, and 10 quiet samples of
    // 2 bytes go at each end.
    EXPECT_DOUBLE_EQ(info.volumeScale, 32767.0 / 8000.0);
    EXPECT_EQ(info.cutStart, 20u);
    EXPECT_EQ(info.cutEnd, 20u);
}

TEST_F(WaveReader, CuePointsGiveTheLoop) {
    // 16-bit, cues at samples 1000 and 5000: loop 2000..10000 bytes. A start
    // trim of 4000 bytes shrinks to the loop start.
    const auto samples = joined({repeated(2000, 0), repeated(4000, 20000)});
    ASSERT_EQ(read(WaveWriter().format(1, 44100, 16).cue({5000, 1000}).data16(samples), {10, 0, false, true}), 1);
    // The cues are stored in reverse, so the loop runs from the smallest to the largest position,
    // not in file order. The trigger alone would cut 4000 bytes, which would remove the loop's
    // beginning at 2000.
    EXPECT_EQ(info.cutStart, 2000u);
    EXPECT_EQ(info.dataOffset, kDataStart + 8 + 4 + 2 * 24 + 2000); // after the cue chunk
    EXPECT_EQ(info.dataLength, 8000u + 2000u);
    EXPECT_EQ(info.loopStart, 0);
    // Loop points count from the trimmed start: 2000 - 2000 = 0 and 10000 - 2000 = 8000.
    EXPECT_EQ(info.loopEnd, 8000);

    // Without trims the loop is relative to the data start; useLoop off: no loop.
    ASSERT_EQ(read(WaveWriter().format(1, 44100, 16).data16(samples).cue({1000, 3000, 5000}), {0, 0, false, true}), 1);
    // The cue chunk now follows the data and is still used. The middle cue at 3000 has no effect.
    EXPECT_EQ(info.loopStart, 2000);
    EXPECT_EQ(info.loopEnd, 10000);
    ASSERT_EQ(read(WaveWriter().format(1, 44100, 16).data16(samples).cue({1000, 5000}), {}), 1);
    EXPECT_EQ(info.loopStart, -1);
}

TEST_F(WaveReader, LoopEndingInTheTrimmedTailKeepsThatData) {
    const auto samples = joined({repeated(100, 9000), repeated(100, 0)});
    ASSERT_EQ(read(WaveWriter().format(1, 8000, 16).data16(samples).cue({10, 150}), {0, 10, false, true}), 1);
    // The quiet tail is 200 bytes, but the loop ends at sample 150, byte 300 of 400, so only the
    // 100 bytes behind it may go.
    EXPECT_EQ(info.cutEnd, 100u);
    EXPECT_EQ(info.dataLength, 300u);
    EXPECT_EQ(info.loopStart, 20);
    EXPECT_EQ(info.loopEnd, 300);
}

// A loop needs two different positions and a start inside the data. In 8-bit data a position
// equals its byte offset, so 200 and 300 both lie past the 100 bytes. Without a loop loopStart is
// -1 and the data stays whole.
TEST_F(WaveReader, CuesThatGiveNoLoop) {
    const auto data = std::vector<uint8_t>(100, 128);
    struct Case { const char* what; std::vector<uint32_t> cues; };
    const Case cases[] = {
        {"one cue", {40}},
        {"equal cues", {40, 40, 40}},
        {"no cues", {}},
        {"beyond the data", {200, 300}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(read(WaveWriter().format(1, 8000, 8).data8(data).cue(c.cues), {0, 0, false, true}), 1) << c.what;
        EXPECT_EQ(info.loopStart, -1) << c.what;
        EXPECT_EQ(info.dataLength, 100u) << c.what;
    }
    // A loop end beyond the data is held at the data's end.
    ASSERT_EQ(read(WaveWriter().format(1, 8000, 8).data8(data).cue({10, 500}), {0, 0, false, true}), 1);
    EXPECT_EQ(info.loopStart, 10);
    EXPECT_EQ(info.loopEnd, 100);
}

TEST_F(WaveReader, DataBeforeFormatIsScannedAsEightBit) {
    // 16-bit bytes 0x00 0x7F read as 8-bit unsigned: -128 and -1; level 50
    // thresholds 63 and -64 trigger at the first byte.
    ASSERT_EQ(read(WaveWriter().data16({0x7F00, 0x7F00}).format(1, 8000, 16), {50, 0, false, false}), 1);
    EXPECT_EQ(info.cutStart, 0u);
    // The fmt chunk still sets the reported format, although it comes too late for the scan.
    EXPECT_EQ(info.is16Bit, 1);
}

namespace {
const std::filesystem::path kChuckData = "/usr/share/doc/chuck-data/examples";
}

TEST(WaveReaderRealFiles, ChuckSamples) {
    // Only kick.wav is looked for; the other files are expected to come with the same package.
    if (!std::filesystem::exists(kChuckData / "data/kick.wav"))
        GTEST_SKIP() << "package chuck-data is not installed (" << kChuckData << ")";
    struct Case { const char* file; uint32_t total; };
    for (const Case c : {Case{"data/kick.wav", 36352}, Case{"data/snare.wav", 13344}}) {
        const std::string path = (kChuckData / c.file).string();
        EXPECT_TRUE(IsWaveFile(path)) << c.file;
        WaveInfo info;
        ASSERT_EQ(ReadWaveInfo(path, info, {0, 0, false, true}), 1) << c.file << ": " << FileErrorText();
        EXPECT_EQ(info.rate, 44100u);
        EXPECT_EQ(info.is16Bit, 1);
        EXPECT_EQ(info.total, c.total);
        EXPECT_EQ(info.dataOffset, kDataStart);
        // Level 2 means thresholds of 655 and -655. Only bounds are checked here, because the
        // exact cuts depend on the recordings.
        ASSERT_EQ(ReadWaveInfo(path, info, {2, 2, true, false}), 1) << c.file;
        EXPECT_GE(info.volumeScale, 1.0) << c.file;
        EXPECT_GT(info.cutEnd, 0u) << c.file;
    }
    const std::string stereo = (kChuckData / "book/digital-artists/audio/click_02.wav").string();
    WaveInfo info;
    EXPECT_EQ(ReadWaveInfo(stereo, info, {}), 0);
    // The same error as code 16 in the table of error cases, here from a real stereo file.
    EXPECT_EQ(LastError, FileError::NotMono);
}
