// The module writer: header and patterns as stored, the module path, and
// every instrument with its samples as the option words make them (copied,
// converted to 8 bits, resampled), drum samples dropped, the 16-sample
// limit, and the failures of opening and detecting instrument files. Every
// module built here is also loaded by libopenmpt and libxmp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "XmWriterTestSupport.h"
#include "engine/driver/ConversionErrorText.h"
#include "support/ModuleCheck.h"

using namespace korven;
using namespace korven::test;

namespace {

// The header is compared as raw memory, which works because XmHeader lies in memory exactly as it
// stands in the module: 336 bytes, with no padding between its fields.
const uint8_t* headerBytes(const XmHeader& h) { return reinterpret_cast<const uint8_t*>(&h); }

// Takes the loop in samples and stores it in bytes, the unit of the XI fields. A 16-bit loop at
// 1000 with length 3000 becomes 2000 and 6000; an 8-bit one keeps its numbers. A length of 0
// switches the loop off. The width comes from is16Bit, so that flag must be set before the call.
XiSample withLoop(XiSample s, uint32_t startSamples, uint32_t lengthSamples) {
    const uint32_t width = s.is16Bit ? 2 : 1;
    s.loopKind = lengthSamples ? 1 : 0;
    s.loopStart = startSamples * width;
    s.loopLength = lengthSamples * width;
    return s;
}

} // namespace

TEST(XmWriterHeader, IsCopiedUnchangedAndNamesTheTracker) {
    WriterRig rig(4, 2);
    // The second order entry names pattern 1, so the song refers to both patterns.
    rig.header.order[1] = 1;
    ASSERT_EQ(rig.check(), 1);
    ASSERT_EQ(rig.compile(), 1);
    const std::vector<uint8_t> bytes = rig.bytes();
    ASSERT_GE(bytes.size(), 336u);
    // 336 bytes are the 60 bytes of identification, names and version, plus the 276 bytes that the
    // XM header counts from its own size field. The first pattern or instrument follows directly.
    EXPECT_EQ(std::memcmp(bytes.data(), headerBytes(rig.header), 336), 0);
    // Offset 38 is 17 bytes of identification, 20 of module name and one marker byte. The text has
    // 19 characters, so the explicit length of 20 includes its closing zero in the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 38, 20),
              std::string("Converted by KORVEN\0", 20));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 17), "Extended Module: ");
    const XmModuleData m = parseXm(bytes);
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.version, 0x0104);
    EXPECT_EQ(m.channels, 4);
    EXPECT_EQ(m.patterns.size(), 2u);
    expectPlayersAccept(bytes, {4, 2, 2, 0, 0});
    const OpenmptLoad mpt = loadWithOpenmpt(bytes);
    ASSERT_TRUE(mpt.module);
    EXPECT_EQ(mpt.module->get_metadata("tracker"), "Converted by KORVEN");
}

