// The CONVERT pipeline from a MIDI file on disk to a finished conversion:
// the refusal of songs of 256 blocks, the automatic channel count, what each
// failure reports (once, with its title), and the channel count that is
// left behind when the conversion ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "XmWriterTestSupport.h"
#include "engine/driver/ConversionDriver.h"
#include "engine/driver/ConversionErrorText.h"
#include "fixtures/MidiWriter.h"
#include "support/ModuleCheck.h"

using namespace korven;
using namespace korven::test;

namespace {

// A whole note is 4 * 96 = 384 ticks, and 384 / 64 gives 6 ticks per row.
constexpr uint32_t kTicksPerRow = 6;                 // division 96 at 1/64
// A block holds 64 rows, so 64 * 6 = 384 ticks, one whole note at 1/64.
constexpr uint32_t kTicksPerBlock = 64 * kTicksPerRow;
// Put in as the last error before each run. Reading it back afterwards shows that no conversion
// pass stored a code of its own.
constexpr int16_t kSentinelError = 99;

// Runs RunConvert on files in a temporary directory and collects what it reports. RunConvert works
// on the fixture's own settings and changes Channels in them until the conversion object is
// destroyed, so the settings must outlive that object. A conversion held in a local of the test
// body meets this, as the body ends before the fixture is destroyed.
class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        settings = defaultSettings();
        // The baseline for the tests below: Quantize 0 is the 1/64 grid and Channels 0 asks for
        // the automatic count. A test that needs something else overrides it before calling run.
        settings.Optimization = 0;
        settings.Quantize = 0;
        settings.Channels = 0;
        const std::string piano = dir.file("piano.xi");
        // Program 0 gets a real instrument file, because the conversion opens it and fails when it
        // is gone.
        writeFile(piano, makeXi({xiSample16(triangle(2000, 20000), "piano")}));
        setText(settings.ProgramInst[0], piano);
    }

    // The name matters to the save test: Save derives song.XM from song.mid.
    std::unique_ptr<Conversion> run(const MidiWriter& midi) {
        const std::string path = dir.file("song.mid");
        midi.save(path);
        return runFile(path);
    }
    // Converts a file as it stands on disk, so a test can also pass a path that holds a broken
    // file or none. The sentinel and the empty message list are set anew on each call, so a test
    // that loops over several runs sees what the latest one reported.
    std::unique_ptr<Conversion> runFile(const std::string& path) {
        setText(settings.MidiFile, path);
        setLastError(kSentinelError, "");
        messages.clear();
        return RunConvert(settings, [this](const Message& m) { messages.push_back(m); });
    }
    // The only message reported.
    void expectOneMessage(const std::string& text, const std::string& title, bool help) {
        // A fatal assertion leaves just this helper, not the calling test. It is fatal here
        // because the lines below index the first message.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, text);
        EXPECT_EQ(messages[0].title, title);
        EXPECT_EQ(messages[0].showHelp, help);
    }

    TempDir dir;
    // Channels is more than an input: with an automatic count it holds the negated result while a
    // conversion lives, for example -4 for three notes, and goes back to 0 afterwards.
    Settings settings;
    std::vector<Message> messages;
};

// n notes of program 0 sounding together on MIDI channel 1.
MidiWriter chord(int notes) {
    MidiWriter w(96);
    MidiTrackWriter& t = w.track();
    t.program(1, 0);
    // Each note gets its own key, 60, 61 and so on, and all start at the same tick, so every one
    // needs a channel to itself. 32 notes reach key 91, well within the MIDI range.
    for (int i = 0; i < notes; ++i) t.noteOn(1, 60 + i, 100);
    t.wait(96);
    for (int i = 0; i < notes; ++i) t.noteOff(1, 60 + i);
    return w;
}

// An event in block `lastBlock`, so the song has lastBlock + 1 blocks.
MidiWriter songReaching(uint32_t lastBlock) {
    MidiWriter w(96);
    // The note lasts 24 ticks, 4 rows. The controller then stands on the first tick of the last
    // block and stretches the song without needing a second channel: for lastBlock 255 it lies at
    // 255 * 384 = 97920, which makes 256 blocks.
    w.track().program(1, 0).noteOn(1, 60, 90).wait(24).noteOff(1, 60).at(lastBlock * kTicksPerBlock).controller(1, 7,
                                                                                                               100);
    return w;
}

} // namespace

namespace {

// A song length on either side of the limit, with Channels as 0 for automatic or as a fixed count.
struct BlockCase {
    uint32_t lastBlock;
    int16_t channels;
    bool refused;
};

// GoogleTest finds this overload by the parameter's type and prints its text for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const BlockCase& c, std::ostream* os) {
    *os << c.lastBlock + 1 << " blocks, channels " << c.channels;
}

