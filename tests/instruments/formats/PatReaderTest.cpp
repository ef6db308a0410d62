// PAT through the access layer: note map from frequency ranges, vibrato and
// envelope from the first wave, sample headers from the mode bits, absolute
// values signed or unsigned.
#include <cstring>

#include "instruments/access/InstrumentFileTestHelpers.h"

namespace korven::test {
namespace {

// Builds PAT files from fixture waves and checks what the access layer makes of them, from the
// instrument header through sample headers to single values. Vibrato and envelope come from the
// first wave, while the note map draws on all waves, so wave order matters in many cases. Reads
// return changes from the last value returned, starting from 0 after each seek. The flags passed
// to them have to match the wave: 0x10 for 16 bits and 0x1000 for signed data.
PatWave rangeWave(uint32_t low, uint32_t high) {
    PatWave w = patWave16({0});
    w.lowFrequency = low;
    w.highFrequency = high;
    return w;
}

// Both ends are included, so {60, 60, 1} is one note.
struct NoteRange {
    int first, last, wave;
};

// The cases start with a (0, 0) wave, whose range holds no note, except the one where later waves
// overwrite earlier ones. Wave 0 then shows up only as the choice for notes outside all ranges.
struct NoteMapCase {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> waves; // (low, high) millihertz
    std::vector<NoteRange> expected;                  // every other note plays wave 0
};

class PatNoteMapTest : public InstrumentFileTest, public ::testing::WithParamInterface<NoteMapCase> {};

TEST_P(PatNoteMapTest, MapsEachNoteInAWavesRange) {
    const NoteMapCase& c = GetParam();
    std::vector<PatWave> waves;
    for (auto [low, high] : c.waves) waves.push_back(rangeWave(low, high));
    ASSERT_EQ(open(makePat(waves)), 2);
    InstrumentHeader header;
    ASSERT_EQ(GetInstrumentHeader(header), 1);
    uint8_t expected[96] = {};
    // Ranges are applied in order over a map of zeros, so a later entry would replace an earlier
    // one just as later waves do in the reader.
    for (const NoteRange& r : c.expected)
        for (int n = r.first; n <= r.last; ++n) expected[n] = uint8_t(r.wave);
    for (int n = 0; n < 96; ++n) EXPECT_EQ(header.body.noteMap[n], expected[n]) << c.what << ", note " << n;
}

// Note n sounds at 8175.8 mHz * 2^(n/12), the pitch of MIDI note n (so
// 130813 mHz, C3 of the pitch rule, is note 48), rounded to whole
// millihertz; a range from l to h maps the notes whose frequency f has
// l <= f <= h. Every fixture wave has the same root, so notes outside all
// ranges play the first wave, wave 0.
const NoteMapCase kNoteMapCases[] = {
    {"only notes inside the bounds", {{0, 0}, {10000, 12500}}, {{4, 7, 1}}},
    {"low frequency below note 0 starts at note 0", {{0, 0}, {4000, 8500}}, {{0, 0, 1}}},
    {"low frequency 0 starts at note 0", {{0, 0}, {0, 8500}}, {{0, 0, 1}}},
    {"range above B7 stops at note 95", {{0, 0}, {1523345, 50000000}}, {{91, 95, 1}}},
    {"high below low maps nothing", {{0, 0}, {15000, 10000}}, {}},
    {"high frequency 0 maps nothing", {{0, 0}, {10000, 0}}, {}},
    {"middle C is note 60", {{0, 0}, {261626, 270000}}, {{60, 60, 1}}},
    {"later waves overwrite earlier ones",
     {{0, 130813}, {130813, 50000000}, {50000, 200000}},
     {{0, 31, 0}, {32, 55, 2}, {56, 95, 1}}},
    {"a bound at a note's frequency holds that note", {{0, 0}, {440000, 440000}}, {{69, 69, 1}}},
};

INSTANTIATE_TEST_SUITE_P(Ranges, PatNoteMapTest, ::testing::ValuesIn(kNoteMapCases));

TEST_F(InstrumentFileTest, PatNotesOutsideEveryRangePlayTheWaveWithTheNearestRoot) {
    PatWave low = rangeWave(130813, 261626);   // notes 48..60
    low.rootFrequency = 195998;                // G3, note 55
    PatWave high = rangeWave(523251, 1046502); // notes 72..84
    high.rootFrequency = 830609;               // G#5, note 80
    // The higher wave comes first, so index 0 is the high one and index 1 the low one; falling
    // back to wave 0 would fail for the low notes.
    ASSERT_EQ(open(makePat({high, low})), 2);
    InstrumentHeader header;
    ASSERT_EQ(GetInstrumentHeader(header), 1);
    const uint8_t* map = header.body.noteMap;
    for (int n = 0; n <= 60; ++n) EXPECT_EQ(map[n], 1) << "note " << n;
    // Nearness is counted in semitones: note 67 is 12 from the root at 55 and 13 from the root at
    // 80.
    for (int n = 61; n <= 67; ++n) EXPECT_EQ(map[n], 1) << "note " << n << " is nearer G3";
    // Note 68 is 13 from note 55 and 12 from note 80, so it changes over. Measured in hertz it
    // would still be nearer G3, at about 219 Hz against 415 Hz.
    for (int n = 68; n <= 95; ++n) EXPECT_EQ(map[n], 0) << "note " << n;
}

// The first wave's six stages and mode bits, with the envelope expected from them. A sustain of -1
// means that its value isn't checked. The IST tests have a struct of the same name; the unnamed
// namespaces keep the two apart.
struct EnvelopeCase {
    const char* what;
    std::array<uint8_t, 6> rates;
    std::array<uint8_t, 6> offsets;
    uint8_t modes;
    std::vector<std::pair<int, int>> points;
    int type;
    int sustain;
    int fadeout;
};

class PatEnvelopeTest : public InstrumentFileTest, public ::testing::WithParamInterface<EnvelopeCase> {};

// A point's y is the stage's offset / 4, so 255 gives 63. In the slow case the first stage climbs
// from 0 to 200 at rate 0x41: 200 x 8 / 16 / 16 = 6 ticks, point (6, 50). The next falls by 100 at
// rate 0x42, about 1.5 ticks, point (7, 25). The third stays at 100 and adds no point. The fourth
// falls to 0 in 100 x 512 / 16 / 16 = 200 ticks, point (207, 0).
TEST_P(PatEnvelopeTest, FollowsTheFirstWavesStages) {
    const EnvelopeCase& c = GetParam();
    PatWave first = patWave16({0});
    first.envelopeRates = c.rates;
    first.envelopeOffsets = c.offsets;
    first.modes = c.modes;
    PatWave second = patWave16({0}); // its envelope is ignored
    second.envelopeOffsets = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(open(makePat({first, second})), 2);
    InstrumentHeader header;
    ASSERT_EQ(GetInstrumentHeader(header), 1);
    const InstrumentBody& body = header.body;
    // Stops the test on a wrong count, so that the loop below compares only points that were
    // filled in.
    ASSERT_EQ(body.volumePoints, c.points.size()) << c.what;
    for (size_t p = 0; p < c.points.size(); ++p) {
        EXPECT_EQ(body.volumeEnvelope[p].x.get(), c.points[p].first) << c.what << ", point " << p;
        EXPECT_EQ(body.volumeEnvelope[p].y.get(), c.points[p].second) << c.what << ", point " << p;
    }
    EXPECT_EQ(body.volumeType, c.type) << c.what;
    // Cases without the sustain bit in their type leave the sustain index open.
    if (c.sustain >= 0) {
        EXPECT_EQ(body.volumeSustain, c.sustain) << c.what;
    }
    EXPECT_EQ(body.fadeout.get(), c.fadeout) << c.what;
    EXPECT_EQ(body.panningPoints, 0);
}

// Each stage takes |offset - level| * 8^(rate >> 6) / 16 / (max(rate & 63, 1) * 16) ticks.
const EnvelopeCase kEnvelopeCases[] = {
    {"instant attack, sustained: one point at full level",
     {63, 63, 63, 63, 63, 63},
     {255, 255, 255, 0, 0, 0},
     0x21,
     {{0, 63}},
     3,
     0,
     4091},
    {"instant stages, released, no loop: the sample plays out at its level, without fadeout",
     {63, 63, 63, 63, 63, 63},
     {255, 255, 255, 0, 0, 0},
     0x01,
     {{0, 63}},
     1,
     -1,
     0},
    {"a GUS drum (flat stages, no sustain, no loop) plays out",
     {63, 63, 63, 63, 63, 63},
     {246, 246, 246, 246, 246, 246},
     0x41,
     {{0, 61}},
     1,
     -1,
     0},
    {"flat stages on a looping wave hold the level and fade after the key",
     {63, 63, 63, 63, 63, 63},
     {246, 246, 246, 246, 246, 246},
     0x05,
     {{0, 61}},
     1,
     -1,
     4094},
    {"slow stages add points and end at level 0: no second end point",
     {0x41, 0x42, 0x81, 0xC1, 1, 1},
     {200, 100, 100, 0, 0, 0},
     0x01,
     {{0, 0}, {6, 50}, {7, 25}, {207, 0}},
     1,
     -1,
     256},
    {"stages ending above 0 get an end point one tick after the last",
     {0x41, 0x42, 0x81, 0xC1, 1, 1},
     {200, 100, 100, 50, 50, 50},
     0x01,
     {{0, 0}, {6, 50}, {7, 25}, {107, 12}, {108, 0}},
     1,
     -1,
     256},
    {"fast release runs three stages",
     {0x41, 0x42, 0x81, 0xC1, 1, 1},
     {200, 100, 100, 0, 0, 0},
     0xA1,
     {{0, 0}, {6, 50}, {7, 25}},
     3,
     2,
     3992},
    {"a first stage at level 0 keeps point 0 at (0, 0)",
     {0x41, 0x42, 0x81, 0xC1, 1, 1},
     {0, 100, 100, 0, 0, 0},
     0x21,
     {{0, 0}, {1, 25}, {201, 0}},
     3,
     1,
     256},
    {"the sustain point is not overwritten by later stages",
     {0x41, 0x02, 0x43, 0x05, 0x3F, 0x3F},
     {64, 200, 40, 10, 0, 0},
     0x21,
     {{0, 0}, {2, 50}, {3, 10}},
     3,
     2,
     3974},
};

INSTANTIATE_TEST_SUITE_P(Stages, PatEnvelopeTest, ::testing::ValuesIn(kEnvelopeCases));

TEST_F(InstrumentFileTest, PatVibratoComesFromTheFirstWaveWhenItHasARate) {
    PatWave vibrating = patWave16({0});
    vibrating.vibratoSweep = 30;
    vibrating.vibratoRate = 200;
    vibrating.vibratoDepth = 10;
    // A wave with a sweep and a depth but no rate has no vibrato at all. As the second wave it
    // must not change the result, and as the first it must give zeros even though the wave after
    // it vibrates.
    PatWave still = patWave16({0});
    still.vibratoSweep = 9;
    still.vibratoDepth = 9;
    InstrumentHeader header;
    ASSERT_EQ(open(makePat({vibrating, still})), 2);
    ASSERT_EQ(GetInstrumentHeader(header), 1);
    EXPECT_EQ(header.body.vibratoSweep, 39); // 30 / 38 s at 50 ticks a second
    // The depth is halved: 10 gives 5.
    EXPECT_EQ(header.body.vibratoDepth, 5);
    EXPECT_EQ(header.body.vibratoRate, 27); // 200 / 38 Hz: 5.26 * 256 / 50 steps a tick
    EXPECT_EQ(header.body.vibratoType, 0);
    ASSERT_EQ(open(makePat({still, vibrating})), 2);
    ASSERT_EQ(GetInstrumentHeader(header), 1);
    EXPECT_EQ(header.body.vibratoSweep, 0);
    EXPECT_EQ(header.body.vibratoDepth, 0);
    EXPECT_EQ(header.body.vibratoRate, 0);
}

// The patch's rate r runs at r / 38 Hz and its sweep s takes s / 38 s; the XM
// rate is steps of 1/256 cycle per tick and the sweep counts ticks, at 50
// ticks a second. A rate of 8 or more units once wrapped in a byte.
struct VibratoCase {
    // The stored rate and sweep, and what they should become at the default 50 ticks a second.
    uint8_t patRate, patSweep;
    int xmRate, xmSweep;
};

// Results are rounded to the nearest whole number: rate 128 gives 128 / 38 x 256 / 50 = 17.2, so
// 17, and sweep 100 gives 100 / 38 x 50 = 131.6, so 132. A rate of 1 comes to 0.13 and is raised
// to 1, since 0 would stop the vibrato. A sweep of 255 comes to 336 ticks, more than its byte
// holds.
TEST_F(InstrumentFileTest, PatVibratoKeepsThePatchsSpeed) {
    const VibratoCase cases[] = {
        {1, 0, 1, 0},  // slower than the slowest XM rate: kept at 1
        {32, 1, 4, 1}, // 0.84 Hz
        {128, 100, 17, 132},
        {255, 255, 34, 255}, // 6.7 Hz; a sweep of 6.7 s is held at 255 ticks
    };
    for (const VibratoCase& c : cases) {
        PatWave wave = patWave16({0});
        wave.vibratoRate = c.patRate;
        wave.vibratoSweep = c.patSweep;
        ASSERT_EQ(open(makePat({wave})), 2);
        InstrumentHeader header;
        ASSERT_EQ(GetInstrumentHeader(header), 1);
        EXPECT_EQ(header.body.vibratoRate, c.xmRate) << "rate " << int(c.patRate);
        EXPECT_EQ(header.body.vibratoSweep, c.xmSweep) << "sweep " << int(c.patSweep);
    }
}

// Ticks are shorter at a faster tempo: at 160 BPM (64 ticks a second) the
// same vibrato takes fewer steps a tick and more ticks to sweep in; at 32
// BPM the rate reaches the XM maximum 63.
TEST_F(InstrumentFileTest, PatVibratoIsTimedForTheModulesTempo) {
    PatWave wave = patWave16({0});
    wave.vibratoRate = 200;
    wave.vibratoSweep = 30;
    ASSERT_EQ(open(makePat({wave})), 2);
    InstrumentHeader header;
    // Ticks a second are the tempo x 2 / 5, so 160 BPM gives 64 and the default of 50 ticks
    // matches 125 BPM.
    ASSERT_EQ(GetInstrumentHeader(header, 160), 1);
    EXPECT_EQ(header.body.vibratoRate, 21);  // 5.26 Hz * 256 / 64
    EXPECT_EQ(header.body.vibratoSweep, 51); // 0.79 s * 64
    // At 12.8 ticks a second the rate would be 5.26 x 256 / 12.8 = 105 and is held at 63; the
    // sweep is 0.79 x 12.8 = 10 ticks. The file stays open, so only the tempo differs from the
    // call before.
    ASSERT_EQ(GetInstrumentHeader(header, 32), 1);
    EXPECT_EQ(header.body.vibratoRate, 63);
    EXPECT_EQ(header.body.vibratoSweep, 10);
}

TEST_F(InstrumentFileTest, PatInstrumentNameAndCount) {
    PatSpec spec;
    spec.name = "sixteen-chars-ab";
    spec.waves = {patWave16({0}), patWave16({0}), patWave8({0})};
    spec.waves[2].name = "wavename";
    ASSERT_EQ(open(makePat(spec)), 2);
    InstrumentHeader header;
    ASSERT_EQ(GetInstrumentHeader(header), 1);
    // Both strings are built with an explicit length, so the zeros that pad the 16 characters to
    // 22 are compared too.
    EXPECT_EQ(std::string(header.name, 22), std::string("sixteen-chars-ab\0\0\0\0\0\0", 22));
    EXPECT_EQ(header.sampleCount.get(), 3);
    EXPECT_EQ(GetSampleCount(), 3);
    char name[31] = {};
    ASSERT_EQ(GetInstrumentName(name, 30), 1);
    EXPECT_EQ(std::string(name), "sixteen-chars-ab");
    // The index is 2 for the third wave, whose name is cut to the field's 7 bytes; index 3 lies
    // past the last wave and fails.
    ASSERT_EQ(GetSampleName(name, 30, 2), 1);
    EXPECT_EQ(std::string(name), "wavenam") << "7 bytes";
    EXPECT_EQ(GetSampleName(name, 30, 3), 0);
}

// The mode bits tested are 0x01 for 16 bits, 0x02 for unsigned, 0x04 for a loop, 0x08 for
// bidirectional and 0x10 for backward. Either of the last two gives type 2, with or without 0x04.
struct ModesCase {
    uint8_t modes;
    int type;
    int flags;
};

class PatModesTest : public InstrumentFileTest, public ::testing::WithParamInterface<ModesCase> {};

TEST_P(PatModesTest, GiveLoopKindWidthAndSignedFlag) {
    const ModesCase& c = GetParam();
    // Four bytes of data make whole values at either width, so the same wave serves every case.
    PatWave w = patWave8({1, 2, 3, 4});
    w.modes = c.modes;
    ASSERT_EQ(open(makePat({w})), 2);
    SampleHeader header;
    const int result = GetSampleHeader(header, 0);
    EXPECT_EQ(header.type, c.type) << int(c.modes);
    EXPECT_EQ(ReaderFlagsOf(result, header), c.flags) << int(c.modes);
    // As for IST the result is one more than type and flags together, so unsigned 8-bit data
    // without a loop give 1 and not the 0 of a failure. Modes 0x0C give (2 | 0x1000) + 1 = 0x1003.
    EXPECT_EQ(result, (header.type | ((c.modes & 2) ? 0 : 0x1000)) + 1);
}

const ModesCase kModesCases[] = {
    {0x00, 0x00, 0x1000}, // 8-bit signed, no loop
    {0x02, 0x00, 0x00},   // 8-bit unsigned
    {0x01, 0x10, 0x1010}, // 16-bit signed
    {0x03, 0x10, 0x10},   // 16-bit unsigned
    {0x04, 0x01, 0x1001}, // forward loop
    {0x0C, 0x02, 0x1002}, // bidirectional loop
    {0x08, 0x02, 0x1002}, // bidirectional without the looping bit
    {0x10, 0x02, 0x1002}, // backward without the looping bit
    {0x17, 0x12, 0x12},   // 16-bit unsigned backward loop
    {0xE5, 0x11, 0x1011}, // sustain, envelope and fast release bits don't matter
};

INSTANTIATE_TEST_SUITE_P(Modes, PatModesTest, ::testing::ValuesIn(kModesCases));

TEST_F(InstrumentFileTest, PatSampleHeaderFields) {
    PatWave w = patWave16(std::vector<int>(50, 0));
    w.name = "abcdefg";
    w.loopStart = 10;
    w.loopEnd = 90;
    w.balance = 15;
    w.sampleRate = 44100;
    w.rootFrequency = 261626;
    PatWave odd = patWave16({0});
    // The loop's end is below its start. Subtracted as unsigned numbers, 4 - 8 would wrap to a
    // huge length, so the header must give 0.
    odd.loopStart = 8;
    odd.loopEnd = 4;
    odd.balance = 0;
    ASSERT_EQ(open(makePat({w, odd})), 2);
    SampleHeader header;
    ASSERT_NE(GetSampleHeader(header, 0), 0);
    EXPECT_EQ(std::string(header.name, 8), std::string("abcdefg\0", 8));
    EXPECT_EQ(header.length.get(), 100u);
    EXPECT_EQ(header.loopStart.get(), 10u);
    // The file stores the loop's end and the header its length, both in bytes: 90 - 10 = 80.
    EXPECT_EQ(header.loopLength.get(), 80u);
    EXPECT_EQ(header.volume, 64);
    // Balance 0 to 15 becomes the middle of a sixteenth of the panning range: 15 x 16 + 8 = 248,
    // and 0 gives 8.
    EXPECT_EQ(header.panning, 248);
    // 44100 Hz is 28.78 semitones above 8363 Hz. The root is middle C, one octave above the C3
    // that counts as zero, so 12 come off and leave 16.78: relative note 16 and finetune 0.78 x
    // 128 = 100.
    EXPECT_EQ(header.relativeNote, 16);
    EXPECT_EQ(header.finetune, 100);
    ASSERT_NE(GetSampleHeader(header, 1), 0);
    EXPECT_EQ(header.panning, 8);
    EXPECT_EQ(header.loopLength.get(), 0u) << "a loop ending before its start has no length";
}

TEST_F(InstrumentFileTest, PatSignedValuesAreAbsolute) {
    PatWave sixteen;
    sixteen.data = countingSampleBytes(1100, 3); // crosses two refills
    ASSERT_EQ(open(makePat({sixteen})), 2);
    ASSERT_EQ(SeekSampleData(0), 1);
    int previous = 0;
    for (int i = 0; i < 550; ++i) {
        // The bytes count up from 3 and wrap at 256, low byte first, so the first value is 0x0403.
        const int value = int16_t(uint16_t(((3 + 2 * i) & 0xFF) | (((4 + 2 * i) & 0xFF) << 8)));
        // The full difference is compared, without wrapping to 16 bits. When the high byte goes
        // from 0x7E to 0x80 the value drops from 32381 to -32641, a change of -65022.
        ASSERT_EQ(ReadSamples16(1, 0x1010), value - previous) << i;
        previous = value;
    }
}

// Unsigned data are centred by subtracting 32768 (128 for 8-bit).
TEST_F(InstrumentFileTest, PatUnsignedValuesAreCentred) {
    PatWave sixteen;
    sixteen.modes = 0x03;
    sixteen.data = bytes16({0x8000, 0xFFFF, 0x0000, 0x8001});
    PatWave eight;
    eight.modes = 0x02;
    eight.data = {0x80, 0xFF, 0x00, 0x81};
    ASSERT_EQ(open(makePat({sixteen, eight})), 2);
    ASSERT_EQ(SeekSampleData(0), 1);
    EXPECT_EQ(ReadSamples16(1, 0x10), 0);
    EXPECT_EQ(ReadSamples16(1, 0x10), 32767);
    // Centred, the values are 0, 32767, -32768 and 1, so this change spans the whole range and
    // needs more than 16 bits.
    EXPECT_EQ(ReadSamples16(1, 0x10), -65535);
    EXPECT_EQ(ReadSamples16(1, 0x10), 32769);
    ASSERT_EQ(SeekSampleData(1), 1);
    EXPECT_EQ(ReadSamples8(1, 0), 0);
    EXPECT_EQ(ReadSamples8(1, 0), 127);
    EXPECT_EQ(ReadSamples8(1, 0), -255);
    EXPECT_EQ(ReadSamples8(1, 0), 129);
    // Reading through the header takes the flags from the mode bits and must give the same centred
    // values as the flags written out above.
    EXPECT_EQ(readSample(1), (std::vector<int>{0, 127, -128, 1}));
}

TEST_F(InstrumentFileTest, PatCountAboveOneTakesTheLastValue) {
    ASSERT_EQ(open(makePat({patWave16({10, 20, 30, 40, 50, 60, 70})})), 2);
    ASSERT_EQ(SeekSampleData(0), 1);
    // A count above 1 skips values rather than adding them up. From 0 to the second value is 20,
    // from there three values on to 50 is 30, and the next one, 60, is 10 more.
    EXPECT_EQ(ReadSamples16(2, 0x1010), 20);
    EXPECT_EQ(ReadSamples16(3, 0x1010), 30);
    EXPECT_EQ(ReadSamples16(1, 0x1010), 10);
    ASSERT_EQ(SeekSampleData(0), 1) << "a seek starts again from 0";
    EXPECT_EQ(ReadSamples16(1, 0x1010), 10);
}

TEST_F(InstrumentFileTest, PatSeeksPastEveryEarlierWave) {
    // Three bytes put the next wave's header at an odd offset; no padding byte may be assumed
    // between waves.
    PatWave a = patWave8({1, 2, 3}); // odd length
    PatWave b = patWave16({-5, 500, -32768});
    PatWave c = patWave8({-1, -2}, false);
    ASSERT_EQ(open(makePat({a, b, c})), 2);
    // The waves are read last to first, so each seek has to find its place without relying on the
    // one before.
    EXPECT_EQ(readSample(2), (std::vector<int>{-1, -2}));
    EXPECT_EQ(readSample(1), (std::vector<int>{-5, 500, -32768}));
    EXPECT_EQ(readSample(0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(SeekSampleData(3), 0);
}

TEST_F(InstrumentFileTest, PatTruncatedWavesFail) {
    std::vector<uint8_t> file = makePat({patWave16({1, 2}), patWave16({3, 4})});
    // The last byte of the file belongs to the second wave's data, so the headers stay whole.
    file.pop_back();
    ASSERT_EQ(open(file), 2);
    SampleHeader sample;
    InstrumentHeader instrument;
    EXPECT_NE(GetSampleHeader(sample, 0), 0);
    EXPECT_EQ(GetSampleHeader(sample, 1), 0) << "its data are one byte short";
    EXPECT_EQ(GetInstrumentHeader(instrument), 1) << "every wave header is there";
    // The first wave's header starts at 239, takes 96 bytes and is followed by 4 bytes of data;
    // the second header begins at 339 and keeps 50 of its 96 bytes.
    file.resize(239 + 96 + 4 + 50);
    ASSERT_EQ(open(file), 2);
    EXPECT_EQ(GetInstrumentHeader(instrument), 0) << "the second wave header is cut";
    char name[8];
    EXPECT_EQ(GetSampleName(name, 7, 1), 0);
    EXPECT_EQ(SeekSampleData(1), 0);
}

TEST_F(InstrumentFileTest, PatWaveCountBeyondTheFileFails) {
    PatSpec spec;
    spec.waves = {patWave16({1})};
    // The file claims 65535 waves but holds one. The count is reported as stored, the instrument
    // header fails because it needs every wave's header, and sample 0 can still be read.
    spec.waveCount = 65535;
    ASSERT_EQ(open(makePat(spec)), 2);
    EXPECT_EQ(GetSampleCount(), 65535);
    InstrumentHeader instrument;
    EXPECT_EQ(GetInstrumentHeader(instrument), 0);
    SampleHeader sample;
    EXPECT_NE(GetSampleHeader(sample, 0), 0);
    EXPECT_EQ(GetSampleHeader(sample, 60000), 0);
}

} // namespace
} // namespace korven::test