TEST(XmWriterPatterns, EachPatternHasANineByteHeaderAndItsPackedCells) {
    WriterRig rig(2, 2);
    rig.header.order[1] = 1;
    // A cell with a note and a volume but no instrument or effect packs to a mask byte and two
    // values, 3 bytes.
    PatternCell note{};
    note.note = 49;
    note.instrument = 0;
    note.volume = 0x40;
    rig.patterns.cell(1, 5, 1) = note;
    // A key-off alone packs to a mask byte and the note, 2 bytes.
    PatternCell off{};
    off.note = kKeyOffNote;
    rig.patterns.cell(1, 6, 1) = off;
    ASSERT_EQ(rig.check(), 1);
    ASSERT_EQ(rig.compile(), 1);
    const std::vector<uint8_t> bytes = rig.bytes();
    // Pattern 0: 128 empty cells.
    const uint8_t first[9] = {9, 0, 0, 0, 0, 64, 0, 128, 0};
    // The expected header reads, low byte first: header length 9 in four bytes, packing type 0, 64
    // rows in two bytes, and 128 packed bytes in two. The 128 are 64 rows of 2 channels at one
    // byte per empty cell.
    ASSERT_GE(bytes.size(), 336u + 9 + 128 + 9);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 336, bytes.begin() + 345), std::vector<uint8_t>(first, first + 9));
    // 0x80 is a packing mask without any field bit: the cell is present but has no values after
    // it.
    for (size_t i = 345; i < 345 + 128; ++i) ASSERT_EQ(bytes[i], 0x80) << i;
    // Pattern 1: two cells of 3 and 2 bytes replace two empty ones.
    const size_t second = 345 + 128;
    // The packed size stands at offset 7 of the pattern header. Two of the 128 one-byte cells give
    // way to 3 and 2 bytes, which makes 131. A wrong size here would misplace whatever follows the
    // pattern.
    EXPECT_EQ(readLe16(bytes.data() + second + 7), 128 - 2 + 3 + 2);
    const XmModuleData m = parseXm(bytes);
    ASSERT_TRUE(m.ok) << m.error;
    // The parsed pattern is asked by row and channel, so this is the cell stored above as pattern
    // 1, row 5, channel 1. Reading it back shows that the mask bits and the values after them
    // agree.
    EXPECT_EQ(m.patterns[1].cell(5, 1, 2), (XmCell{49, 0, 0x40, 0, -1}));
    EXPECT_EQ(m.patterns[1].cell(6, 1, 2), (XmCell{97, 0, 0, 0, -1}));
    expectPlayersAccept(bytes, {2, 2, 2, 0, 0});
}

namespace {

struct PathCase {
    const char* midi;
    const char* module;
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay beside
// PathCase. An empty path is spelled out because it would otherwise leave a blank in the failure
// message.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << (c.midi[0] ? c.midi : "(empty)");
}

class ModulePath : public ::testing::TestWithParam<PathCase> {};

} // namespace

// A dot counts as the start of an extension when it comes after the last slash and is not the
// first character of the file name. So "song.v2.mid" loses just ".mid", "tune." loses its bare
// dot, and ".mid" is kept whole and becomes ".mid.XM". The new extension is upper case whatever
// the old one was.
TEST_P(ModulePath, CutsAtTheLastDotOfTheFileName) { EXPECT_EQ(modulePathFor(GetParam().midi), GetParam().module); }

INSTANTIATE_TEST_SUITE_P(
    Paths, ModulePath,
    ::testing::Values(PathCase{"/music/TUNE.MID", "/music/TUNE.XM"}, PathCase{"/music/tune.mid", "/music/tune.XM"},
                      PathCase{"/music/tune", "/music/tune.XM"}, PathCase{"/music/song.v2.mid", "/music/song.v2.XM"},
                      // a dot in a directory name is no extension
                      PathCase{"/music.old/tune", "/music.old/tune.XM"}, PathCase{"a.b/tune", "a.b/tune.XM"},
                      PathCase{"/a.b/.hidden", "/a.b/.hidden.XM"}, PathCase{"tune.", "tune.XM"},
                      PathCase{".mid", ".mid.XM"}, PathCase{"./tune", "./tune.XM"}, PathCase{"", ".XM"}));

// ---- samples ----------------------------------------------------------------

namespace {

// One sample with its settings and the header expected from them. The source side counts in
// samples and the expected side in bytes, so an unchanged 16-bit loop of 3000 appears as 6000.
struct SampleCase {
    const char* what;
    bool source16;
    size_t count;                // source samples
    uint32_t loopStart, loopLength; // source samples
    int relativeNote, finetune;
    int16_t optimization;        // OptConvert16To8, OptResample
    int16_t percent;             // Settings.Resample
    // expected header
    uint32_t length;             // bytes
    bool out16;
    // Loops are scaled in samples too. A 16-bit start of 1001 becomes 500 samples, 1000 bytes;
    // halving its 2002 bytes directly would give 1001, in the middle of a sample.
    uint32_t outLoopStart, outLoopLength; // bytes
    // Note and finetune are one tuning of 128 steps per semitone. Half the rate takes off 1536:
    // note 20, finetune 37 is 2597, leaving 1061, which is 8 and 37. Note 5, finetune 37 is 677,
    // leaving -859, which splits toward zero into -6 and -91.
    int outRelativeNote, outFinetune;
    // The stride is the number of source samples per written one, 100 / percent. At 75 % it is no
    // whole number, so those cases give 0 and rely on the header checks.
    int stride;                  // data = source[(j + 1) * stride - 1] (>> 8 when converted); 0: not checked
};

void PrintTo(const SampleCase& c, std::ostream* os) {
    *os << c.what;
}

class SampleWriting : public ::testing::TestWithParam<SampleCase> {};

} // namespace

