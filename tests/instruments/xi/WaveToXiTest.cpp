/*
 * Drives the conversion of a WAVE into an XI from end to end: the XI's path is derived from the
 * WAVE's, the options decide on cutting, scaling and a cue loop, and the result is written beside
 * the WAVE. The tests parse the written XI and compare its decoded values with the source.
 * Messages and figures reach the caller through two callbacks, which the tests collect in a
 * recorder. A failed conversion returns 0 and leaves the file at the XI's path as it was.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "XiTestFile.h"
#include "fixtures/TempDir.h"
#include "fixtures/WaveWriter.h"
#include "instruments/formats/FileErrorText.h"
#include "instruments/formats/WaveReader.h"
#include "instruments/xi/WaveToXi.h"
#include "platform/ErrorState.h"

using namespace korven;
using namespace korven::test;

namespace {

// Collects what a conversion reports. The callbacks capture this, so the object must stay in place
// for as long as a report made from it is in use. Entries add up over several conversions, which
// is why later checks look at messages[1].
struct Recorded {
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<SampleConvFigures> figures;
    WaveToXiReport report() {
        return {[this](const std::string& text, const std::string& title) { messages.emplace_back(text, title); },
                [this](const SampleConvFigures& f) { figures.push_back(f); }};
    }
};

// Sample values of a 16-bit WAVE's data chunk, read independently of the reader.
std::vector<int32_t> waveValues16(const std::vector<uint8_t>& file, uint32_t offset, uint32_t length) {
    std::vector<int32_t> values;
    // Comparing i + 1 with the end drops a lone last byte: with a length of 5, values start at
    // bytes 0 and 2 and byte 4 is left out.
    for (uint32_t i = offset; i + 1 < offset + length; i += 2) values.push_back(int16_t(file[i] | (file[i + 1] << 8)));
    return values;
}

} // namespace

// An extension counts only if its dot is among the last four characters of the path, and then only
// the part from that dot on is replaced: a.b.wav becomes a.b.xi. Otherwise .xi is appended to the
// whole path. The new extension is in lower case even after .WAV.
TEST(WaveToXiPath, ReplacesAShortExtension) {
    struct Case { const char* wave; const char* xi; };
    const Case cases[] = {
        {"/w/kick.wav", "/w/kick.xi"},
        {"C:\\WAVES\\KICK.WAV", "C:\\WAVES\\KICK.xi"},
        {"/w/kick.au", "/w/kick.xi"},
        {"/w/kick.w", "/w/kick.xi"},
        {"/w/kick.aiff", "/w/kick.aiff.xi"}, // the dot is not among the last four characters
        {"/w/kick", "/w/kick.xi"},
        {"/w.d/kick", "/w.d/kick.xi"},       // a dot in a directory name is no extension
        {"/w/a.b.wav", "/w/a.b.xi"},
        {"k.wav", "k.xi"},
    };
    for (const Case& c : cases) EXPECT_EQ(xiPathForWave(c.wave), c.xi) << c.wave;
}

TEST(WaveToXiFigures, TextsOfTheConversionInfo) {
    WaveInfo info;
    info.cutStart = 1200;
    info.cutEnd = 34;
    info.volumeScale = 1.5;
    SampleConvFigures f = sampleConvFigures(info);
    EXPECT_EQ(f.startText, "Start\t: 1200");
    EXPECT_EQ(f.endText, "End\t: 34");
    EXPECT_EQ(f.totalText, "Total\t: 1234");
    EXPECT_EQ(f.scaleText, "150.0%");
    // 32767 / 16384 is about 1.99994, or 199.994 percent, which the single decimal place rounds to
    // 200.0%.
    info.volumeScale = 32767.0 / 16384.0;
    EXPECT_EQ(sampleConvFigures(info).scaleText, "200.0%");
    info.volumeScale = 1.0;
    EXPECT_EQ(sampleConvFigures(info).scaleText, "100.0%");
}

TEST(WaveToXi, WritesTheXiBesideTheWave) {
    TempDir dir;
    const std::string wave = dir.file("bass.wav");
    const auto samples = countingSamples16(3000, 13);
    // 8363 Hz at key 48 is the reference pitch, so the relative note checked below must be 0.
    WaveWriter().format(1, 8363, 16).data16(samples).writeTo(wave);
    Recorded r;
    ASSERT_EQ(ConvertWaveToXi(wave, {}, 48, r.report()), 1);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_TRUE(r.figures.empty()) << "no processing option: no figures";
    const ParsedXi xi = parseXi(readFile(dir.file("bass.xi")));
    ASSERT_TRUE(xi.ok);
    EXPECT_EQ(nameOf(xi.header.name), "bass.wav");
    EXPECT_EQ(xi.samples.at(0).relativeNote, 0);
    EXPECT_EQ(decodeDelta(xi.data.at(0), true), std::vector<int32_t>(samples.begin(), samples.end()));
}

// A WAVE as sox writes it: an odd-sized LIST chunk and its pad byte before
// the cue points and the data. sox itself reads its 1000 samples; the XI
// gets all of them and the cue loop.
TEST(WaveToXi, AWaveWithAnOddSizedChunkKeepsItsSamplesAndCueLoop) {
    TempDir dir;
    const std::string wave = dir.file("padded.wav");
    const auto samples = countingSamples16(1000, 29);
    // RIFF chunks start at even offsets, and the pad byte after an odd-sized chunk isn't counted
    // in its size. A reader that ignores it looks for the next chunk one byte too early and finds
    // neither the cue points nor the data.
    WaveWriter()
        .format(1, 22050, 16)
        .chunk("LIST", {'I', 'N', 'F', 'O', 'x'})
        .pad()
        .cue({100, 900})
        .data16(samples)
        .writeTo(wave);
    const std::string soxCount = "sox --i -s '" + wave + "' 2>/dev/null";
    // This cross-check is optional: if sox isn't installed, the shell's exit status isn't 0 and
    // the comparison is passed over.
    if (FILE* sox = popen(soxCount.c_str(), "r")) {
        char line[64] = {};
        const bool got = std::fgets(line, sizeof line, sox) != nullptr;
        if (pclose(sox) == 0 && got) { EXPECT_EQ(std::stoul(line), 1000u) << "sox's count of samples"; }
    }
    Recorded r;
    ASSERT_EQ(ConvertWaveToXi(wave, {0, 0, false, true}, 48, r.report()), 1);
    EXPECT_TRUE(r.messages.empty());
    const ParsedXi xi = parseXi(readFile(dir.file("padded.xi")));
    ASSERT_TRUE(xi.ok);
    ASSERT_EQ(xi.samples.size(), 1u);
    EXPECT_EQ(xi.samples[0].length.get(), 2000u);
    // Cue points count samples while XI loops count bytes, so at two bytes a sample 100 becomes
    // 200, and the span of 900 - 100 = 800 becomes 1600.
    EXPECT_EQ(xi.samples[0].loopStart.get(), 200u);
    EXPECT_EQ(xi.samples[0].loopLength.get(), 1600u);
    EXPECT_EQ(xi.samples[0].type, SampleLoopForward | Sample16Bit);
    EXPECT_EQ(decodeDelta(xi.data.at(0), true), std::vector<int32_t>(samples.begin(), samples.end()));
}

TEST(WaveToXi, MaximisedConversionReportsItsFigures) {
    TempDir dir;
    const std::string wave = dir.file("quiet.wav");
    // The silence on both sides is of unequal length, so swapped start and end figures would be
    // noticed: 100 samples in front are 200 bytes, and the 50 plus 40 zeros at the end are 41
    // samples or 82 bytes.
    std::vector<int16_t> samples(100, 0);
    samples.insert(samples.end(), {16384, -100, 8000, 50});
    samples.resize(samples.size() + 40, 0);
    WaveWriter().format(1, 44100, 16).data16(samples).writeTo(wave);
    Recorded r;
    ASSERT_EQ(ConvertWaveToXi(wave, {1, 1, true, false}, 48, r.report()), 1);
    ASSERT_EQ(r.figures.size(), 1u);
    EXPECT_EQ(r.figures[0].startText, "Start\t: 200");
    EXPECT_EQ(r.figures[0].endText, "End\t: 82"); // level 1 is 327: the 50 and the silence go
    EXPECT_EQ(r.figures[0].totalText, "Total\t: 282");
    EXPECT_EQ(r.figures[0].scaleText, "200.0%");
    const ParsedXi xi = parseXi(readFile(dir.file("quiet.xi")));
    ASSERT_TRUE(xi.ok);
    // Of 288 bytes 282 are cut, which leaves three samples. The peak 16384 is scaled to 32767, and
    // the same factor turns -100 into -199.99 and 8000 into 15999.5, both cut toward zero. The
    // -100 is below the level too but stays, because only the two ends are trimmed.
    EXPECT_EQ(decodeDelta(xi.data.at(0), true), (std::vector<int32_t>{32767, -199, 15999}));
}

TEST(WaveToXi, FailuresAreReportedWithTheirTitles) {
    TempDir dir;
    const std::string stereo = dir.file("stereo.wav");
    WaveWriter().format(2, 44100, 16).data16({1, 2}).writeTo(stereo);
    Recorded r;
    EXPECT_EQ(ConvertWaveToXi(stereo, {}, 48, r.report()), 0);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].first, "Only mono WAVEs are allowed. This WAVE is not mono.");
    EXPECT_EQ(r.messages[0].second, "WAVE Error");
    EXPECT_FALSE(std::filesystem::exists(dir.file("stereo.xi")));

    // The XI's name is taken by a directory: the XI can't be created.
    const std::string mono = dir.file("mono.wav");
    WaveWriter().format(1, 44100, 16).data16({1, 2}).writeTo(mono);
    // Creating the inner directory also creates mono.xi as a directory, so a file of that name
    // can't be put there.
    std::filesystem::create_directories(dir.file("mono.xi/inside"));
    EXPECT_EQ(ConvertWaveToXi(mono, {0, 0, true, false}, 48, r.report()), 0);
    ASSERT_EQ(r.messages.size(), 2u);
    // The operation's message, then the file and the system's reason.
    EXPECT_EQ(r.messages[1].first, "Can't create the file\n" + dir.file("mono.xi") + ": Is a directory");
    EXPECT_EQ(r.messages[1].second, "XI Error");
    // Maximising was asked for in the second conversion, yet no figures arrive: they are not
    // reported for an XI that couldn't be written.
    EXPECT_TRUE(r.figures.empty());
}

// A WAVE that is its own XI path (named .xi, or reached through a link of
// that name) is refused with a message and stays as it was.
TEST(WaveToXi, AWaveIsNeverReplacedByItsOwnXi) {
    TempDir dir;
    const std::string named = dir.file("k.xi");
    WaveWriter().format(1, 22050, 16).data16({1, 2, 3, 4}).writeTo(named);
    const std::string wave = dir.file("tone.wav");
    WaveWriter().format(1, 22050, 16).data16({1, 2, 3, 4}).writeTo(wave);
    // The link's target is relative to the link's own directory. The XI path of tone.wav is
    // tone.xi, which leads back to the WAVE, so comparing path texts alone would not reveal the
    // clash.
    std::filesystem::create_symlink("tone.wav", dir.file("tone.xi"));
    // Both WAVEs were written with the same format and samples, so this one copy serves as the
    // expected content of each.
    const std::vector<uint8_t> before = readFile(named);
    Recorded r;
    EXPECT_EQ(ConvertWaveToXi(named, {}, 48, r.report()), 0);
    EXPECT_EQ(ConvertWaveToXi(wave, {}, 48, r.report()), 0);
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0].first, "The XI file - " + named + " - would replace the WAVE file itself");
    EXPECT_EQ(r.messages[0].second, "XI Error");
    EXPECT_EQ(readFile(named), before);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("tone.xi")));
    EXPECT_EQ(readFile(wave), before);
}

// A report without callbacks is allowed, so the conversion must not call one that isn't set. The
// failure is then known from the result and LastError alone.
TEST(WaveToXi, WorksWithoutListeners) {
    TempDir dir;
    EXPECT_EQ(ConvertWaveToXi(dir.file("none.wav"), {}, 48, WaveToXiReport{}), 0);
    EXPECT_EQ(LastError, FileError::CantOpen);
}

TEST(WaveToXiRealFiles, ChuckSamplesBecomeXis) {
    const std::filesystem::path data = "/usr/share/doc/chuck-data/examples";
    if (!std::filesystem::exists(data / "data/kick.wav"))
        GTEST_SKIP() << "package chuck-data is not installed (" << data << ")";
    TempDir dir;
    for (const char* name : {"kick.wav", "snare.wav"}) {
        const std::string wave = dir.file(name);
        // The XI is written beside its WAVE, so the sample is copied first and the installed
        // package's directory is left alone.
        std::filesystem::copy_file(data / "data" / name, wave);
        const std::vector<uint8_t> waveBytes = readFile(wave);
        WaveInfo info;
        // The offset and length found here locate the data chunk for waveValues16, which then
        // decodes the samples from the raw bytes without the conversion code.
        ASSERT_EQ(ReadWaveInfo(wave, info, {}), 1) << name;
        Recorded r;
        ASSERT_EQ(ConvertWaveToXi(wave, {}, 48, r.report()), 1) << name;
        EXPECT_TRUE(r.messages.empty()) << name;
        const ParsedXi xi = parseXi(readFile(xiPathForWave(wave)));
        ASSERT_TRUE(xi.ok) << name;
        EXPECT_EQ(xi.trailingBytes, 0u) << name;
        const SampleHeader& s = xi.samples.at(0);
        EXPECT_EQ(s.length, info.dataLength) << name;
        EXPECT_EQ(s.type, Sample16Bit) << name;
        EXPECT_EQ(s.relativeNote, 28) << name; // 44100 Hz at C4
        EXPECT_EQ(s.finetune, 100) << name;
        EXPECT_EQ(decodeDelta(xi.data.at(0), true), waveValues16(waveBytes, info.dataOffset, info.dataLength))
            << name;
    }
    // This file is used where it lies, without a copy, since a stereo WAVE is refused before an XI
    // is created.
    const std::string stereo = (data / "book/digital-artists/audio/click_02.wav").string();
    Recorded r;
    EXPECT_EQ(ConvertWaveToXi(stereo, {}, 48, r.report()), 0);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].first, "Only mono WAVEs are allowed. This WAVE is not mono.");
}
