// Truncated and corrupted files of every format: the layer answers 0 or
// reads within the file, never hangs, and no reader accepts a file in any
// operation that its detection refuses.
#include <random>

#include "InstrumentFileTestHelpers.h"
#include "instruments/formats/InstrumentFormat.h"

namespace korven::test {
namespace {

// Takes one small valid file per format, damages it by cutting it, changing random bytes or
// writing runs of 0xFF, and runs the reading code over every result. checkFile does this in two
// passes: it first asks each format's operations directly through an InstrumentReader, then opens
// the same file through the public functions and reads its samples. The damage tests stop at the
// first fatal failure. The last test reads an intact file far beyond its end instead.
struct Fixture {
    const char* what;
    std::vector<uint8_t> bytes;
};

// The files use loops, envelopes, both sample widths and several packings, so that damage reaches
// the code for these too and not just the plain headers.
std::vector<Fixture> fixtures() {
    XiSpec xi;
    xi.samples = {xiSample16({0, 100, -100, 5}), xiSample8({1, 2, 3})};
    xi.samples[0].loopKind = 1;
    xi.samples[0].loopLength = 4;

    PatWave looped = patWave16({1, 2, 3, 4, 5});
    // Bit 0 must stay set because the data are 16-bit, and bit 1 stays clear because they are
    // signed. The loop end of 8 lies within the wave's ten bytes.
    looped.modes = 0x25;
    looped.loopEnd = 8;

    SmpSpec smp;
    smp.values = {5, -5, 500, -500, 7};
    smp.loops = {{1, 3, 1}};

    IstSpec ist;
    ist.samples = {istSample({1, -1, 100}, IstPacking::Bits8, false, 1),
                   istSample({1000, -1000, 3}, IstPacking::Bits16, true, 2),
                   istSample({7, 8, 9, 10}, IstPacking::None, true, 3)};
    // The notes name samples 3, 1 and 2, so a note's position in the list does not match its
    // sample number.
    IstNote a, b, c;
    a.sampleNumber = 3;
    a.lastNote = 30;
    a.volumeEnvelope = 0x41;
    a.panningEnvelope = 0x42;
    b.sampleNumber = 1;
    b.lastNote = 60;
    c.sampleNumber = 2;
    ist.notes = {a, b, c};
    ist.volumeEnvelopes = std::vector<IstEnvelope>{IstEnvelope{1, {{1, 64}, {4, 0}}, 0x10, 0}};
    ist.panningEnvelopes = std::vector<IstEnvelope>{IstEnvelope{2, {{1, 32}, {9, 0}}, 0x20, 0x10}};

    return {
        {"XI", makeXi(xi)},
        {"PAT", makePat({looped, patWave8({-1, 1}, false)})},
        {"SMP", makeSmp(smp)},
        {"IST", makeIst(ist)},
    };
}

// Runs every query and reads every sample to its end. Each sample's length
// must lie within the file, so the reading loops are bounded by it.
void exerciseOpenFile(int64_t fileSize) {
    char name[31] = {};
    InstrumentHeader instrument;
    GetInstrumentName(name, 30);
    GetInstrumentHeader(instrument);
    const int count = GetSampleCount();
    // A damaged count can be huge, so at most 64 samples are tried.
    for (int i = 0; i < std::min(count, 64); ++i) {
        GetSampleName(name, 30, i);
        SampleHeader sample;
        const int result = GetSampleHeader(sample, i);
        if (result == 0) continue;
        const uint16_t flags = ReaderFlagsOf(result, sample);
        // Packed samples can be longer once unpacked than the file that holds them, so only
        // unpacked ones are held to the file's size.
        const bool packed = (flags & 0x6000) != 0;
        if (!packed) {
            ASSERT_LE(int64_t(sample.length.get()), fileSize);
        }
        // The looser limit for packed data: a file of 100 bytes allows a length of 168. Without a
        // limit a damaged length could keep the loop below running for billions of reads.
        ASSERT_LE(int64_t(sample.length.get()), fileSize * 8 / 5 + 8);
        if (!SeekSampleData(i)) continue;
        const bool sixteenBit = (flags & 0x10) != 0;
        // The length is in bytes, so 16-bit samples need half as many reads, and an odd last byte
        // is left out. The values are discarded; what counts is that the reads return.
        for (uint32_t n = sample.length.get() / (sixteenBit ? 2 : 1); n > 0; --n)
            sixteenBit ? ReadSamples16(1, flags) : ReadSamples8(1, flags);
    }
}

// Whatever a format's operations accept, its detection accepts too.
void expectReadsImplyDetection(InstrumentReader& reader, const std::string& what) {
    for (const InstrumentFormat* format : kInstrumentFormats) {
        // A format that accepts the file is skipped, since its operations may then answer either
        // way. One that refuses it must give 0 from all six.
        if (format->detect(reader)) continue;
        char name[40] = {};
        InstrumentHeader instrument{};
        SampleHeader sample{};
        EXPECT_EQ(format->instrumentName(reader, name, 30), 0) << format->name << " on " << what;
        EXPECT_EQ(format->sampleCount(reader), 0) << format->name << " on " << what;
        EXPECT_EQ(format->sampleName(reader, name, 30, 0), 0) << format->name << " on " << what;
        EXPECT_EQ(format->instrumentHeader(reader, instrument), 0) << format->name << " on " << what;
        EXPECT_EQ(format->sampleHeader(reader, sample, 0), 0) << format->name << " on " << what;
        EXPECT_EQ(format->seekSample(reader, 0), 0) << format->name << " on " << what;
    }
}

void checkFile(TempDir& dir, const std::vector<uint8_t>& bytes, const std::string& what) {
    const std::string path = dir.file("damaged");
    writeFile(path, bytes);
    {
        InstrumentReader reader;
        ASSERT_TRUE(reader.open(path));
        expectReadsImplyDetection(reader, what);
    }
    ASSERT_EQ(OpenInstrumentFile(path), 1);
    // The result is ignored because a damaged file may rightly be refused. The sample count is
    // then 0 and the reading loop does not run.
    DetectInstrumentFormat();
    exerciseOpenFile(int64_t(bytes.size()));
    // Reached even when a length check in exerciseOpenFile fails, since a fatal assertion leaves
    // only the function it stands in.
    CloseInstrumentFile();
}

TEST(InstrumentFileRobustness, EveryTruncation) {
    TempDir dir;
    for (const Fixture& f : fixtures()) {
        // Runs from the empty file up to and including the full length, so the undamaged file is
        // checked as well.
        for (size_t size = 0; size <= f.bytes.size(); ++size) {
            std::vector<uint8_t> cut(f.bytes.begin(), f.bytes.begin() + std::ptrdiff_t(size));
            checkFile(dir, cut, std::string(f.what) + " cut to " + std::to_string(size));
            // A fatal assertion ends checkFile but not this loop, which would go on and report the
            // same fault for many more sizes.
            if (HasFatalFailure()) return;
        }
    }
}

TEST(InstrumentFileRobustness, RandomCorruption) {
    TempDir dir;
    // One generator serves all formats, so the bytes of a given round depend on all rounds before
    // it. To repeat a reported round, run the test from its start.
    std::mt19937 random(20240601);
    for (const Fixture& f : fixtures()) {
        for (int round = 0; round < 300; ++round) {
            std::vector<uint8_t> bytes = f.bytes;
            // One to eight changes; two may hit the same byte, and a change may write the value
            // already there.
            const int changes = 1 + int(random() % 8);
            for (int c = 0; c < changes; ++c) {
                const size_t at = random() % bytes.size();
                // Mostly small values and 0xFF runs: they hit counts, sizes and flags.
                const uint8_t values[] = {0, 1, 2, 3, 0x7F, 0x80, 0xFF, uint8_t(random())};
                bytes[at] = values[random() % std::size(values)];
            }
            checkFile(dir, bytes, std::string(f.what) + " corrupted, round " + std::to_string(round));
            if (HasFatalFailure()) return;
        }
    }
}

// Sizes and counts at their largest: nothing is allocated or looped from them.
TEST(InstrumentFileRobustness, LargestSizesAndCounts) {
    TempDir dir;
    for (const Fixture& f : fixtures()) {
        // The window moves one byte at a time, so it covers each four-byte field whole, wherever
        // it starts. A file of 10 bytes gives the positions 0 to 6.
        for (size_t at = 0; at + 4 <= f.bytes.size(); ++at) {
            std::vector<uint8_t> bytes = f.bytes;
            for (size_t k = 0; k < 4; ++k) bytes[at + k] = 0xFF;
            checkFile(dir, bytes, std::string(f.what) + " with 0xFFFFFFFF at " + std::to_string(at));
            if (HasFatalFailure()) return;
        }
    }
}

TEST(InstrumentFileRobustness, ReadingPastTheEndOfTheFileStaysInTheBuffer) {
    TempDir dir;
    writeFile(dir.file("short.xi"), makeXi({xiSample8({1, 2, 3})}));
    ASSERT_EQ(OpenInstrumentFile(dir.file("short.xi")), 1);
    ASSERT_EQ(DetectInstrumentFormat(), 1);
    ASSERT_EQ(SeekSampleData(0), 1);
    int32_t sum = 0;
    // Asks for 10000 bytes where the sample holds three. Even 5000 values of -32768 add up to
    // -163840000, which fits the sum.
    for (int i = 0; i < 5000; ++i) sum += ReadSamples16(1, 0x10);
    (void)sum;
    ASSERT_EQ(SeekSampleData(0), 1);
    EXPECT_EQ(ReadSamples8(3, 0), 3) << "a seek refills the buffer from the file";
    CloseInstrumentFile();
}

} // namespace
} // namespace korven::test