TEST_P(SampleWriting, HeaderAndDataFollowTheOptionWord) {
    const SampleCase& c = GetParam();
    const std::vector<int> values = triangle(c.count, c.source16 ? 30000 : 100);
    XiSample s = withLoop(c.source16 ? xiSample16(values, "wave") : xiSample8(values, "wave"), c.loopStart,
                          c.loopLength);
    s.relativeNote = int8_t(c.relativeNote);
    s.finetune = int8_t(c.finetune);
    s.volume = 48;
    s.panning = 99;
    WriterRig rig;
    // The program number does not matter to the module: program 5 is the sole instrument used here
    // and is written as instrument 0.
    rig.addProgram(5, makeXi({s}));
    rig.settings.Optimization = c.optimization;
    rig.settings.Resample = c.percent;
    ASSERT_EQ(rig.check(), 1);
    EXPECT_EQ(rig.stats.samples, 1);
    // The option word holds the percentage in its low bits, 0x4000 for resampling and 0x8000 for
    // the conversion to 8 bits; both at 50 % make 0xC032. The percentage is present even without
    // resampling, and the conversion bit is set even for 8-bit data, where it has no effect when
    // the sample is written.
    uint16_t word = uint16_t(c.percent);
    if (c.optimization & OptResample) word |= 0x4000;
    if (c.optimization & OptConvert16To8) word |= 0x8000;
    EXPECT_EQ(rig.stats.sampleOptions, std::vector<uint16_t>{word});
    ASSERT_EQ(rig.compile(), 1);

    const XmModuleData m = rig.parsed();
    ASSERT_TRUE(m.ok) << m.error; // also: exactly `length` data bytes follow
    ASSERT_EQ(m.instruments.size(), 1u);
    ASSERT_EQ(m.instruments[0].samples.size(), 1u);
    const XmSampleData& out = m.instruments[0].samples[0];
    EXPECT_EQ(out.length, c.length);
    EXPECT_EQ(out.is16Bit(), c.out16);
    EXPECT_EQ(out.loopStart, c.outLoopStart);
    EXPECT_EQ(out.loopLength, c.outLoopLength);
    EXPECT_EQ(out.relativeNote, c.outRelativeNote);
    EXPECT_EQ(out.finetune, c.outFinetune);
    // The two low bits of the type are the loop kind; the 16-bit flag is a separate bit and is
    // checked through is16Bit above.
    EXPECT_EQ(out.type & 3, c.loopLength ? 1 : 0);
    EXPECT_EQ(out.volume, 48);
    EXPECT_EQ(out.panning, 99);
    EXPECT_EQ(out.data.size(), c.length);
    if (c.stride) {
        // The module stores differences, so the waveform is compared after they have been summed
        // up again.
        const std::vector<int> got = out.values();
        const bool converted = c.source16 && !c.out16;
        std::vector<int> want;
        // Each written value is the last one of its group of source samples, since the copy sums
        // the changes up to that position. At 50 % of 10001 samples k runs 2, 4 ... 10000, giving
        // 5000 values and leaving the last source sample out. Resampled or converted data match
        // exactly just as long as no difference is clipped, so the wave must be smooth enough.
        for (size_t k = size_t(c.stride); k <= values.size(); k += size_t(c.stride))
            want.push_back(converted ? values[k - 1] >> 8 : values[k - 1]);
        EXPECT_EQ(got, want);
    }
    expectPlayersAccept(rig.bytes(), {2, 1, 1, 1, 1});
}

