// SMP through the access layer, on fixtures and on a file written by sox.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fixtures/WaveWriter.h"
#include "instruments/access/InstrumentFileTestHelpers.h"

namespace korven::test {
namespace {

TEST_F(InstrumentFileTest, SmpInstrumentHeaderIsAPlainOneSampleInstrument) {
    SmpSpec spec;
    spec.name = "A name longer than twenty-two"; // 29 characters
    spec.values = {1, 2, 3};
    // The 3 is the number DetectInstrumentFormat returns for SMP in the sox test below. ASSERT
    // ends the test here on failure, since the header calls after it need an opened file.
    ASSERT_EQ(open(makeSmp(spec)), 3);
    InstrumentHeader header;
    ASSERT_EQ(GetInstrumentHeader(header), 1);
    // The field is compared by length because a name that fills all 22 bytes leaves no room for a
    // terminator: 19 characters up to the last space, then "twe".
    EXPECT_EQ(std::string(header.name, 22), "A name longer than twe");
    EXPECT_EQ(header.sampleCount.get(), 1);
    EXPECT_EQ(header.body.volumeEnvelope[0].x.get(), 0);
    EXPECT_EQ(header.body.volumeEnvelope[0].y.get(), 64);
    EXPECT_EQ(header.body.volumePoints, 1);
    EXPECT_EQ(header.body.volumeType, 1);
    EXPECT_EQ(header.body.fadeout.get(), 2560);
    // Every key must lead to sample 0, the only sample there is.
    for (uint8_t n : header.body.noteMap) EXPECT_EQ(n, 0);
    EXPECT_EQ(GetSampleCount(), 1);
}

TEST_F(InstrumentFileTest, SmpNamesStopAtAZeroByte) {
    SmpSpec spec;
    // The explicit length 12 keeps the inner zero and "hidden"; built from the literal alone, the
    // string would end after "short".
    spec.name = std::string("short\0hidden", 12);
    ASSERT_EQ(open(makeSmp(spec)), 3);
    char name[31];
    // Filling with 'x' shows which bytes the call writes. Byte 6 must come back as zero, neither
    // 'x' from the fill nor 'h' from behind the zero.
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(GetInstrumentName(name, 30), 1);
    EXPECT_EQ(std::string(name, 7), std::string("short\0\0", 7));
    ASSERT_EQ(GetSampleName(name, 30, 0), 1);
    EXPECT_EQ(std::string(name), "short");
    EXPECT_EQ(GetSampleName(name, 30, 1), 0);
    SampleHeader header;
    ASSERT_EQ(GetSampleHeader(header, 0), 1);
    EXPECT_EQ(std::string(header.name, 22), std::string("short") + std::string(17, '\0'))
        << "the bytes after the terminator are no part of the name";
}

// Loop records give their points in samples, while the expected start and length are in bytes, so
// each 16-bit sample counts twice.
struct LoopCase {
    const char* what;
    std::vector<SmpLoop> loops;
    int kind;
    uint32_t start, length; // bytes
};

class SmpLoopTest : public InstrumentFileTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(SmpLoopTest, RecordsAreTakenUntilTypeZero) {
    const LoopCase& c = GetParam();
    SmpSpec spec;
    spec.values = std::vector<int>(100, 0);
    spec.loops = c.loops;
    ASSERT_EQ(open(makeSmp(spec)), 3);
    SampleHeader header;
    ASSERT_EQ(GetSampleHeader(header, 0), 1) << c.what;
    // The low two bits hold the loop kind (0 none, 1 forward, 2 ping-pong) and 0x10 marks 16-bit
    // data, which must stay set whatever the loop is.
    EXPECT_EQ(header.type & 3, c.kind) << c.what;
    EXPECT_EQ(header.type & 0x10, 0x10) << c.what;
    EXPECT_EQ(header.loopStart.get(), c.start) << c.what;
    EXPECT_EQ(header.loopLength.get(), c.length) << c.what;
}

// Records {10, 20, 2} and {30, 50, 1} give start 30 * 2 = 60 and length (50 - 30) * 2 = 40. Type 7
// must leave kind 2 in place; masked with 3 it would turn into 3. For {20, 10} the length is held
// at 0 rather than wrapping to a huge unsigned value.
const LoopCase kLoopCases[] = {
    {"no records", {}, 0, 0, 0},
    {"first record of type 0", {{10, 20, 0}, {30, 40, 1}}, 0, 0, 0},
    {"forward", {{10, 20, 1}}, 1, 20, 20},
    {"ping-pong", {{10, 20, 2}}, 2, 20, 20},
    {"the last record wins", {{10, 20, 2}, {30, 50, 1}}, 1, 60, 40},
    {"an unknown type sets points but not the kind", {{10, 20, 2}, {30, 50, 7}}, 2, 60, 40},
    {"records after type 0 are ignored", {{10, 20, 1}, {0, 0, 0}, {30, 50, 2}}, 1, 20, 20},
    {"all eight taken",
     {{1, 2, 1}, {1, 2, 1}, {1, 2, 1}, {1, 2, 1}, {1, 2, 1}, {1, 2, 1}, {1, 2, 1}, {5, 9, 2}}, 2, 10, 8},
    {"an end before the start has no length", {{20, 10, 1}}, 1, 40, 0},
};

INSTANTIATE_TEST_SUITE_P(Loops, SmpLoopTest, ::testing::ValuesIn(kLoopCases));

TEST_F(InstrumentFileTest, SmpSampleHeaderTuningAndLength) {
    SmpSpec spec;
    spec.values = std::vector<int>(7, 0);
    spec.rate = 22050;
    spec.unityNote = 60;
    spec.loops = {{0, 0, 0}};
    ASSERT_EQ(open(makeSmp(spec)), 3);
    SampleHeader header;
    ASSERT_EQ(GetSampleHeader(header, 0), 1);
    EXPECT_EQ(header.length.get(), 14u);
    EXPECT_EQ(header.volume, 64);
    EXPECT_EQ(header.panning, 128);
    EXPECT_EQ(header.relativeNote, 4);
    EXPECT_EQ(header.finetune, 100);
    EXPECT_EQ(GetSampleHeader(header, 1), 0);
}

TEST_F(InstrumentFileTest, SmpValuesAreAbsoluteSigned16Bit) {
    SmpSpec spec;
    // The first values are 0x0100 and 0x0302, so swapped or shifted bytes show at once. From i =
    // 64 the high byte is 0x81 and the values turn negative, which checks the sign.
    for (int i = 0; i < 700; ++i) // counting bytes 0, 1, 2, ... in the data
        spec.values.push_back(int16_t(uint16_t(((2 * i) & 0xFF) | (((2 * i + 1) & 0xFF) << 8))));
    ASSERT_EQ(open(makeSmp(spec)), 3);
    EXPECT_EQ(readSample(0), spec.values);
    ASSERT_EQ(SeekSampleData(0), 1);
    EXPECT_EQ(ReadSamples16(3, 0x10), spec.values[2]);
    // A read returns the change since the value where the last read ended, not an absolute value:
    // the first gives 0x0504 - 0 = 1284, this one 0x0908 - 0x0504 = 1028. Seeking first restarts
    // that count from zero.
    EXPECT_EQ(ReadSamples16(2, 0x10), spec.values[4] - spec.values[2]);
    EXPECT_EQ(SeekSampleData(1), 0);
}

TEST_F(InstrumentFileTest, SmpHasNo8BitReads) {
    SmpSpec spec;
    spec.values = {1000, 2000};
    ASSERT_EQ(open(makeSmp(spec)), 3);
    ASSERT_EQ(SeekSampleData(0), 1);
    EXPECT_EQ(ReadSamples8(1, 0), 0);
    EXPECT_EQ(ReadSamples16(1, 0x10), 1000) << "the 8-bit call consumed nothing";
}

TEST_F(InstrumentFileTest, SmpWithoutItsTrailerHasNoSampleHeader) {
    SmpSpec spec;
    spec.values = {1, 2, 3};
    std::vector<uint8_t> file = makeSmp(spec);
    file.resize(file.size() - 9); // cuts the rate (and what follows it)
    ASSERT_EQ(open(file), 3);
    SampleHeader header;
    EXPECT_EQ(GetSampleHeader(header, 0), 0);
    // Here the trailer is complete and only the declared length is wrong. Two bytes per word make
    // 0xFFFFFFFE bytes, which overflows a signed 32-bit size and wraps an unsigned one as soon as
    // an offset is added.
    spec.lengthWords = 0x7FFFFFFF; // data far beyond the end of the file
    ASSERT_EQ(open(makeSmp(spec)), 3);
    EXPECT_EQ(GetSampleHeader(header, 0), 0);
    InstrumentHeader instrument;
    // The instrument header does not depend on the trailer or the data length, so it is still
    // delivered when the sample header is refused.
    EXPECT_EQ(GetInstrumentHeader(instrument), 1);
}

// sox writes SampleVision files itself: a check against a writer nobody
// here wrote.
TEST_F(InstrumentFileTest, SmpWrittenBySoxReadsBack) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    std::vector<int16_t> samples;
    // A sawtooth from -10000 to at most 9999, so it fits 16 bits. Neighbours always differ, which
    // makes a lost or shifted sample visible.
    for (int i = 0; i < 3000; ++i) samples.push_back(int16_t((i * 37) % 20000 - 10000));
    const std::string wav = dir.file("in.wav");
    const std::string smp = dir.file("out.smp");
    WaveWriter().format(1, 22050, 16).data16(samples).writeTo(wav);
    ASSERT_EQ(std::system(("sox '" + wav + "' '" + smp + "' 2>/dev/null").c_str()), 0);
    ASSERT_EQ(IsInstrumentFile(smp), 1);
    ASSERT_EQ(OpenInstrumentFile(smp), 1);
    ASSERT_EQ(DetectInstrumentFormat(), 3);
    SampleHeader header;
    ASSERT_EQ(GetSampleHeader(header, 0), 1);
    EXPECT_EQ(header.length.get(), 6000u);
    EXPECT_EQ(header.type, 0x10) << "no loop";
    EXPECT_EQ(header.relativeNote, 4) << "22050 Hz, unity note 60";
    EXPECT_EQ(header.finetune, 100);
    const std::vector<int> values = readSample(0);
    ASSERT_EQ(values.size(), samples.size());
    // The sizes were compared first, so the index is valid in both vectors; ASSERT stops at the
    // first difference instead of reporting thousands.
    for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(values[i], samples[i]) << i;
}

} // namespace
} // namespace korven::test
