// Detection: table order, display names, and the files each format refuses.
#include <functional>
#include <latch>
#include <random>
#include <stdexcept>
#include <thread>

#include "InstrumentFileTestHelpers.h"
#include "instruments/formats/InstrumentFormat.h"

namespace korven::test {
namespace {

// Builds small instrument files in memory, a valid one for each format plus variants with a
// changed field, a cut end or noise, and checks which format number detection gives them. The
// table of cases runs through the fixture's open(), while the later tests call the open, detect,
// query and close functions themselves. Those functions share a current file and a current format,
// kept per thread, so a query gives an answer only after an open and then a successful detection
// on the same thread. The last test needs no file and checks how reader flags are derived from a
// result.
std::vector<uint8_t> validXi() { return makeXi({xiSample16({0, 100, -100}), xiSample8({1, 2, 3})}); }
std::vector<uint8_t> validPat() { return makePat({patWave16({0, 1000, -1000}), patWave8({5, 6})}); }
std::vector<uint8_t> validSmp() {
    SmpSpec spec;
    spec.values = {0, 5, -5};
    return makeSmp(spec);
}
// Returned as a spec and not as bytes, so that a case can change one property before makeIst
// encodes it.
IstSpec validIstSpec() {
    IstSpec spec;
    spec.notes = {IstNote{}};
    spec.samples = {istSample({1, 2, 3})};
    return spec;
}
std::vector<uint8_t> validIst() { return makeIst(validIstSpec()); }

// Meant for sizes below the file's length: a larger size would append zero bytes instead of
// cutting.
std::vector<uint8_t> truncated(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// The offset is not checked, so it must lie inside the file.
std::vector<uint8_t> patched(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
}

// The fixed seed yields the same bytes on every run, so a refusal seen once is seen again. Each
// byte is the low eight bits of one random number.
std::vector<uint8_t> garbage(size_t size) {
    std::mt19937 random(1234);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = uint8_t(random());
    return bytes;
}

// A file that is a valid PAT and a valid IST at once: the first IST chunk is
// an unknown one whose data carry a whole PAT header.
std::vector<uint8_t> patAndIst() {
    std::vector<uint8_t> pat = makePat(PatSpec{});
    // The start of the IST takes the place of the PAT's first 11 bytes. Dropping just these keeps
    // the remaining PAT fields at the offsets where PAT detection reads them; a lead of another
    // length would shift them all.
    std::vector<uint8_t> lead(pat.begin() + 11, pat.end()); // file offset 11 onwards
    IstSpec spec = validIstSpec();
    spec.leadingChunks = istChunk("xx", lead);
    std::vector<uint8_t> bytes = makeIst(spec);
    return bytes;
}

// The bytes come from a function, so a file is built when its case runs and not while the table is
// initialised. The format counts from 1 in table order, and 0 means that no format accepts the
// file.
struct DetectCase {
    const char* what;
    std::function<std::vector<uint8_t>()> bytes;
    int format;
};

class DetectionTest : public InstrumentFileTest, public ::testing::WithParamInterface<DetectCase> {};

TEST_P(DetectionTest, FindsTheFirstFormatInTableOrder) {
    const DetectCase& c = GetParam();
    EXPECT_EQ(open(c.bytes()), c.format) << c.what;
    // Indexed by the expected format number, with an empty name at 0 because a refused file leaves
    // no format current.
    const char* names[] = {"", "FastTracker 2 XI", "Gravis UltraSound PAT", "SampleVision SMP", "DigiTrakker IST"};
    EXPECT_STREQ(InstrumentFormatName(), names[c.format]);
}

// Starts from a spec that is accepted, so a refusal can be traced to the one property the callback
// changed. The result still has to go through makeIst.
IstSpec istWith(std::function<void(IstSpec&)> change) {
    IstSpec spec = validIstSpec();
    change(spec);
    return spec;
}

// Unlike istWith this returns the encoded file. It gives the spec one wave first, so the refused
// cases are not files without waves.
std::vector<uint8_t> patWith(std::function<void(PatSpec&)> change) {
    PatSpec spec;
    spec.waves = {patWave16({1, 2})};
    change(spec);
    return makePat(spec);
}

// Header sizes are tested at their edge: an XI cut to 297 bytes is refused and one cut to 298 is
// accepted, even though its samples are gone. The PAT and SMP cuts at 238 and 115 bytes likewise
// stop one byte before the header is complete.
const DetectCase kDetectCases[] = {
    {"XI", validXi, 1},
    {"XI without samples", [] { return makeXi(std::vector<XiSample>{}); }, 1},
    {"XI with a wrong case in its magic", [] { return patched(validXi(), 9, 'i'); }, 0},
    {"XI header one byte short", [] { return truncated(validXi(), 297); }, 0},
    {"XI header complete, no samples present", [] { return truncated(validXi(), 298); }, 1},
    {"PAT", validPat, 2},
    {"PAT without waves", [] { return makePat(PatSpec{}); }, 2},
    {"PAT with two instruments", [] { return patWith([](PatSpec& s) { s.instrumentCount = 2; }); }, 0},
    {"PAT with two layers", [] { return patWith([](PatSpec& s) { s.layerCount = 2; }); }, 0},
    {"PAT with another id", [] { return patWith([](PatSpec& s) { s.id = "ID#000003"; }); }, 0},
    {"PAT header one byte short", [] { return truncated(validPat(), 238); }, 0},
    {"SMP", validSmp, 3},
    {"SMP version 2.0", [] { SmpSpec s; s.version = "2.0 "; return makeSmp(s); }, 0},
    {"SMP with a changed magic", [] { return patched(validSmp(), 16, 'a'); }, 0},
    {"SMP header one byte short", [] { return truncated(validSmp(), 115); }, 0},
    {"IST", validIst, 4},
    {"IST version 2", [] { return makeIst(istWith([](IstSpec& s) { s.version = 2; })); }, 0},
    {"IST with two instruments", [] { return makeIst(istWith([](IstSpec& s) { s.instrumentCount = 2; })); }, 0},
    {"IST without sample records", [] { return makeIst(istWith([](IstSpec& s) { s.withSampleRecords = false; })); }, 0},
    {"IST without sample data", [] { return makeIst(istWith([](IstSpec& s) { s.withSampleData = false; })); }, 0},
    {"IST after an unknown chunk", [] { return makeIst(istWith([](IstSpec& s) { s.leadingChunks = istChunk("ZZ", {1, 2, 3}); })); }, 4},
    {"IST magic only", [] { return truncated(validIst(), 5); }, 0},
    {"PAT that is also an IST", patAndIst, 2},
    {"empty file", [] { return std::vector<uint8_t>{}; }, 0},
    {"garbage", [] { return garbage(4096); }, 0},
    {"zeros", [] { return std::vector<uint8_t>(4096, 0); }, 0},
};

INSTANTIATE_TEST_SUITE_P(Files, DetectionTest, ::testing::ValuesIn(kDetectCases));

// Each valid file is accepted by its own format only, so that table order
// decides nothing for ordinary files.
TEST(FormatDetectors, AcceptOnlyTheirOwnFormat) {
    TempDir dir;
    // Must stay in the order of kInstrumentFormats, since the same index picks the file and the
    // format that owns it.
    const std::vector<uint8_t> files[] = {validXi(), validPat(), validSmp(), validIst()};
    for (int own = 0; own < kInstrumentFormatCount; ++own) {
        InstrumentReader reader;
        const std::string path = dir.file("f" + std::to_string(own));
        writeFile(path, files[own]);
        ASSERT_TRUE(reader.open(path));
        // All detectors run in turn on one reader, so none may depend on the file position an
        // earlier one left. A detector answers 1 or 0, not the table number that
        // DetectInstrumentFormat gives.
        for (int f = 0; f < kInstrumentFormatCount; ++f)
            EXPECT_EQ(kInstrumentFormats[f]->detect(reader), f == own ? 1 : 0)
                << kInstrumentFormats[f]->name << " on " << kInstrumentFormats[own]->name;
    }
    // The PAT+IST file really is both.
    InstrumentReader reader;
    // Here the order of the table does decide: both detectors accept the file, and the case table
    // expects 2 because PAT is asked before IST.
    writeFile(dir.file("both"), patAndIst());
    ASSERT_TRUE(reader.open(dir.file("both")));
    EXPECT_EQ(kPatFormat.detect(reader), 1);
    EXPECT_EQ(kIstFormat.detect(reader), 1);
}

TEST_F(InstrumentFileTest, PredicatesOpenDetectAndCloseAgain) {
    const std::string xi = write(validXi(), "a.xi");
    const std::string pat = write(validPat(), "a.pat");
    // Noise under a name that contains .xi: the answer has to come from the content.
    const std::string junk = write(garbage(600), "a.xi.bak");
    EXPECT_EQ(IsInstrumentFile(xi), 1);
    EXPECT_EQ(IsXiFile(xi), 1);
    EXPECT_EQ(IsInstrumentFile(pat), 1);
    EXPECT_EQ(IsXiFile(pat), 0);
    EXPECT_EQ(IsInstrumentFile(junk), 0);
    EXPECT_EQ(IsXiFile(junk), 0);
    EXPECT_EQ(IsInstrumentFile(dir.file("missing.xi")), 0);
    EXPECT_EQ(IsXiFile(dir.file("missing.xi")), 0);
    EXPECT_EQ(IsInstrumentFile(dir.path().string()), 0) << "a directory";
    // Closed afterwards: no format is current.
    EXPECT_STREQ(InstrumentFormatName(), "");
    // The last files asked about could not be opened, but the valid ones before them must not have
    // left a format behind either.
    EXPECT_EQ(GetSampleCount(), 0);
}

TEST_F(InstrumentFileTest, NothingOpenOrDetectedAnswersZero) {
    CloseInstrumentFile();
    CloseInstrumentFile(); // harmless twice
    EXPECT_EQ(OpenInstrumentFile(dir.file("missing")), 0);
    EXPECT_EQ(DetectInstrumentFormat(), 0);
    // Filled beforehand so that the check of name[0] proves the failing call stored an empty
    // string. The 23 bytes hold the 22 characters asked for and a terminator.
    char name[23] = "untouched";
    InstrumentHeader instrument;
    SampleHeader sample;
    EXPECT_EQ(GetInstrumentName(name, 22), 0);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(GetSampleCount(), 0);
    EXPECT_EQ(GetInstrumentHeader(instrument), 0);
    EXPECT_EQ(GetSampleHeader(sample, 0), 0);
    EXPECT_EQ(SeekSampleData(0), 0);
    EXPECT_EQ(ReadSamples8(1, 0), 0);
    EXPECT_EQ(ReadSamples16(1, 0x10), 0);

    // Opened but not detected: still no format.
    ASSERT_EQ(OpenInstrumentFile(write(validXi())), 1);
    // The open XI holds two samples, so 0 here comes from the missing detection and not from an
    // empty file.
    EXPECT_EQ(GetSampleCount(), 0);
    EXPECT_STREQ(InstrumentFormatName(), "");
    // A failed detection leaves no format current either.
    CloseInstrumentFile();
    ASSERT_EQ(OpenInstrumentFile(write(garbage(1000))), 1);
    EXPECT_EQ(DetectInstrumentFormat(), 0);
    EXPECT_EQ(GetSampleCount(), 0);
}

TEST_F(InstrumentFileTest, OpeningAnotherFileForgetsTheFormat) {
    ASSERT_EQ(open(validXi()), 1);
    // Opened without a close in between. If the format of the XI survived, the name would still be
    // that of the XI and queries would read a PAT by XI rules.
    ASSERT_EQ(OpenInstrumentFile(write(validPat(), "b.pat")), 1);
    EXPECT_STREQ(InstrumentFormatName(), "");
    EXPECT_EQ(DetectInstrumentFormat(), 2);
}

// The guard closes the file it opened, or the one it took over, on every way
// out of its scope; a path that does not open leaves opened() false.
TEST_F(InstrumentFileTest, TheGuardClosesTheFileOnEveryWayOut) {
    // DetectInstrumentFormat serves as the probe in this test: for this file it gives 1 while the
    // file is open and 0 once it is closed.
    const std::string xi = write(validXi());
    {
        const InstrumentFileGuard file(xi);
        ASSERT_TRUE(file.opened());
        EXPECT_EQ(DetectInstrumentFormat(), 1);
    }
    EXPECT_EQ(DetectInstrumentFormat(), 0) << "closed at the end of its scope";

    const auto readAndFail = [&xi] {
        const InstrumentFileGuard file(xi);
        // Throws only after a successful detection, so the expected exception also proves that the
        // guard had opened the file.
        if (DetectInstrumentFormat() == 1) throw std::runtime_error("reading failed");
    };
    EXPECT_THROW(readAndFail(), std::runtime_error);
    EXPECT_EQ(DetectInstrumentFormat(), 0) << "closed when an exception leaves its scope";

    ASSERT_EQ(OpenInstrumentFile(xi), 1);
    {
        // Without a path the guard adopts the file that is already open, and its destructor closes
        // it as if it had opened it.
        const InstrumentFileGuard file;
        EXPECT_TRUE(file.opened());
    }
    EXPECT_EQ(DetectInstrumentFormat(), 0) << "the file opened before the guard was taken over and closed";

    const InstrumentFileGuard missing(dir.file("missing.xi"));
    EXPECT_FALSE(missing.opened());
    EXPECT_EQ(DetectInstrumentFormat(), 0);
}

// The open file and its format belong to the thread that opened them.
TEST(InstrumentFileThreads, EachThreadHasItsOwnOpenFile) {
    TempDir dir;
    writeFile(dir.file("a.xi"), makeXi({xiSample16({7, 8, 9})}));
    writeFile(dir.file("b.pat"), makePat({patWave16({-1, -2}), patWave16({3})}));
    // Holds both threads until each has opened and detected its file. With shared state the later
    // open would have replaced the earlier one by then, and the counts, names and values read
    // afterwards would be wrong.
    std::latch bothOpen(2);
    struct Seen {
        int format = 0, count = 0;
        std::string name;
        std::vector<int> values;
    } xi, pat;
    // Failures are not checked here but recorded in Seen, so a thread always reaches the latch and
    // cannot leave the other one waiting. Each thread writes its own Seen, which is read only
    // after the joins, so no lock is needed.
    auto reader = [&bothOpen](const std::string& path, Seen& seen) {
        OpenInstrumentFile(path);
        seen.format = DetectInstrumentFormat();
        bothOpen.arrive_and_wait();
        seen.count = GetSampleCount();
        seen.name = InstrumentFormatName();
        seen.values = readSample(0);
        CloseInstrumentFile();
    };
    // std::thread copies its arguments, so std::ref is needed for the results to land in the local
    // Seen.
    std::thread a(reader, dir.file("a.xi"), std::ref(xi));
    std::thread b(reader, dir.file("b.pat"), std::ref(pat));
    a.join();
    b.join();
    EXPECT_EQ(xi.format, 1);
    EXPECT_EQ(xi.count, 1);
    EXPECT_EQ(xi.name, "FastTracker 2 XI");
    EXPECT_EQ(xi.values, (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(pat.format, 2);
    EXPECT_EQ(pat.count, 2);
    EXPECT_EQ(pat.name, "Gravis UltraSound PAT");
    EXPECT_EQ(pat.values, (std::vector<int>{-1, -2}));
    EXPECT_STREQ(InstrumentFormatName(), "") << "this thread opened nothing";
}

// A result up to 255 only reports success, and the flags are the header's type, here 0x11. From
// 256 on the result is the flags plus one: 256 gives 0xFF and 0x1012 gives 0x1011.
TEST(ReaderFlags, ComeFromTheResultWhenAboveAByte) {
    SampleHeader header;
    header.type = 0x11;
    EXPECT_EQ(ReaderFlagsOf(1, header), 0x11);
    EXPECT_EQ(ReaderFlagsOf(0x12, header), 0x11);
    EXPECT_EQ(ReaderFlagsOf(255, header), 0x11);
    EXPECT_EQ(ReaderFlagsOf(256, header), 0xFF);
    EXPECT_EQ(ReaderFlagsOf(0x1012, header), 0x1011);
    EXPECT_EQ(ReaderFlagsOf(0x4011, header), 0x4010);
}

} // namespace
} // namespace korven::test