// The tests are named by index because the descriptions contain spaces and percent signs, which
// GoogleTest does not accept in a test name. A new case is best added at the end, so that the
// existing names keep their meaning.
INSTANTIATE_TEST_SUITE_P(
    Options, SampleWriting,
    ::testing::Values(
        SampleCase{"16-bit copied", true, 10000, 1000, 3000, 3, 20, 0, 100, 20000, true, 2000, 6000, 3, 20, 1},
        SampleCase{"8-bit copied", false, 10000, 1000, 3000, -2, -7, 0, 100, 10000, false, 1000, 3000, -2, -7, 1},
        SampleCase{"16-bit of 10000 samples to 8 bits", true, 10000, 1000, 3000, 0, 0, OptConvert16To8, 100, 10000,
                   false, 1000, 3000, 0, 0, 1},
        SampleCase{"8-bit data ignore the 8-bit conversion", false, 1000, 100, 300, 0, 0, OptConvert16To8, 100, 1000,
                   false, 100, 300, 0, 0, 1},
        SampleCase{"8-bit of 10001 samples at 50 %", false, 10001, 1001, 3001, 20, 37, OptResample, 50, 5000, false,
                   500, 1500, 8, 37, 2},
        SampleCase{"a tuning that turns negative truncates toward zero", false, 1000, 0, 0, 5, 37, OptResample, 50, 500,
                   false, 0, 0, -6, -91, 2},
        SampleCase{"16-bit of 10001 samples at 50 %", true, 10001, 1001, 3001, 0, -50, OptResample, 50, 10000, true,
                   1000, 3000, -12, -50, 2},
        SampleCase{"16-bit to 8 bits and at 50 %", true, 10001, 1001, 3001, 12, 0, OptConvert16To8 | OptResample, 50,
                   5000, false, 500, 1500, 0, 0, 2},
        SampleCase{"75 % lowers the tuning by 637", false, 1000, 100, 300, 0, 0, OptResample, 75, 750, false, 75, 225,
                   -4, -125, 0},
        SampleCase{"75 % from relative note 2, finetune 100", false, 1000, 100, 300, 2, 100, OptResample, 75, 750,
                   false, 75, 225, -2, -25, 0},
        SampleCase{"25 % is two octaves", true, 1000, 0, 0, 0, 0, OptResample, 25, 500, true, 0, 0, -24, 0, 4},
        SampleCase{"100 % changes nothing", false, 999, 10, 20, 1, 1, OptResample, 100, 999, false, 10, 20, 1, 1, 1}),
    [](const ::testing::TestParamInfo<SampleCase>& p) { return "case" + std::to_string(p.index); });

// Clipped differences carry their excess into the next one, so the rebuilt
// waveform catches up with the source.
TEST(XmWriterSamples, AClippedDifferenceIsCarriedIntoTheNext) {
    WriterRig rig;
    // At 50 % the differences to be written are 100, -200, 0 and 0. The second is cut to -128 with
    // -72 carried, so the waveform stands at -28. The third becomes 0 - 72 and reaches -100, and
    // nothing is left for the fourth.
    rig.addProgram(0, makeXi({xiSample8({0, 100, 0, -100, 0, -100, 0, -100})}));
    rig.settings.Optimization = OptResample;
    rig.settings.Resample = 50;
    ASSERT_EQ(rig.check(), 1);
    ASSERT_EQ(rig.compile(), 1);
    const XmModuleData m = rig.parsed();
    ASSERT_TRUE(m.ok) << m.error;
    // Every second value: 100, -100, -100, -100; the step of -200 is cut at -128.
    EXPECT_EQ(m.instruments[0].samples[0].values(), (std::vector<int>{100, -28, -100, -100}));
}

