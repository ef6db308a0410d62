/*
 * Runs the operations that create and rewrite XI files on real files, then parses the result and
 * compares headers, note map and decoded sample data. Creating, adding and clearing build the new
 * XI in a temporary file that replaces the old one, so failure tests look for an unchanged XI and
 * for leftovers. The update calls edit the XI in place and share an open state: begin, one header
 * write per sample, end. Errors are read from LastError and LastErrorName, which a later failure
 * overwrites, so they are checked right after the call.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include "XiTestFile.h"
#include "fixtures/TempDir.h"
#include "fixtures/WaveWriter.h"
#include "instruments/formats/FileErrorText.h"
#include "instruments/xi/XiOperations.h"
#include "platform/ErrorState.h"

using namespace korven;
using namespace korven::test;

namespace {

// The first 36 bytes are 12 for the RIFF header, 8 for the fmt chunk's own header and 16 for its
// content. A test that puts another chunk before the data can't use this offset.
constexpr uint32_t kWaveDataOffset = 36 + 8; // RIFF header, 16-byte fmt chunk, data chunk header

// WaveInfo for the whole data chunk of a WaveWriter file with fmt then data.
WaveInfo wholeDataInfo(uint32_t bytes, bool is16Bit, uint32_t rate = 44100) {
    WaveInfo info;
    // Equal values mean that nothing is cut from the data chunk.
    info.total = info.dataLength = bytes;
    info.rate = rate;
    // In WAVE files 16-bit samples are signed and 8-bit samples unsigned, so one flag settles both
    // fields.
    info.is16Bit = info.isSigned = int16_t(is16Bit);
    info.dataOffset = kWaveDataOffset;
    return info;
}

// Counts the entries whose name begins with the prefix of the temporary files; rfind with position
// 0 tests just the start of the name. Subdirectories are not searched.
size_t countTempFiles(const std::filesystem::path& dir) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind("QZT", 0) == 0) ++n;
    return n;
}

std::vector<int32_t> asValues(const std::vector<int16_t>& samples) { return {samples.begin(), samples.end()}; }

// A two-sample XI as another tracker wrote it: 8-bit sample 0 (notes 0..47)
// and 16-bit sample 1 (notes 48..95), counting bytes as data.
std::vector<uint8_t> twoSampleXi() {
    // The two samples differ in width, length and first byte, so data that ends up under the wrong
    // header, or is copied from a wrong offset, can't compare equal.
    XiFixtureSample a{namedSampleHeader("low", 10), countingBytes(100, 1)};
    XiFixtureSample b{namedSampleHeader("high", 20), countingBytes(64, 101)};
    b.header.type = Sample16Bit;
    std::vector<uint8_t> map(96, 0);
    for (int n = 48; n < 96; ++n) map[size_t(n)] = 1;
    return buildXi("Two Samples", {a, b}, map);
}

} // namespace

// The relative note is the number of whole semitones above 8363 Hz plus 48 - key, and the finetune
// is the rest in 1/128 semitone. 44100 Hz lies 28.78 semitones up, which gives 28 and 0.78 x 128 =
// 100. 96000 Hz lies 42.25 up, so at key 0 the note is 42 + 48 = 90 and the finetune 32.
TEST(XiPitch, FromRateAndKey) {
    struct Case { uint32_t rate; int16_t key; int relative; int finetune; };
    const Case cases[] = {
        {8363, 48, 0, 0},     // the reference rate at C4
        {44100, 48, 28, 100},
        {22050, 48, 16, 100},
        {11025, 60, -8, 100},
        {4000, 48, -13, 29},  // below the reference: v / 64 truncates toward zero
        {96000, 0, 90, 32},
        {1, 48, 100, -45},    // -156 stored as a signed byte wraps
        {0, 48, 0, 0},        // an unknown rate counts as the reference rate
    };
    for (const Case& c : cases) {
        const XiSamplePitch p = pitchFromRate(c.rate, c.key);
        EXPECT_EQ(p.relativeNote, c.relative) << c.rate << " Hz at key " << c.key;
        EXPECT_EQ(p.finetune, c.finetune) << c.rate << " Hz at key " << c.key;
    }
}

// The name is what follows the last slash or backslash, whichever comes later, and of that at most
// the last 22 characters, the size of the XI's name field. Keeping the end rather than the start
// preserves the extension. A path that ends in a separator gives an empty name.
TEST(XiNames, InstrumentNameFromPath) {
    struct Case { const char* path; const char* name; };
    const Case cases[] = {
        {"/home/user/waves/kick.wav", "kick.wav"},
        {"kick.wav", "kick.wav"},
        {"C:\\WAVES\\KICK.WAV", "KICK.WAV"},
        {"/a\\b/c\\snare.wav", "snare.wav"},
        {"/w/a_rather_long_sample_file_name.wav", "g_sample_file_name.wav"}, // its last 22 characters
        {"New Drum XI", "New Drum XI"},
        {"/dir/", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(instrumentNameFromPath(c.path), c.name) << c.path;
}

TEST(XiCreate, NewDrumXiIsHeaderAndOneEmptySample) {
    TempDir dir;
    const std::string xi = dir.file("drums.xi");
    // With key -1 and an empty WaveInfo the second argument is just a name: no WAVE called "New
    // Drum XI" exists, and the call still succeeds.
    ASSERT_EQ(CreateXiFromWave(xi, "New Drum XI", WaveInfo{}, -1), 1);
    const std::vector<uint8_t> bytes = readFile(xi);
    // 298 bytes of file header plus one 40-byte sample header, with no sample data after them.
    ASSERT_EQ(bytes.size(), 338u);
    const ParsedXi parsed = parseXi(bytes);
    ASSERT_TRUE(parsed.ok);
    const XiFileHeader& h = parsed.header;
    EXPECT_EQ(std::string(h.magic, 21), "Extended Instrument: ");
    EXPECT_EQ(nameOf(h.name), "New Drum XI");
    EXPECT_EQ(h.endOfText, 0x1A);
    // The explicit length keeps the three zero bytes in the comparison: 17 characters of text and
    // 3 of padding fill the 20-byte field.
    EXPECT_EQ(std::string(h.trackerName, 20), std::string("Created by KORVEN\0\0\0", 20));
    EXPECT_EQ(h.version, 0x0102);
    EXPECT_EQ(h.body.volumeEnvelope[0].x, 0);
    EXPECT_EQ(h.body.volumeEnvelope[0].y, 64);
    EXPECT_EQ(h.body.volumePoints, 1);
    EXPECT_EQ(h.body.volumeType, 1);
    EXPECT_EQ(h.body.fadeout, 0);
    EXPECT_EQ(h.sampleCount, 1);
    for (uint8_t s : h.body.noteMap) EXPECT_EQ(s, 0);
    for (size_t i = 298; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << "sample header byte " << i - 298;
}

TEST(XiCreate, SixteenBitWaveIsScaledAndDeltaCoded) {
    TempDir dir;
    const std::string wave = dir.file("bass.wav");
    // The jump from 32767 to -32768 is the largest step 16 bits allow; its delta overflows and
    // must wrap so that decoding gets back to the same value.
    const std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768, 5, -5, 77, 300, -301};
    WaveWriter().format(1, 22050, 16).data16(samples).writeTo(wave);
    struct Case { double scale; };
    for (const Case c : {Case{1.0}, Case{0.5}, Case{1.7}}) {
        WaveInfo info = wholeDataInfo(uint32_t(samples.size() * 2), true, 22050);
        info.volumeScale = c.scale;
        // Loop points are byte offsets here: 4 to 12 is stored as start 4 and length 8, that is
        // samples 2 to 5.
        info.loopStart = 4;
        info.loopEnd = 12;
        const std::string xi = dir.file("bass.xi");
        ASSERT_EQ(CreateXiFromWave(xi, wave, info, 60), 1);
        const ParsedXi parsed = parseXi(readFile(xi));
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.trailingBytes, 0u);
        EXPECT_EQ(parsed.header.body.fadeout, 2560);
        const SampleHeader& s = parsed.samples.at(0);
        EXPECT_EQ(s.length, 20u);
        EXPECT_EQ(s.type, Sample16Bit | SampleLoopForward);
        EXPECT_EQ(s.loopStart, 4u);
        EXPECT_EQ(s.loopLength, 8u);
        EXPECT_EQ(s.volume, 64);
        EXPECT_EQ(s.panning, 128);
        EXPECT_EQ(s.relativeNote, 16 - 12); // 22050 Hz is 16 semitones up at C4; key 60 is C5
        EXPECT_EQ(s.finetune, 100);
        EXPECT_EQ(nameOf(s.name), "bass.wav");
        EXPECT_EQ(nameOf(parsed.header.name), "bass.wav");
        std::vector<int32_t> expected;
        // A scaled value is cut toward zero and then wraps to 16 bits instead of being held at the
        // limit: 32767 x 1.7 gives 55703, which is stored as 55703 - 65536 = -9833.
        for (int16_t v : samples) expected.push_back(int32_t(int16_t(int32_t(std::trunc(v * c.scale)))));
        EXPECT_EQ(decodeDelta(parsed.data.at(0), true), expected) << "scale " << c.scale;
    }
}

TEST(XiCreate, EightBitUnsignedWaveIsCentred) {
    TempDir dir;
    const std::string wave = dir.file("hat.wav");
    const std::vector<uint8_t> bytes = {128, 255, 0, 129, 127, 200, 50};
    WaveWriter().format(1, 8363, 8).data8(bytes).writeTo(wave);
    const WaveInfo info = wholeDataInfo(uint32_t(bytes.size()), false, 8363);
    const std::string xi = dir.file("hat.xi");
    ASSERT_EQ(CreateXiFromWave(xi, wave, info, 48), 1);
    const ParsedXi parsed = parseXi(readFile(xi));
    ASSERT_TRUE(parsed.ok);
    const SampleHeader& s = parsed.samples.at(0);
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.length, bytes.size());
    EXPECT_EQ(s.relativeNote, 0);
    EXPECT_EQ(s.finetune, 0);
    // 128 is the zero line of unsigned 8-bit data, so 255 becomes 127, 0 becomes -128 and 50
    // becomes -78.
    EXPECT_EQ(decodeDelta(parsed.data.at(0), false), (std::vector<int32_t>{0, 127, -128, 1, -1, 72, -78}));
}

TEST(XiCreate, OddSixteenBitLengthKeepsHeaderAndDataInStep) {
    TempDir dir;
    const std::string wave = dir.file("odd.wav");
    // Two whole 16-bit samples and a lone fifth byte.
    WaveWriter().format(1, 44100, 16).chunk("data", {1, 0, 2, 0, 3}).writeTo(wave);
    const std::string xi = dir.file("odd.xi");
    ASSERT_EQ(CreateXiFromWave(xi, wave, wholeDataInfo(5, true), 48), 1);
    const ParsedXi parsed = parseXi(readFile(xi));
    ASSERT_TRUE(parsed.ok);
    // The header must give 4, the number of bytes really written. Had it kept the 5 of the
    // WaveInfo, a reader would expect a byte the file lacks, and data following it would be looked
    // for one byte too late.
    EXPECT_EQ(parsed.samples.at(0).length, 4u);
    EXPECT_EQ(parsed.trailingBytes, 0u);
}

TEST(XiCreate, ReplacesAnExistingFileAndKeepsItOnFailure) {
    TempDir dir;
    const std::string xi = dir.file("kit.xi");
    const std::vector<uint8_t> original = twoSampleXi();
    writeFile(xi, original);
    ::chmod(xi.c_str(), 0640);

    // A WAVE that can't be opened: code 2 names it; the XI stays as it was.
    EXPECT_EQ(CreateXiFromWave(xi, dir.file("missing.wav"), wholeDataInfo(10, true), 48), 0);
    EXPECT_EQ(LastError, FileError::CantOpen);
    EXPECT_STREQ(FileErrorText(), ("Can't open the file - " + dir.file("missing.wav")).c_str());
    EXPECT_EQ(readFile(xi), original);
    // A WAVE that holds less data than the WaveInfo claims.
    const std::string shortWave = dir.file("short.wav");
    WaveWriter().format(1, 44100, 16).data16({1, 2, 3}).writeTo(shortWave);
    // The chunk holds 6 bytes and the WaveInfo claims 100. The WAVE opens normally and runs out
    // while being read, so the error differs from the one above and an unfinished temporary file
    // has to be removed.
    EXPECT_EQ(CreateXiFromWave(xi, shortWave, wholeDataInfo(100, true), 48), 0);
    EXPECT_EQ(LastError, FileError::UnexpectedEnd);
    EXPECT_EQ(readFile(xi), original);
    EXPECT_EQ(countTempFiles(dir.path()), 0u);

    ASSERT_EQ(CreateXiFromWave(xi, "New Drum XI", WaveInfo{}, -1), 1);
    EXPECT_EQ(readFile(xi).size(), 338u);
    struct stat st;
    ASSERT_EQ(::stat(xi.c_str(), &st), 0);
    // The new content comes from a temporary file with a mode of its own, so the old XI's mode
    // must be carried over on purpose.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced XI keeps its permissions";
    EXPECT_EQ(countTempFiles(dir.path()), 0u);
}

// Adding to slot 5 of a two-sample XI raises the count to 6 and fills slots 2 to 4 with zeroed
// headers without data. The first two samples, the instrument name and the fadeout stay, while the
// tracker name is rewritten.
TEST(XiAddSample, SlotBeyondTheCountAddsEmptySamples) {
    TempDir dir;
    const std::string xi = dir.file("kit.xi");
    const std::vector<uint8_t> original = twoSampleXi();
    writeFile(xi, original);
    const ParsedXi before = parseXi(original);
    const std::string wave = dir.file("snare.wav");
    const std::vector<int16_t> samples = countingSamples16(1500, 37);
    WaveWriter().format(1, 44100, 16).data16(samples).writeTo(wave);

    ASSERT_EQ(AddSampleToXi(xi, 5, wave, wholeDataInfo(3000, true), 38), 1);
    const ParsedXi after = parseXi(readFile(xi));
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(after.trailingBytes, 0u);
    ASSERT_EQ(after.header.sampleCount, 6);
    EXPECT_EQ(std::string(after.header.trackerName, 17), "Created by KORVEN");
    EXPECT_EQ(nameOf(after.header.name), "Two Samples");
    EXPECT_EQ(after.header.body.fadeout, 1234);
    // Only the given key moves to the new sample. Key 38 belonged to sample 0 before, and its
    // neighbours still do.
    for (int n = 0; n < 96; ++n)
        EXPECT_EQ(after.header.body.noteMap[n], n == 38 ? 5 : before.header.body.noteMap[n]) << "note " << n;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(std::memcmp(&after.samples[size_t(i)], &before.samples[size_t(i)], sizeof(SampleHeader)), 0);
        EXPECT_EQ(after.data[size_t(i)], before.data[size_t(i)]) << "sample " << i;
    }
    // An empty slot is a header of zeros throughout, including volume and name, so the whole
    // struct can be compared at once.
    const SampleHeader zero{};
    for (int i = 2; i <= 4; ++i) {
        EXPECT_EQ(std::memcmp(&after.samples[size_t(i)], &zero, sizeof(zero)), 0) << "sample " << i;
        EXPECT_TRUE(after.data[size_t(i)].empty());
    }
    EXPECT_EQ(nameOf(after.samples[5].name), "snare.wav");
    EXPECT_EQ(after.samples[5].relativeNote, 28 + 10); // key 38 is ten semitones below C4
    EXPECT_EQ(decodeDelta(after.data[5], true), asValues(samples));
    EXPECT_EQ(countTempFiles(dir.path()), 0u);
}

// Adding to a slot below the count replaces that sample and leaves the count alone. The old data
// must be skipped by its old length, 0 or 33 bytes, before sample 2 is copied behind the 5 new
// bytes. Mixing up the two lengths would shift sample 2, which the last check would show.
TEST(XiAddSample, FillsAnEmptySlotOrReplacesAFullOne) {
    TempDir dir;
    const std::string wave = dir.file("tom.wav");
    const std::vector<uint8_t> waveBytes = {10, 20, 30, 40, 250};
    WaveWriter().format(1, 8363, 8).data8(waveBytes).writeTo(wave);
    const WaveInfo info = wholeDataInfo(5, false, 8363);
    const std::vector<int32_t> waveValues = {-118, -108, -98, -88, 122};
    struct Case { const char* what; size_t slotDataBefore; };
    for (const Case c : {Case{"empty slot", 0}, Case{"full slot", 33}}) {
        const std::string xi = dir.file("kit.xi");
        writeFile(xi, buildXi("kit", {{namedSampleHeader("silent"), {}},
                                      {namedSampleHeader("one"), countingBytes(c.slotDataBefore, 50)},
                                      {namedSampleHeader("two"), countingBytes(70, 200)}}));
        ASSERT_EQ(AddSampleToXi(xi, 1, wave, info, 40), 1) << c.what;
        const ParsedXi after = parseXi(readFile(xi));
        ASSERT_TRUE(after.ok) << c.what;
        EXPECT_EQ(after.trailingBytes, 0u) << c.what;
        EXPECT_EQ(after.header.sampleCount, 3) << c.what;
        EXPECT_EQ(decodeDelta(after.data[1], false), waveValues) << c.what;
        EXPECT_EQ(after.data[2], countingBytes(70, 200)) << c.what << ": the next sample is intact";
    }
}

// Slot 0 can't be filled by this call, and 16 and -1 are refused as well; in the last two cases
// the slot is fine and the note is wrong. No x.wav exists, yet the error is not CantOpen, so the
// ranges are checked before the WAVE is opened.
TEST(XiAddSample, RefusesSlotsAndNotesOutOfRange) {
    TempDir dir;
    const std::string xi = dir.file("kit.xi");
    writeFile(xi, twoSampleXi());
    struct Case { int16_t slot; int16_t note; };
    for (const Case c : {Case{0, 10}, Case{16, 10}, Case{-1, 10}, Case{3, 96}, Case{3, -1}}) {
        EXPECT_EQ(AddSampleToXi(xi, c.slot, dir.file("x.wav"), WaveInfo{}, c.note), 0);
        EXPECT_EQ(LastError, FileError::NoMoreSamples) << c.slot << " " << c.note;
    }
    EXPECT_EQ(readFile(xi), twoSampleXi());
}

// Clearing a sample keeps its slot, so the samples behind it keep their numbers and the notes that
// point to them stay valid. The notes of the cleared sample go back to sample 0, which holds no
// data in this kit.
TEST(XiClearSample, KeepsTheCountAndDropsOnlyThatSamplesData) {
    TempDir dir;
    const std::string xi = dir.file("kit.xi");
    std::vector<uint8_t> map(96, 0);
    for (int n = 30; n < 40; ++n) map[size_t(n)] = 1;
    for (int n = 40; n < 50; ++n) map[size_t(n)] = 2;
    // A single note away from the others shows that the whole map is searched, not just one
    // connected range.
    map[60] = 1;
    writeFile(xi, buildXi("kit", {{namedSampleHeader("silent"), {}},
                                  {namedSampleHeader("kick"), countingBytes(300, 7)},
                                  {namedSampleHeader("snare"), countingBytes(25000, 99)}},
                          map));
    ASSERT_EQ(ClearXiSample(xi, 1), 1);
    const ParsedXi after = parseXi(readFile(xi));
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(after.trailingBytes, 0u);
    ASSERT_EQ(after.header.sampleCount, 3);
    // Notes of sample 1 now point to 0. Those of sample 2 still say 2, because the numbering
    // didn't close up.
    for (int n = 0; n < 96; ++n) EXPECT_EQ(after.header.body.noteMap[n], map[size_t(n)] == 1 ? 0 : map[size_t(n)]);
    const SampleHeader zero{};
    EXPECT_EQ(std::memcmp(&after.samples[1], &zero, sizeof(zero)), 0);
    EXPECT_EQ(nameOf(after.samples[2].name), "snare");
    // The snare's data moves 300 bytes toward the start of the file, and at 25000 bytes it needs
    // more than one piece, so a slip between two pieces would show here.
    EXPECT_EQ(after.data[2], countingBytes(25000, 99)) << "copied across several 20000-byte pieces";
    EXPECT_EQ(countTempFiles(dir.path()), 0u);
}

TEST(XiRewrites, RefuseFilesThatAreNotXi) {
    TempDir dir;
    const std::string notXi = dir.file("song.xi");
    std::vector<uint8_t> bytes = twoSampleXi();
    // Index 20 is the last of the 21 magic characters, normally a space, so a check that stops
    // short of the full text would accept this file.
    bytes[20] = '!'; // "Extended Instrument!"
    writeFile(notXi, bytes);
    const std::string tiny = dir.file("tiny.xi");
    // Three bytes can't hold the file header. That counts as not being an XI rather than as an
    // unexpected end.
    writeFile(tiny, {'E', 'x', 't'});
    const uint8_t map[96] = {};
    for (const std::string& path : {notXi, tiny}) {
        // No a.wav exists either, so getting NotXi also shows that the XI is examined before the
        // WAVE is opened.
        EXPECT_EQ(AddSampleToXi(path, 1, dir.file("a.wav"), WaveInfo{}, 0), 0);
        EXPECT_EQ(LastError, FileError::NotXi);
        EXPECT_STREQ(FileErrorText(), ("The file - " + path + " - is not a XI file").c_str());
        EXPECT_EQ(ClearXiSample(path, 1), 0);
        EXPECT_EQ(LastError, FileError::NotXi);
        EXPECT_EQ(BeginXiUpdate(path, "x", map), 0);
        EXPECT_EQ(LastError, FileError::NotXi);
    }
    EXPECT_EQ(readFile(notXi), bytes);
    EXPECT_EQ(countTempFiles(dir.path()), 0u);
}

TEST(XiRewrites, MissingFilesAreNamed) {
    TempDir dir;
    const std::string xi = dir.file("none.xi");
    const uint8_t map[96] = {};
    // Both files are missing and the error must name the XI, because it is opened first.
    EXPECT_EQ(AddSampleToXi(xi, 1, dir.file("a.wav"), WaveInfo{}, 0), 0);
    EXPECT_EQ(LastError, FileError::CantOpen);
    EXPECT_STREQ(LastErrorName, xi.c_str());
    EXPECT_EQ(ClearXiSample(xi, 1), 0);
    EXPECT_EQ(LastError, FileError::CantOpen);
    EXPECT_EQ(BeginXiUpdate(xi, "x", map), 0);
    EXPECT_EQ(LastError, FileError::CantOpen);

    // The XI exists, the WAVE does not: the XI stays byte for byte.
    writeFile(xi, twoSampleXi());
    // Now the XI is readable, so the same code must name the WAVE instead. The user can tell the
    // two cases apart only by this name.
    EXPECT_EQ(AddSampleToXi(xi, 3, dir.file("gone.wav"), wholeDataInfo(10, true), 50), 0);
    EXPECT_EQ(LastError, FileError::CantOpen);
    EXPECT_STREQ(LastErrorName, dir.file("gone.wav").c_str());
    EXPECT_EQ(readFile(xi), twoSampleXi());
    EXPECT_EQ(countTempFiles(dir.path()), 0u);
}

TEST(XiRewrites, TruncatedSampleHeadersGiveUnexpectedEnd) {
    TempDir dir;
    const std::string xi = dir.file("cut.xi");
    std::vector<uint8_t> bytes = twoSampleXi();
    // The file header and the first sample header are whole, and the second sample header ends
    // after 10 of its 40 bytes. The file thus passes as an XI and fails only when the sample
    // headers are read.
    bytes.resize(298 + 40 + 10);
    writeFile(xi, bytes);
    EXPECT_EQ(ClearXiSample(xi, 0), 0);
    EXPECT_EQ(LastError, FileError::UnexpectedEnd);
    EXPECT_EQ(readFile(xi), bytes);
    EXPECT_EQ(countTempFiles(dir.path()), 0u);
}

TEST(XiUpdate, RewritesNamesAndSampleHeadersInPlace) {
    TempDir dir;
    const std::string xi = dir.file("kit.xi");
    const std::vector<uint8_t> original = twoSampleXi();
    writeFile(xi, original);
    const ParsedXi before = parseXi(original);
    uint8_t map[96];
    for (int n = 0; n < 96; ++n) map[n] = uint8_t(n % 2);
    // Begin writes the name and the note map and returns the number of sample headers that may
    // follow, here 2. The open file is remembered between the calls, so no handle is passed and
    // the headers must be written in sample order.
    ASSERT_EQ(BeginXiUpdate(xi, "Renamed Kit", map), 2);
    for (int i = 0; i < 2; ++i) {
        SampleHeader h = before.samples[size_t(i)];
        h.panning = uint8_t(200 + i);
        std::memcpy(h.name, "panned", 6);
        EXPECT_EQ(WriteXiSampleHeader(h), 1);
    }
    // After the last sample header comes sample data, so the number of writes is limited to the
    // count that begin returned.
    EXPECT_EQ(WriteXiSampleHeader(before.samples[0]), 0) << "a third header would overwrite sample data";
    EXPECT_EQ(LastError, FileError::NoMoreSamples);
    EXPECT_EQ(EndXiUpdate(), 1);

    const std::vector<uint8_t> bytes = readFile(xi);
    // An update in place must not change the size: headers are overwritten by headers of the same
    // length, and the sample data stays where it is.
    ASSERT_EQ(bytes.size(), original.size());
    const ParsedXi after = parseXi(bytes);
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(nameOf(after.header.name), "Renamed Kit");
    EXPECT_EQ(std::memcmp(after.header.body.noteMap, map, 96), 0);
    EXPECT_EQ(std::string(after.header.trackerName, 17), "Created by KORVEN");
    EXPECT_EQ(after.header.body.fadeout, 1234);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(after.samples[size_t(i)].panning, 200 + i);
        EXPECT_EQ(after.samples[size_t(i)].length, before.samples[size_t(i)].length);
        EXPECT_EQ(after.data[size_t(i)], before.data[size_t(i)]);
    }
}

TEST(XiUpdate, WritingWithoutAnOpenUpdateFails) {
    // The open update is shared by the whole process, so one left behind by an earlier test is
    // closed first. Without this the write below could succeed.
    EndXiUpdate();
    EXPECT_EQ(WriteXiSampleHeader(SampleHeader{}), 0);
    EXPECT_EQ(LastError, FileError::UnexpectedEnd);
    // Ending without an open update counts as success, so callers may call it without checking
    // first.
    EXPECT_EQ(EndXiUpdate(), 1);
}

TEST(XiReplaceFromTemp, RenamesTheTempOverTheXi) {
    TempDir dir;
    const std::string xi = dir.file("kit.xi");
    const std::string temp = dir.file("QZTabcdef");
    // The two files differ in length and mode, so the result shows which file each came from: the
    // content from the temporary file, the permissions 0604 from the old XI.
    writeFile(xi, {1, 2, 3});
    ::chmod(xi.c_str(), 0604);
    writeFile(temp, {9, 8, 7, 6});
    ::chmod(temp.c_str(), 0600);
    ASSERT_EQ(ReplaceFileFromTemp(xi, temp), 1);
    EXPECT_EQ(readFile(xi), (std::vector<uint8_t>{9, 8, 7, 6}));
    EXPECT_FALSE(std::filesystem::exists(temp));
    struct stat st;
    ASSERT_EQ(::stat(xi.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
}

// The new content must land in the file the link points to. Renaming onto the link itself would
// turn the link into a regular file and leave real.xi with its old byte.
TEST(XiReplaceFromTemp, FollowsASymbolicLink) {
    TempDir dir;
    const std::string real = dir.file("real.xi");
    const std::string link = dir.file("link.xi");
    writeFile(real, {1});
    std::filesystem::create_symlink(real, link);
    const std::string temp = dir.file("QZTlinked");
    writeFile(temp, {5, 5});
    ASSERT_EQ(ReplaceFileFromTemp(link, temp), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(real), (std::vector<uint8_t>{5, 5}));
}

TEST(XiReplaceFromTemp, FailuresKeepTheTemporaryFile) {
    TempDir dir;
    // A missing temporary file is found before the XI matters: kit.xi doesn't exist either, and
    // the error names the temporary file.
    EXPECT_EQ(ReplaceFileFromTemp(dir.file("kit.xi"), dir.file("QZTnone")), 0);
    EXPECT_EQ(LastError, FileError::CantOpen);
    EXPECT_STREQ(LastErrorName, dir.file("QZTnone").c_str());

    // A rename that can't happen (a non-empty directory stands at the XI's name).
    const std::string blocked = dir.file("blocked.xi");
    std::filesystem::create_directory(blocked);
    writeFile(blocked + "/inside", {1});
    const std::string temp = dir.file("QZTresult");
    writeFile(temp, {4, 4, 4});
    // Once the temporary file is complete it is the only copy of the new XI, so a failed rename
    // must not delete it. The stored error name is its path, which lets the message tell the user
    // where the work is.
    EXPECT_EQ(ReplaceFileFromTemp(blocked, temp), 0);
    EXPECT_EQ(LastError, FileError::TempNotCopied);
    EXPECT_STREQ(FileErrorText(), ("Couldn't write changes to XI (disk full?). XI is saved as " + temp).c_str());
    EXPECT_EQ(readFile(temp), (std::vector<uint8_t>{4, 4, 4}));
}