// Driver already is a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class DriverBlocks : public Driver, public ::testing::WithParamInterface<BlockCase> {};

} // namespace

// The refusal has to come before any pass, which the untouched sentinel proves. Both branches end
// with Channels at its initial value.
TEST_P(DriverBlocks, TheTwoHundredFiftySixthBlockIsRefusedBeforeAnyConversion) {
    const BlockCase& c = GetParam();
    settings.Channels = c.channels;
    settings.AutoQuantize = 0; // the refusal stands
    settings.LongPatterns = 0;
    auto conversion = run(songReaching(c.lastBlock));
    if (c.refused) {
        EXPECT_EQ(conversion, nullptr);
        expectOneMessage("Over 256 patterns are required for this file, use a higher quantization value.",
                         "Conversion Error", true);
        // No conversion pass ran: it would have set its own code 4.
        EXPECT_EQ(writerLastError(), kSentinelError);
    } else {
        // The message is looked up just when there is one, since indexing an empty vector is
        // undefined.
        ASSERT_NE(conversion, nullptr) << (messages.empty() ? "" : messages[0].text);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(conversion->conv().header().songLength.get(), c.lastBlock + 1);
        // With an automatic count Channels is restored by the destruction of the conversion, so
        // this has to precede the check below.
        conversion.reset();
    }
    EXPECT_EQ(settings.Channels, c.channels);
}

// Last block 254 makes 255 blocks and passes; 255 makes 256 and is refused. Both sides of the
// limit run with an automatic and a fixed count, as the limit must not depend on the channels.
INSTANTIATE_TEST_SUITE_P(Limits, DriverBlocks,
                         ::testing::Values(BlockCase{255, 0, true}, BlockCase{255, 8, true}, BlockCase{300, 0, true},
                                           BlockCase{254, 0, false}, BlockCase{254, 8, false}));

namespace {

struct ChannelCase {
    int notes;     // sounding together
    int channels;  // automatic count
};

void PrintTo(const ChannelCase& c, std::ostream* os) {
    *os << c.notes << " notes";
}

class DriverAutomaticChannels : public Driver, public ::testing::WithParamInterface<ChannelCase> {};

} // namespace