// Each written sample takes the next option word; samples without data take none.
TEST(XmWriterSamples, EverySampleUsesItsOwnOptionWordAndARecompileSeesChangedWords) {
    const std::vector<int> wave = triangle(4000, 20000);
    WriterRig rig;
    rig.addProgram(0, makeXi({xiSample16(wave, "a"), xiSample8({}, "empty"), xiSample16(wave, "b")}));
    rig.addProgram(1, makeXi({xiSample16(wave, "c")}));
    ASSERT_EQ(rig.check(), 1);
    ASSERT_EQ(rig.stats.samples, 3);
    // The words are replaced between check and compile. Their index runs on across instruments:
    // word 0 belongs to "a", word 1 to "b", as "empty" takes none, and word 2 to "c" in the second
    // instrument. A word of 0 has neither flag, so its percentage of 0 is not used.
    rig.stats.sampleOptions = {0, uint16_t(kOptionTo8Bit | 100), uint16_t(kOptionResample | 50)};
    ASSERT_EQ(rig.compile(), 1);
    XmModuleData m = rig.parsed();
    ASSERT_TRUE(m.ok) << m.error;
    ASSERT_EQ(m.instruments.size(), 2u);
    EXPECT_EQ(m.instruments[0].samples[0].length, 8000u);
    EXPECT_TRUE(m.instruments[0].samples[0].is16Bit());
    EXPECT_TRUE(m.instruments[0].samples[1].empty() || m.instruments[0].samples[1].length == 0);
    EXPECT_EQ(m.instruments[0].samples[2].length, 4000u);
    EXPECT_FALSE(m.instruments[0].samples[2].is16Bit());
    // 4000 samples at 50 % are 2000, still 16 bits wide, hence 4000 bytes. The length equals that
    // of "b", which got there by losing half its width, so the tuning below tells the two apart.
    EXPECT_EQ(m.instruments[1].samples[0].length, 4000u);
    EXPECT_EQ(m.instruments[1].samples[0].relativeNote, -12);
    // The players count four samples where the statistics count three: the empty one still has its
    // header.
    expectPlayersAccept(rig.bytes(), {2, 1, 1, 2, 4});

    // Built already: a second compile keeps the image.
    rig.stats.sampleOptions = {0, 0, 0};
    // The bytes are copied before the second compile, so that a rebuilt image could not be
    // compared with itself.
    const std::vector<uint8_t> before = rig.bytes();
    ASSERT_EQ(rig.compile(), 1);
    EXPECT_EQ(rig.bytes(), before);
    // Released: the next compile uses the new words.
    rig.image.release();
    ASSERT_EQ(rig.compile(), 1);
    m = rig.parsed();
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.instruments[0].samples[2].length, 8000u);
    EXPECT_EQ(m.instruments[1].samples[0].length, 8000u);
    EXPECT_EQ(m.instruments[1].samples[0].values(), wave);
}

// ---- drum kits and the sample limit -------------------------------------------

namespace {

// The empty slots are sample numbers within the kit; the count is that of the samples written with
// data.
struct DrumCase {
    const char* what;
    int16_t optimization;
    std::vector<int> emptySlots;
    uint16_t samples;
};

void PrintTo(const DrumCase& c, std::ostream* os) {
    *os << c.what;
}

class DrumSamples : public ::testing::TestWithParam<DrumCase> {};

} // namespace

