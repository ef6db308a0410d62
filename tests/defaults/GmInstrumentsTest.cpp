// The bundled instruments: every file reads through the instrument access
// layer as the bytes say, has a sound envelope and seamless loops, and plays
// in tune, sustains or decays as its family does, and ends after key off
// in libopenmpt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "DefaultDrumKits.h"
#include "GeneratedFiles.h"
#include "MelodicVoices.h"
#include "OneInstrumentModule.h"
#include "fixtures/TempDir.h"
#include "instruments/access/InstrumentFile.h"

namespace korven::gm {
// Failure messages show a voice by its stem.
void PrintTo(const MelodicVoice& voice, std::ostream* out) { *out << voice.stem; }
} // namespace korven::gm

namespace korven::test {
namespace {

using gm::MelodicVoice;

// The names come from the same voice and kit tables that the playback tests use, so a new table
// entry is expected on disk without editing this test.
std::set<std::string> expectedStems() {
    std::set<std::string> stems;
    for (const MelodicVoice& voice : gm::melodicVoices()) stems.insert(voice.stem);
    for (const gm::DrumKitLayout& kit : gm::defaultDrumKits()) stems.insert(kit.stem);
    return stems;
}

// Whole sets are compared, so a leftover file without a table entry fails just as a missing one
// does.
TEST(GmInstrumentFiles, OneFileForEachSynthesisedInstrument) {
    std::set<std::string> found;
    for (const std::string& path : generatedInstrumentFiles()) found.insert(std::filesystem::path(path).stem());
    EXPECT_EQ(found, expectedStems());
}

// Reads every sample value through the access layer, one value per call, so
// that the running sum must rebuild each value the file holds.
void expectAccessLayerReadsAllData(const std::string& path, const DecodedXi& xi) {
    // The access calls below take no file argument: they act on the file this guard opened, so it
    // must stay in scope until the last read.
    const InstrumentFileGuard file(path);
    ASSERT_TRUE(file.opened()) << path;
    ASSERT_EQ(DetectInstrumentFormat(), 1) << path << " is not read as XI";
    InstrumentHeader instrument;
    ASSERT_EQ(GetInstrumentHeader(instrument), 1) << path;
    EXPECT_EQ(instrument.headerSize.get(), 263u);
    // Asserted because the loop uses the same index into xi.samples.
    ASSERT_EQ(GetSampleCount(), int(xi.samples.size())) << path;
    for (int s = 0; s < GetSampleCount(); ++s) {
        SampleHeader header;
        // The positive result is more than a success flag: ReaderFlagsOf needs it below to choose
        // how the data is read.
        const int result = GetSampleHeader(header, s);
        ASSERT_GT(result, 0) << path << " sample " << s;
        EXPECT_EQ(std::memcmp(&header, &xi.samples[size_t(s)].header, sizeof header), 0) << path << " sample " << s;
        // An empty sample, such as the silent sample 0 of a drum kit, has no values to compare, so
        // only its header is checked.
        if (header.length.get() == 0) continue;
        ASSERT_EQ(SeekSampleData(s), 1) << path << " sample " << s;
        const uint16_t flags = ReaderFlagsOf(result, header);
        // Deltas add up with the wrap-around of the sample width.
        const bool sixteenBit = (flags & Sample16Bit) != 0;
        // The sum restarts at zero for each sample, since the first delta counts from silence.
        int32_t value = 0;
        const std::vector<int32_t>& expected = xi.samples[size_t(s)].values;
        for (size_t i = 0; i < expected.size(); ++i) {
            value += sixteenBit ? ReadSamples16(1, flags) : ReadSamples8(1, flags);
            // Narrowing after each addition gives the wrap: in 8 bits, 120 plus a delta of 10 is
            // 130, which becomes -126.
            value = sixteenBit ? int16_t(value) : int8_t(value);
            // Stops at the first difference, because one wrong delta shifts the values after it
            // too. The assertion leaves only this helper, so the calling test goes on to the next
            // file.
            ASSERT_EQ(value, expected[i]) << path << " sample " << s << " value " << i;
        }
    }
}

TEST(GmInstrumentFiles, EveryFileReadsAsXiToTheEndOfItsData) {
    for (const std::string& path : generatedInstrumentFiles()) {
        DecodedXi xi;
        ASSERT_TRUE(decodeXi(path, xi)) << path;
        EXPECT_TRUE(xi.endsAfterData) << path << " has bytes after its sample data";
        EXPECT_TRUE(hasXiMagic(xi.header.magic)) << path;
        EXPECT_GE(xi.samples.size(), 1u) << path;
        EXPECT_LE(xi.samples.size(), size_t(kMaxXiSamples)) << path;
        expectAccessLayerReadsAllData(path, xi);
    }
}

void expectValidEnvelope(const std::string& path, const InstrumentBody& body) {
    // Asserted rather than expected, because the count bounds the indexing of the envelope points
    // below.
    ASSERT_GE(body.volumePoints, 1) << path;
    ASSERT_LE(body.volumePoints, 12) << path;
    EXPECT_TRUE(body.volumeType & 1) << path << ": volume envelope off";
    for (int i = 0; i < body.volumePoints; ++i) {
        EXPECT_LE(body.volumeEnvelope[i].y.get(), 64) << path << " point " << i;
        // Positions must rise strictly: two points at the same x fail. The first point has no
        // predecessor to compare with.
        if (i > 0) {
            EXPECT_GT(body.volumeEnvelope[i].x.get(), body.volumeEnvelope[i - 1].x.get()) << path;
        }
    }
    // The sustain point is a zero-based index, so with 3 points the valid values are 0 to 2. It is
    // checked only when its flag is set, as is the loop.
    if (body.volumeType & 2) {
        EXPECT_LT(body.volumeSustain, body.volumePoints) << path;
    }
    if (body.volumeType & 4) {
        EXPECT_LE(body.volumeLoopStart, body.volumeLoopEnd) << path;
        EXPECT_LT(body.volumeLoopEnd, body.volumePoints) << path;
    }
    // Without a sustain or loop the envelope must end silent or the key off must fade.
    EXPECT_LE(body.fadeout.get(), 0xFFF) << path;
}

// A loop joins without a click when the step from its last value back to its
// first is no larger than the steps within it.
void expectSeamlessLoop(const std::string& path, const DecodedSample& sample) {
    // Loop positions are stored in bytes but values are indexed one by one. For a 16-bit sample, a
    // start of 200 and a length of 400 give values 100 up to, but not including, 300.
    const uint32_t bytesPerValue = (sample.header.type & Sample16Bit) ? 2 : 1;
    const size_t start = sample.header.loopStart.get() / bytesPerValue;
    const size_t end = start + sample.header.loopLength.get() / bytesPerValue;
    // A loop shorter than one value fails here, which keeps end - 1 from falling before start.
    ASSERT_GT(end, start) << path;
    ASSERT_LE(end, sample.values.size()) << path;
    int32_t largestStep = 0;
    // Begins one past the start, so the step from the attack into the loop does not raise the
    // limit.
    for (size_t i = start + 1; i < end; ++i)
        largestStep = std::max(largestStep, std::abs(sample.values[i] - sample.values[i - 1]));
    // If the largest inner step is 5, a jump of 6 at the seam passes and 7 fails.
    EXPECT_LE(std::abs(sample.values[start] - sample.values[end - 1]), largestStep + 1) << path;
}

TEST(GmInstrumentFiles, EnvelopesAreValidAndLoopsSeamless) {
    for (const std::string& path : generatedInstrumentFiles()) {
        DecodedXi xi;
        ASSERT_TRUE(decodeXi(path, xi)) << path;
        expectValidEnvelope(path, xi.header.body);
        for (const DecodedSample& sample : xi.samples)
            if (sample.header.type & SampleLoopMask) expectSeamlessLoop(path, sample);
    }
}

TEST(GmInstrumentFiles, MelodicInstrumentsLoopAndDrumSamplesDoNot) {
    for (const MelodicVoice& voice : gm::melodicVoices()) {
        DecodedXi xi;
        ASSERT_TRUE(decodeXi(generatedInstrumentPath(voice.stem), xi)) << voice.stem;
        ASSERT_EQ(xi.samples.size(), 1u) << voice.stem;
        // Compares the whole loop field, so a ping-pong loop fails as well as a missing one.
        EXPECT_EQ(xi.samples[0].header.type & SampleLoopMask, SampleLoopForward) << voice.stem;
    }
    for (const gm::DrumKitLayout& kit : gm::defaultDrumKits()) {
        DecodedXi xi;
        ASSERT_TRUE(decodeXi(generatedInstrumentPath(kit.stem), xi)) << kit.stem;
        for (const DecodedSample& sample : xi.samples) EXPECT_EQ(sample.header.type & SampleLoopMask, 0) << kit.stem;
    }
}

// ---- played by libopenmpt ----

std::vector<float> playNote(const std::string& stem, int note, int keyOffRow, int rows) {
    std::vector<ModuleNote> notes = {{0, note}};
    // A negative keyOffRow leaves the note held until the end of the rendering.
    if (keyOffRow >= 0) notes.push_back({keyOffRow, kXmKeyOff});
    const std::vector<uint8_t> module = oneInstrumentModule(readFile(generatedInstrumentPath(stem)), notes, rows);
    return renderWithOpenMpt(module, rows * kModuleRowSeconds);
}

// The period (in samples) with the strongest normalised autocorrelation
// between 0.6 and 1.6 times the expected period.
double strongestPeriod(const std::vector<float>& samples, double fromSeconds, double expectedPeriod) {
    // The samples must reach 0.3 s plus 1.6 expected periods beyond fromSeconds, because the inner
    // loop reads samples[i + lag] without a bounds check.
    const size_t from = size_t(fromSeconds * kRenderRate);
    const size_t window = size_t(0.3 * kRenderRate);
    // A normalised correlation lies between -1 and 1, so -2 lets the first lag become the initial
    // best.
    double best = -2;
    size_t bestLag = 0;
    // A periodic sound matches itself equally well at twice its period. For an expected period of
    // 100 the search covers lags 60 to 160, which shuts out 200 and also 50, the octave above.
    for (size_t lag = size_t(expectedPeriod * 0.6); lag <= size_t(expectedPeriod * 1.6); ++lag) {
        double product = 0, energyA = 0, energyB = 0;
        for (size_t i = from; i < from + window; ++i) {
            product += double(samples[i]) * samples[i + lag];
            energyA += double(samples[i]) * samples[i];
            energyB += double(samples[i + lag]) * samples[i + lag];
        }
        // Dividing by both energies keeps a decaying note from favouring short lags merely because
        // they are louder. The tiny constant makes silence give 0 instead of a division by zero.
        const double r = product / std::sqrt(energyA * energyB + 1e-30);
        if (r > best) {
            best = r;
            bestLag = lag;
        }
    }
    return double(bestLag);
}

class MelodicVoicePlayback : public ::testing::TestWithParam<MelodicVoice> {};
// A separate suite name lets the tuning test run on a filtered list of voices while the envelope
// test runs on them all.
class PitchedVoicePlayback : public MelodicVoicePlayback {};

// Bell-like voices sound their pitch as an upper partial, and noise has none.
std::vector<MelodicVoice> voicesWithPlainPitch() {
    std::vector<MelodicVoice> voices;
    for (const MelodicVoice& voice : gm::melodicVoices())
        if (voice.tone.pitchHarmonic == 1 && !voice.tone.sustain.empty()) voices.push_back(voice);
    return voices;
}

TEST_P(PitchedVoicePlayback, PlaysInTuneAcrossTheKeyboard) {
    const MelodicVoice& voice = GetParam();
    for (int note : {voice.tone.key - 12, voice.tone.key, voice.tone.key + 12}) {
        // No key off is given, so the note is still held in the stretch measured from 1.0 s.
        const std::vector<float> samples = playNote(voice.stem, note, -1, 16);
        ASSERT_FALSE(samples.empty()) << voice.stem;
        // Equal temperament with note 69 at 440 Hz: note 81 gives 880 Hz and half the period.
        const double expected = kRenderRate / (440.0 * std::pow(2.0, (note - 69) / 12.0));
        const double measured = strongestPeriod(samples, 1.0, expected);
        // The tolerance of 2% absorbs the rounding to whole-sample lags, yet is well below a
        // semitone, which is about 6%.
        EXPECT_NEAR(measured / expected, 1.0, 0.02) << voice.stem << " at note " << note;
    }
}

TEST_P(MelodicVoicePlayback, SoundsHoldsOrDecaysByItsEnvelopeAndEndsAfterKeyOff) {
    const MelodicVoice& voice = GetParam();
    constexpr int kKeyOffRow = 20; // 2.4 s
    // At 0.12 s a row, 64 rows last 7.68 s, just enough for the last window below, which ends at
    // 7.5 s. Fewer rows or an earlier end would cut it short.
    const std::vector<float> samples = playNote(voice.stem, voice.tone.key, kKeyOffRow, 64);
    ASSERT_FALSE(samples.empty()) << voice.stem;
    const double first = rmsLevel(samples, 0.0, 1.0);
    const double beforeKeyOff = rmsLevel(samples, 1.9, 2.4);
    const double released = rmsLevel(samples, 6.5, 7.5);
    EXPECT_GT(first, 0.01) << voice.stem << " barely sounds";
    // A voice with an envelope loop but no sustain point meets neither branch; only its initial
    // level and its silence after key off are checked.
    if (voice.envelope.sustain >= 0) {
        EXPECT_GT(beforeKeyOff, 0.5 * first) << voice.stem << " does not sustain";
    } else if (voice.envelope.loopStart < 0) {
        EXPECT_LT(beforeKeyOff, 0.7 * first) << voice.stem << " does not decay";
    }
    // Measured against the louder window, since a slow attack can make the later one louder:
    // levels of 0.1 and 0.2 give a limit of 0.002.
    EXPECT_LT(released, 0.01 * std::max(first, beforeKeyOff)) << voice.stem << " keeps sounding after key off";
}

// GoogleTest builds test names from these stems, so they must be unique and free of characters
// such as hyphens.
auto voiceName = [](const auto& test) { return test.param.stem; };
INSTANTIATE_TEST_SUITE_P(Bundled, MelodicVoicePlayback, ::testing::ValuesIn(gm::melodicVoices()), voiceName);
INSTANTIATE_TEST_SUITE_P(Bundled, PitchedVoicePlayback, ::testing::ValuesIn(voicesWithPlainPitch()), voiceName);

// Every drum note of every kit, one note per second.
TEST(GmDrumKitPlayback, EveryMappedDrumNoteSounds) {
    constexpr int kRowsPerNote = 8;
    for (const gm::DrumKitLayout& kit : gm::defaultDrumKits()) {
        std::vector<int> notes;
        for (const gm::DrumSound& sound : kit.samples)
            notes.insert(notes.end(), sound.notes.begin(), sound.notes.end());
        std::vector<ModuleNote> cells;
        // Note i starts at row 8 * i, so the fourth note is at row 24; the level check below
        // derives its start time from the same spacing.
        for (size_t i = 0; i < notes.size(); ++i) cells.push_back({int(i) * kRowsPerNote, notes[i]});
        const int rows = int(notes.size()) * kRowsPerNote;
        // An XM pattern holds at most 256 rows, which at 8 rows a note limits a kit to 32 mapped
        // notes.
        ASSERT_LE(rows, 256);
        const std::vector<float> samples =
            renderWithOpenMpt(oneInstrumentModule(readFile(generatedInstrumentPath(kit.stem)), cells, rows),
                              rows * kModuleRowSeconds);
        ASSERT_FALSE(samples.empty()) << kit.stem;
        for (size_t i = 0; i < notes.size(); ++i) {
            const double start = double(i) * kRowsPerNote * kModuleRowSeconds;
            // Only the first 0.1 s is measured, so the silence after a short hit does not pull its
            // level down.
            EXPECT_GT(rmsLevel(samples, start, start + 0.1), 0.005) << kit.stem << " note " << notes[i];
        }
    }
}

} // namespace
} // namespace korven::test