// Without notes the result is still 2 channels; 3 notes give 4 and 5 give 6. The count is checked
// in the settings, in the header and in the compiled module.
TEST_P(DriverAutomaticChannels, UsedChannelsRoundedUpToEven) {
    const ChannelCase& c = GetParam();
    MidiWriter midi = c.notes ? chord(c.notes) : MidiWriter(96);
    // The song without notes still gets a track with one event, so that it is a loadable file with
    // nothing to play.
    if (!c.notes) midi.track().controller(1, 7, 100);
    auto conversion = run(midi);
    ASSERT_NE(conversion, nullptr) << (messages.empty() ? "" : messages[0].text);
    EXPECT_EQ(settings.Channels, -c.channels); // stored negated while the conversion lives
    EXPECT_EQ(conversion->conv().header().channels.get(), c.channels);
    EXPECT_EQ(conversion->stats().notes, c.notes);
    ASSERT_EQ(conversion->Compile(), 1);
    const ModuleImage& image = conversion->image();
    const std::vector<uint8_t> bytes(image.data(), image.data() + image.size());
    // The last two expected numbers depend on whether there is a note at all, not on how many: {4,
    // 1, 1, 1, 1} for three notes, {2, 1, 1, 0, 0} for none.
    expectPlayersAccept(bytes, {c.channels, 1, 1, c.notes ? 1 : 0, c.notes ? 1 : 0});
    conversion.reset();
    EXPECT_EQ(settings.Channels, 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, DriverAutomaticChannels,
                         ::testing::Values(ChannelCase{0, 2}, ChannelCase{1, 2}, ChannelCase{2, 2}, ChannelCase{3, 4},
                                           ChannelCase{4, 4}, ChannelCase{5, 6}, ChannelCase{32, 32}));

// Three notes would give 4 channels automatically. A fixed 6 is not lowered to that, and it stays
// positive while the conversion lives, where an automatic count would be negated.
TEST_F(Driver, AFixedCountIsKeptThroughTheConversion) {
    settings.Channels = 6;
    auto conversion = run(chord(3));
    ASSERT_NE(conversion, nullptr);
    EXPECT_EQ(settings.Channels, 6);
    EXPECT_EQ(conversion->conv().header().channels.get(), 6);
    conversion.reset();
    EXPECT_EQ(settings.Channels, 6);
}

namespace {

struct FailureCase {
    const char* what;
    int16_t channels;
    std::string text;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.what;
}

class DriverFailures : public Driver, public ::testing::WithParamInterface<FailureCase> {};

} // namespace

// Default tempo 200 at 1/64 with Pitch on is above 3060 rows per minute: the
// counting pass fails at its first step.
TEST_P(DriverFailures, ATooFastTempoIsReportedOnceAndTheCountIsRestored) {
    // The file sets no tempo, so DefTempo counts: 200 quarter notes of 16 rows each are 3200 rows
    // per minute, over the limit of 3060.
    const FailureCase& c = GetParam();
    settings.Channels = c.channels;
    settings.AutoQuantize = 0; // the refusal stands
    settings.Pitch = 1;
    settings.DefTempo = 200;
    auto conversion = run(chord(2));
    EXPECT_EQ(conversion, nullptr);
    expectOneMessage(c.text, "Conversion Error", true);
    // Unlike the refusal for too many blocks, this one comes from a pass that ran and replaced the
    // sentinel with its own code.
    EXPECT_EQ(writerLastError(), ConvErrTooFast);
    // No conversion object is left that could restore the count on destruction, so RunConvert must
    // have done it before returning null.
    EXPECT_EQ(settings.Channels, c.channels);
}

INSTANTIATE_TEST_SUITE_P(
    Tempo, DriverFailures,
    ::testing::Values(FailureCase{"automatic", 0, "A too FAST tempo is used, use a HIGHER quantization value."},
                      FailureCase{"fixed", 8, "A too FAST tempo is used, use a HIGHER quantization value."}));

namespace {

// The numbers scale with the grid. A quarter note has 16 rows at 1/64, 8 at 1/32 and 4 at 1/16, so
// each step halves both the rows per minute and the length in blocks.
struct GridCase {
    // Printed with failures. The test names use the case index instead, because GoogleTest does
    // not accept spaces or slashes in them.
    const char* what;
    // The grid tried first: 0 is 1/64 and 1 is 1/32.
    int16_t quantize;
    uint16_t defTempo;  // with Pitch on, above 3060 rows per minute is too fast
    uint32_t lastBlock; // at 1/64
    uint32_t grid;      // rows per whole note converted on; 0 = refused
    std::string note;   // the note, or the refusal
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.what; }

class DriverGrids : public Driver, public ::testing::WithParamInterface<GridCase> {};

// Returns an empty vector when Compile fails, and otherwise a copy that stays valid after the
// conversion is destroyed.
std::vector<uint8_t> compiled(Conversion& conversion) {
    if (!conversion.Compile()) return {};
    return std::vector<uint8_t>(conversion.image().data(), conversion.image().data() + conversion.image().size());
}

} // namespace

// AutoQuantize: a refusal for a too fast tempo or too many patterns is
// repeated on the next coarser grid, down to 1/16; the grid used is told in
// a note. A refusal on the coarsest grid is reported once.
TEST_P(DriverGrids, ARefusedGridStepsToTheNextCoarserOne) {
    // AutoQuantize is not set here, so the test relies on the default settings having it on.
    const GridCase& c = GetParam();
    for (int16_t channels : {int16_t(0), int16_t(8)}) {
        settings.Channels = channels;
        settings.Quantize = c.quantize;
        settings.Pitch = 1;
        settings.DefTempo = c.defTempo;
        settings.LongPatterns = 0;
        auto conversion = run(songReaching(c.lastBlock));
        if (c.grid == 0) {
            // The refusals of the finer grids in a note, then the last one's.
            EXPECT_EQ(conversion, nullptr) << c.what;
            // The note's text is fixed in this branch, so a further refused case must also start
            // at 1/64 and be too long at 1/64 and 1/32.
            ASSERT_EQ(messages.size(), 2u) << c.what;
            EXPECT_EQ(messages[0].text,
                      "At 1/64 over 256 patterns are required.\nAt 1/32 over 256 patterns are required.");
            EXPECT_EQ(messages[0].title, "Conversion Note");
            EXPECT_EQ(messages[1].text, c.note);
            EXPECT_EQ(messages[1].title, "Conversion Error");
        } else {
            ASSERT_NE(conversion, nullptr) << c.what << ": " << (messages.empty() ? "" : messages.back().text);
            EXPECT_EQ(conversion->grid().rowsPerWholeNote(), c.grid) << c.what;
            // A block has 64 rows on any grid, so a coarser one shortens the song. Block 600 at
            // 1/16 becomes 600 * 16 / 64 = 150, a length of 151; block 255 at 1/32 becomes 127 by
            // integer division, a length of 128.
            EXPECT_EQ(conversion->conv().header().songLength.get(), c.lastBlock * c.grid / 64 + 1) << c.what;
            ASSERT_EQ(messages.size(), c.note.empty() ? 0u : 1u) << c.what;
            if (!c.note.empty()) {
                EXPECT_EQ(messages[0].text, c.note);
                EXPECT_EQ(messages[0].title, "Conversion Note");
                EXPECT_FALSE(messages[0].showHelp);
            }
            expectPlayersAcceptAsStored(compiled(*conversion));
            conversion.reset();
        }
        EXPECT_EQ(settings.Channels, channels) << c.what;
        // The coarser grid is used for this conversion alone; the setting keeps the value it was
        // given.
        EXPECT_EQ(settings.Quantize, c.quantize) << c.what;
    }
}

// Tempo 200 gives 3200 rows per minute at 1/64 and 1600 at 1/32, so one step is enough; 400 gives
// 6400, 3200 and 1600 and needs two. Last block 600 makes 601, 301 and 151 blocks. Last block 1100
// still makes 276 at 1/16, too many on the coarsest grid.
INSTANTIATE_TEST_SUITE_P(
    AutoQuantize, DriverGrids,
    ::testing::Values(GridCase{"fits at 1/64", 0, 120, 10, 64, ""},
                      GridCase{"too fast at 1/64", 0, 200, 10, 32,
                               "At 1/64 a too FAST tempo is used.\nThe file was converted at 1/32."},
                      GridCase{"too long at 1/64", 0, 120, 255, 32,
                               "At 1/64 over 256 patterns are required.\nThe file was converted at 1/32."},
                      GridCase{"too long at 1/64 and 1/32", 0, 120, 600, 16,
                               "At 1/64 over 256 patterns are required.\nAt 1/32 over 256 patterns are required.\n"
                               "The file was converted at 1/16."},
                      GridCase{"too fast at 1/64 and 1/32", 0, 400, 10, 16,
                               "At 1/64 a too FAST tempo is used.\nAt 1/32 a too FAST tempo is used.\n"
                               "The file was converted at 1/16."},
                      GridCase{"starts at 1/32", 1, 200, 600, 16,
                               "At 1/32 over 256 patterns are required.\nThe file was converted at 1/16."},
                      GridCase{"too long even at 1/16", 0, 120, 1100, 0,
                               "Over 256 patterns are required for this file, use a higher quantization value."}),
    [](const ::testing::TestParamInfo<GridCase>& p) { return "case" + std::to_string(p.index); });

// The counting pass ignores the pitch wheel; the full pass fails on it.
TEST_F(Driver, APitchWheelFailureOfTheFullPassShowsTwoLines) {
    settings.Pitch = 1;
    settings.LimitBends = 0;
    MidiWriter w(96);
    // The wheel's centre is 8192, so 16383 is reported as 8191, the furthest bend upwards, here
    // with a range of 24 semitones.
    w.track().program(1, 0).bendRange(1, 24).noteOn(1, 60, 100).wait(12).pitchWheel(1, 16383).wait(12).noteOff(1, 60);
    auto conversion = run(w);
    EXPECT_EQ(conversion, nullptr);
    expectOneMessage("A pitch bend is out of range on channel 1.\n(Pitch Wheel: 8191, Pitch Wheel Range: +/- 24 "
                     "semi-tones)",
                     "Conversion Error", true);
    // The counting pass had succeeded by then, so the restored count must also survive a failure
    // of the pass after it.
    EXPECT_EQ(settings.Channels, 0);
}

TEST_F(Driver, AnInstrumentFileThatIsGoneFailsTheConversion) {
    // SetUp wrote the file and the settings still hold its path, so the conversion goes as far as
    // trying to open it.
    std::filesystem::remove(settings.ProgramInst[0]);
    auto conversion = run(chord(1));
    EXPECT_EQ(conversion, nullptr);
    expectOneMessage("Can't open the instrument file - " + dir.file("piano.xi"), "Conversion Error", true);
    EXPECT_EQ(settings.Channels, 0);
}

namespace {

struct LoadCase {
    const char* what;
    std::vector<uint8_t> bytes; // empty: no file
    std::string text;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.what;
}

class DriverLoad : public Driver, public ::testing::WithParamInterface<LoadCase> {};

} // namespace

// Loading fails before there is anything to convert, which the title shows: MIDI File Error
// instead of Conversion Error. A count of either kind stays as it was.
TEST_P(DriverLoad, AFileThatDoesNotLoadShowsTheMidiFileError) {
    const LoadCase& c = GetParam();
    for (int16_t channels : {int16_t(0), int16_t(10)}) {
        settings.Channels = channels;
        const std::string path = dir.file("broken.mid");
        // Empty bytes write nothing, so the path names no file. GoogleTest builds a new fixture
        // for each case, and the loop writes the same bytes both times.
        if (!c.bytes.empty()) writeFile(path, c.bytes);
        auto conversion = runFile(path);
        EXPECT_EQ(conversion, nullptr);
        expectOneMessage(c.text, "MIDI File Error", true);
        EXPECT_EQ(settings.Channels, channels);
    }
}

// The format 2 file has no tracks, so its header alone must lead to the refusal.
INSTANTIATE_TEST_SUITE_P(
    Files, DriverLoad,
    ::testing::Values(LoadCase{"missing", {}, "Can't open the file"},
                      LoadCase{"not MIDI", std::vector<uint8_t>(64, 'x'), "The file is not a MIDI file"},
                      LoadCase{"format 2", MidiWriter(96, 2).bytes(), "KORVEN does not recognize format 2 MIDI files"}));

TEST_F(Driver, NotesLeftSoundingAreANoteNotAFailure) {
    MidiWriter w(96);
    // The note has no note off. The controller a quarter note later gives the file an event after
    // the note's start.
    w.track().program(1, 0).noteOn(1, 60, 100).wait(96).controller(1, 7, 90);
    auto conversion = run(w);
    ASSERT_NE(conversion, nullptr);
    expectOneMessage("There is 1 note left playing at the end of the file.\nThis may mean that the file is corrupt.",
                     "Conversion Note", false);
}

// Save and SaveAs must write the same bytes that Compile produced, and the negated count must last
// through both until the conversion is destroyed.
TEST_F(Driver, SaveWritesTheModuleBesideTheMidiFileAndTheEndRestoresTheCount) {
    auto conversion = run(chord(3));
    ASSERT_NE(conversion, nullptr);
    ASSERT_EQ(conversion->Compile(), 1);
    EXPECT_TRUE(conversion->image().built());
    // The image has to be copied before Save, after which it no longer counts as built.
    const std::vector<uint8_t> image(conversion->image().data(),
                                     conversion->image().data() + conversion->image().size());
    ASSERT_EQ(conversion->Save(), 1);
    EXPECT_FALSE(conversion->image().built());
    EXPECT_EQ(readFile(dir.file("song.XM")), image);
    // This must succeed although the image is not built at this point, and give the same module
    // again.
    ASSERT_EQ(conversion->SaveAs(dir.file("copy.xm")), 1);
    EXPECT_EQ(readFile(dir.file("copy.xm")), image);
    expectPlayersAccept(image, {4, 1, 1, 1, 1});
    EXPECT_EQ(settings.Channels, -4);
    conversion.reset();
    EXPECT_EQ(settings.Channels, 0);
}

// A CmdPan of MIDI pan 64 is effect 8 with parameter 0x80: with note,
// instrument and volume the cell packs to five bytes without a flag byte.
TEST_F(Driver, ACentrePanIsEffectEightWithParameter0x80) {
    settings.Pan = 1;
    settings.Channels = 2;
    MidiWriter w(96);
    // The pan comes before the note at the same tick, so both end up in the first cell of the
    // pattern.
    w.track().program(1, 0).controller(1, 10, 64).noteOn(1, 60, 127).wait(24).noteOff(1, 60);
    auto conversion = run(w);
    ASSERT_NE(conversion, nullptr);
    ASSERT_EQ(conversion->Compile(), 1);
    const std::vector<uint8_t> bytes(conversion->image().data(),
                                     conversion->image().data() + conversion->image().size());
    const XmModuleData m = parseXm(bytes);
    ASSERT_TRUE(m.ok) << m.error;
    const std::vector<uint8_t>& packed = m.patterns[0].packed;
    // Fatal, because the checks below index five bytes.
    ASSERT_GE(packed.size(), 5u);
    // In packed XM data a first byte with its high bit set is a flag byte. 61 has that bit clear,
    // so the cell is stored whole: note, instrument, volume, effect, parameter.
    EXPECT_EQ(packed[0], 61);  // MIDI note 60 + 1, no flag byte
    EXPECT_EQ(packed[1], 1);   // instrument
    EXPECT_EQ(packed[3], 8);   // set panning
    EXPECT_EQ(packed[4], 0x80);
    expectPlayersAccept(bytes, {2, 1, 1, 1, 1});
}