TEST_P(DrumSamples, SampleZeroAndUnplayedSamplesBecomeEmptyHeaders) {
    const DrumCase& c = GetParam();
    XiSpec kit;
    kit.name = "kit";
    // Each sample has its own length and peak, from 100 values at 50 to 130 values at 53, so a
    // sample written into the wrong slot would not match.
    for (int s = 0; s < 4; ++s) kit.samples.push_back(xiSample8(triangle(size_t(100 + 10 * s), 50 + s), "s" + std::to_string(s)));
    kit.noteMap[36] = 1;
    kit.noteMap[38] = 2;
    kit.noteMap[42] = 3;
    WriterRig rig;
    rig.addDrumKit(0, makeXi(kit));
    // The use counts are indexed by kit and then by sample. Sample 0 is left at zero as well, but
    // it is written empty whatever the setting, because it serves as the kit's silent sample.
    rig.stats.drumSampleUse[0][1] = 4;
    rig.stats.drumSampleUse[0][3] = 1; // sample 2 was never played
    rig.settings.Optimization = c.optimization;
    ASSERT_EQ(rig.check(), 1);
    EXPECT_EQ(rig.stats.samples, c.samples);
    ASSERT_EQ(rig.compile(), 1);
    const XmModuleData m = rig.parsed();
    ASSERT_TRUE(m.ok) << m.error;
    // Dropped samples keep their headers. The numbering therefore stays as it was, and the note
    // map still leads note 36 to sample 1.
    ASSERT_EQ(m.instruments[0].samples.size(), 4u);
    EXPECT_EQ(m.instruments[0].noteMap[36], 1);
    for (int s = 0; s < 4; ++s) {
        const XmSampleData& out = m.instruments[0].samples[size_t(s)];
        const bool empty = std::find(c.emptySlots.begin(), c.emptySlots.end(), s) != c.emptySlots.end();
        EXPECT_EQ(out.empty(), empty) << "sample " << s;
        if (!empty) {
            EXPECT_EQ(out.values(), triangle(size_t(100 + 10 * s), 50 + s)) << "sample " << s;
        }
    }
    expectPlayersAccept(rig.bytes(), {2, 1, 1, 1, 4});
}

// Of four samples, the first case drops 0 and 2 and counts two; the second drops just sample 0 and
// counts three.
INSTANTIATE_TEST_SUITE_P(Kits, DrumSamples,
                         ::testing::Values(DrumCase{"unused drums removed", OptRemoveUnusedDrumSamples, {0, 2}, 2},
                                           DrumCase{"unused drums kept", 0, {0}, 3}));

TEST(XmWriterInstruments, MoreThanSixteenSamplesWriteSixteenAndSaySo) {
    std::vector<XiSample> samples;
    // The peak is 10 plus the sample number, which makes every sample recognisable by its values.
    for (int s = 0; s < 18; ++s) samples.push_back(xiSample8(triangle(50, 10 + s, 10), "s" + std::to_string(s)));
    WriterRig rig;
    rig.addProgram(0, makeXi(samples));
    ASSERT_EQ(rig.check(), 1);
    EXPECT_EQ(rig.stats.samples, 16);
    ASSERT_EQ(rig.compile(), 1);
    const XmModuleData m = rig.parsed();
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.instruments[0].sampleCount, 16);
    ASSERT_EQ(m.instruments[0].samples.size(), 16u);
    // A peak of 25 is that of sample 15, so the first sixteen are the ones kept, in their order.
    EXPECT_EQ(m.instruments[0].samples[15].values(), triangle(50, 25, 10));
    expectPlayersAccept(rig.bytes(), {2, 1, 1, 1, 16});
}

namespace {

struct BadInstrumentCase {
    const char* what;
    bool drumKit;
    std::vector<uint8_t> file; // empty: no file at all
    int error;
};

void PrintTo(const BadInstrumentCase& c, std::ostream* os) {
    *os << c.what;
}

class BadInstrument : public ::testing::TestWithParam<BadInstrumentCase> {};

} // namespace

// Check and compile each have to find the failure themselves and report the same code and path.
TEST_P(BadInstrument, CheckAndCompileFailWithThePath) {
    const BadInstrumentCase& c = GetParam();
    WriterRig rig;
    std::string path;
    // For a missing file a one-byte placeholder is written first and removed below. The settings
    // then still name a path at which nothing can be opened.
    if (c.drumKit) path = rig.addDrumKit(2, c.file.empty() ? std::vector<uint8_t>{1} : c.file);
    else path = rig.addProgram(9, c.file.empty() ? std::vector<uint8_t>{1} : c.file);
    if (c.file.empty()) std::filesystem::remove(path);
    setLastError(0, "");
    EXPECT_EQ(rig.check(), 0);
    EXPECT_EQ(writerLastError(), c.error);
    EXPECT_EQ(writerLastErrorName(), path);
    // The error is cleared again, so that the one left by check cannot pass for an error reported
    // by compile.
    setLastError(0, "");
    EXPECT_EQ(rig.compile(), 0);
    EXPECT_EQ(writerLastError(), c.error);
    EXPECT_EQ(writerLastErrorName(), path);
    // After a failed compile, release must bring the image back to the unbuilt state, whatever was
    // already appended to it.
    rig.image.release();
    EXPECT_FALSE(rig.image.built());
}

// A PAT file is accepted for a program but refused for a drum kit, with the same error as an
// unknown format.
INSTANTIATE_TEST_SUITE_P(
    Failures, BadInstrument,
    ::testing::Values(BadInstrumentCase{"missing program file", false, {}, ConvErrOpenInstrument},
                      BadInstrumentCase{"missing drum kit", true, {}, ConvErrOpenInstrument},
                      BadInstrumentCase{"unknown format", false, std::vector<uint8_t>(600, 0x55), ConvErrUnsupportedType},
                      BadInstrumentCase{"drum kit that is a PAT", true, makePat({patWave16({0, 100, -100})}),
                                        ConvErrUnsupportedType}));

// A 16-bit sample whose stored length is odd (2 n + 1 bytes) is copied as n
// values, 2 n bytes; a header that kept 2 n + 1 would put every byte of the
// module after it one place off. The header states the bytes that follow it.
TEST(XmWriterSamples, AnOddLengthOf16BitDataMatchesItsHeader) {
    XiSample odd = xiSample16(triangle(1000, 20000));
    odd.data.push_back(0x55); // 2001 bytes
    WriterRig rig;
    rig.addProgram(0, makeXi({odd, xiSample8(triangle(100, 50))}));
    ASSERT_EQ(rig.check(), 1);
    ASSERT_EQ(rig.compile(), 1);
    const XmModuleData m = rig.parsed();
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.instruments[0].samples[0].length % 2, 0u);
    // The second sample shows a misplaced byte: its data follow the first sample's, so a stated
    // length of 2001 with 2000 bytes written would make it start one byte late.
    EXPECT_EQ(m.instruments[0].samples[1].values(), triangle(100, 50));
    expectPlayersAccept(rig.bytes(), {2, 1, 1, 1, 2});
}

// A 16-bit sample of a single byte holds no whole sample: it is not counted,
// so the option words of the samples after it stay theirs.
TEST(XmWriterSamples, ASingleByteOf16BitDataIsNoSample) {
    // The sample is made empty first, which sets the 16-bit flag, and then gets one byte, half a
    // value.
    XiSample tiny = xiSample16({});
    tiny.data = {0x55};
    WriterRig rig;
    rig.addProgram(0, makeXi({tiny, xiSample8(triangle(100, 50))}));
    ASSERT_EQ(rig.check(), 1);
    EXPECT_EQ(rig.stats.samples, 1);
    EXPECT_EQ(rig.stats.sampleOptions.size(), 1u);
    ASSERT_EQ(rig.compile(), 1);
    const XmModuleData m = rig.parsed();
    ASSERT_TRUE(m.ok) << m.error;
    // The header is still written, with length 0, so the sample after it remains number 1.
    EXPECT_EQ(m.instruments[0].samples[0].length, 0u);
    EXPECT_EQ(m.instruments[0].samples[1].values(), triangle(100, 50));
}

// An instrument file without samples still makes a complete instrument.
TEST(XmWriterInstruments, AnInstrumentWithoutSamples) {
    WriterRig rig;
    rig.addProgram(0, makeXi(std::vector<XiSample>{}, "empty"));
    rig.addProgram(1, makeXi({xiSample8(triangle(300, 40))}, "after"));
    ASSERT_EQ(rig.check(), 1);
    EXPECT_EQ(rig.stats.samples, 1);
    ASSERT_EQ(rig.compile(), 1);
    const XmModuleData m = rig.parsed();
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.instruments[0].sampleCount, 0);
    // The second instrument can be read correctly only if the first one, without sample headers or
    // data, ends exactly where the parser expects.
    EXPECT_EQ(m.instruments[1].samples[0].values(), triangle(300, 40));
    expectPlayersAccept(rig.bytes(), {2, 1, 1, 2, 1});
}
