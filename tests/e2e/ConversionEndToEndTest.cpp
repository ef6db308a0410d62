// MIDI fixtures converted from files on disk with instruments of every
// format, and the modules read back by libopenmpt and libxmp: statistics,
// header, the notes in the patterns, the playing time against the fixture's
// tempo map, and audible output where notes play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "engine/driver/ConversionResults.h"
#include "fixtures/InstrumentFixtures.h"
#include "support/E2eSupport.h"
#include "support/ModuleCheck.h"
#include "support/XmImage.h"

using namespace korven;
using namespace korven::test;

namespace {

constexpr uint32_t kBlockTicks = 384; // 64 rows of 6 ticks at 1/64, division 96

const std::vector<TempoChange> kChangingTempi = {{0, 500000}, {768, 400000}, {1536, 800000}};

class EndToEnd : public E2eTest {};

// XM instrument number of each instrument name, as libopenmpt reads them.
std::map<std::string, int> instrumentNumbers(const openmpt::module& m) {
    std::map<std::string, int> numbers;
    const std::vector<std::string> names = m.get_instrument_names();
    for (size_t i = 0; i < names.size(); ++i) numbers[names[i]] = int(i) + 1;
    return numbers;
}

bool rowHasNote(openmpt::module& m, int order, int row, int note, int instrument) {
    const int pattern = m.get_order_pattern(order);
    for (int ch = 0; ch < m.get_num_channels(); ++ch)
        if (m.get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_note) == openmptNote(note) &&
            m.get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_instrument) == instrument)
            return true;
    return false;
}

} // namespace

TEST_F(EndToEnd, AMultiTrackSongWithEveryFormatReadsBackNoteForNote) {
    const int bars = 6;
    const SongFixture song = makeSong(kChangingTempi, bars);
    E2eConversion c = convert(song);
    ASSERT_NE(c.conversion, nullptr) << (c.messages.empty() ? "" : c.messages[0].text);
    EXPECT_TRUE(c.messages.empty()) << c.messages[0].text;
    ASSERT_FALSE(c.module.empty());

    const MidiFileInfo& info = c.conversion->midiInfo();
    EXPECT_EQ(info.format, 1);
    EXPECT_EQ(info.tracks, 6);
    EXPECT_EQ(info.channels, 5);
    EXPECT_EQ(info.bars, bars);
    EXPECT_EQ(info.notes, song.notes);
    EXPECT_EQ(info.tempo, 3);
    EXPECT_EQ(info.pan, bars);
    EXPECT_EQ(info.volume, 2);
    EXPECT_EQ(info.expression, 2);
    EXPECT_EQ(info.hold, 4);
    EXPECT_EQ(info.modulation, 2 * bars);
    EXPECT_EQ(info.pitch, 3 * bars);

    const ConversionStats& stats = c.conversion->stats();
    EXPECT_EQ(stats.notes, song.notes);
    EXPECT_EQ(stats.lostTotal(), 0);
    EXPECT_EQ(stats.songLength, bars);
    EXPECT_EQ(stats.patterns, bars);
    EXPECT_EQ(stats.instruments, 5);
    EXPECT_EQ(stats.samples, 4 + 3); // the kit's silent sample 0 is not written

    const XmModuleData m = parseXm(c.module);
    ASSERT_TRUE(m.ok) << m.error;
    const int channels = -settings.Channels;
    EXPECT_EQ(m.channels, channels);
    EXPECT_EQ(channels % 2, 0);
    EXPECT_GE(channels, 10); // six lead notes, bass, strings, piano, kick and hi-hat at once
    EXPECT_EQ(m.moduleName, "E2E Song");
    EXPECT_EQ(m.songLength, bars);
    EXPECT_EQ(m.defaultSpeed, 2); // 1920 rows per minute with Pitch on
    EXPECT_EQ(m.defaultBpm, 160);
    EXPECT_EQ(m.totalSampleHeaders(), 8);
    expectPlayersAccept(c.module, {channels, bars, bars, 5, 8});

    const OpenmptLoad load = loadWithOpenmpt(c.module);
    ASSERT_TRUE(load.module);
    openmpt::module& mpt = *load.module;
    const auto numbers = instrumentNumbers(mpt);
    ASSERT_EQ(numbers.size(), 5u);
    const std::map<int, std::string> programNames = {{kPianoProgram, "E2E Piano"}, {kBassProgram, "E2E Bass"},
                                                     {kStringsProgram, "E2E Strings"}, {kLeadProgram, "E2E Lead"},
                                                     {-1, "E2E Drums"}};
    for (const auto& [program, name] : programNames) ASSERT_EQ(numbers.count(name), 1u) << name;

    // Every note of the fixture, in its row, with its instrument.
    for (const SongFixture::Placed& p : song.placed) {
        const int instrument = numbers.at(programNames.at(p.program));
        EXPECT_TRUE(rowHasNote(mpt, int(p.row / 64), int(p.row % 64), p.note + 1, instrument))
            << "MIDI note " << p.note << " of program " << p.program << " at row " << p.row;
    }
    // libopenmpt reads every cell's note, instrument and effect as we stored them.
    std::map<int, int> effects;
    for (int order = 0; order < bars; ++order) {
        const int pattern = mpt.get_order_pattern(order);
        ASSERT_EQ(pattern, m.order[size_t(order)]);
        for (int row = 0; row < 64; ++row)
            for (int ch = 0; ch < channels; ++ch) {
                const XmCell& cell = m.patterns[size_t(pattern)].cell(row, ch, channels);
                const int note = mpt.get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_note);
                const int want = cell.note == 97 ? openmptKeyOff() : cell.note ? openmptNote(cell.note) : 0;
                ASSERT_EQ(note, want) << "pattern " << pattern << " row " << row << " channel " << ch;
                ASSERT_EQ(mpt.get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_instrument),
                          cell.instrument);
                const std::string effect =
                    mpt.format_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_effect);
                const int parameter =
                    mpt.get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_parameter);
                if (cell.effect) {
                    ASSERT_EQ(effect, std::string(1, "0123456789ABCDEF"[cell.effect]))
                        << "pattern " << pattern << " row " << row << " channel " << ch;
                    ASSERT_EQ(parameter, std::max(cell.parameter, 0));
                    ++effects[cell.effect];
                }
            }
    }
    // Pitch bends, modulation, pan and tempo changes are all there.
    for (int fx : {1, 2, 4, 8, 15}) EXPECT_GT(effects[fx], 0) << "effect " << fx;

    // The song lasts its tempo map to the end of its last block.
    EXPECT_NEAR(mpt.get_duration_seconds(), tempoMapSeconds(song.tempi, bars * kBlockTicks, 96), 1e-3);
    // Notes sound in every half second of the first four.
    const std::vector<float> audio = renderMono(mpt, 4.0);
    ASSERT_EQ(audio.size(), size_t(4 * 48000));
    for (size_t w = 0; w < 8; ++w) EXPECT_GT(rms(audio, w * 24000, (w + 1) * 24000), 0.01) << "window " << w;
}

TEST_F(EndToEnd, MoreNotesThanChannelsAreCountedAsLost) {
    settings.Channels = 8;
    const SongFixture song = makeSong(kChangingTempi, 4);
    E2eConversion c = convert(song);
    ASSERT_NE(c.conversion, nullptr) << (c.messages.empty() ? "" : c.messages[0].text);
    const ConversionStats& stats = c.conversion->stats();
    EXPECT_GT(stats.lostNoChannel, 0);
    EXPECT_EQ(stats.lostTotal(), stats.lostNoChannel);
    EXPECT_EQ(stats.notes + stats.lostNoChannel, song.notes);
    EXPECT_EQ(settings.Channels, 8);
    const XmModuleData m = parseXm(c.module);
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.channels, 8);
    int placed = 0;
    for (const XmPatternData& p : m.patterns)
        for (const XmCell& cell : p.cells) placed += cell.note >= 1 && cell.note <= 96;
    EXPECT_EQ(placed, stats.notes);
    expectPlayersAccept(c.module, {8, 4, 4, 5, 8});
}

namespace {

struct DurationCase {
    const char* what;
    std::vector<TempoChange> tempi;
    int16_t quantize;
    bool pitch;
    int bars;
    int blocks;
    int speed, bpm; // header defaults
};

void PrintTo(const DurationCase& c, std::ostream* os) {
    *os << c.what;
}

class EndToEndDuration : public EndToEnd, public ::testing::WithParamInterface<DurationCase> {};

} // namespace

// For tempos with an exact speed and BPM, the module plays as long as the
// MIDI file's tempo map says, rounded up to whole 64-row blocks: within half
// a row of the last tempo, where the exact tempo holds the 44.1 kHz clock too.
TEST_P(EndToEndDuration, MatchesTheTempoMapToTheEndOfTheLastBlock) {
    const DurationCase& d = GetParam();
    settings.Quantize = d.quantize;
    settings.Pitch = settings.Modulation = d.pitch ? 1 : 0;
    const SongFixture song = makeSong(d.tempi, d.bars);
    E2eConversion c = convert(song);
    ASSERT_NE(c.conversion, nullptr) << (c.messages.empty() ? "" : c.messages[0].text);
    const XmModuleData m = parseXm(c.module);
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.songLength, d.blocks);
    EXPECT_EQ(m.defaultSpeed, d.speed);
    EXPECT_EQ(m.defaultBpm, d.bpm);
    const uint32_t blockTicks = (64u * 96u / 16u) << d.quantize;
    const OpenmptLoad load = loadWithOpenmpt(c.module);
    ASSERT_TRUE(load.module);
    const double lastRow = d.tempi.back().microsecondsPerQuarter / 1e6 / (16 >> d.quantize);
    EXPECT_NEAR(load.module->get_duration_seconds(), tempoMapSeconds(d.tempi, uint32_t(d.blocks) * blockTicks, 96),
                lastRow / 2);
    expectPlayersAccept(c.module, {m.channels, d.blocks, d.blocks, 5, 8});
}

INSTANTIATE_TEST_SUITE_P(
    TempoMaps, EndToEndDuration,
    ::testing::Values(DurationCase{"120 at 1/64, Pitch on", {{0, 500000}}, 0, true, 3, 3, 2, 160},
                      DurationCase{"120, 150, 75 at 1/64, Pitch on", kChangingTempi, 0, true, 6, 6, 2, 160},
                      DurationCase{"120, 150, 75 at 1/64, Pitch off", kChangingTempi, 0, false, 5, 5, 1, 80},
                      DurationCase{"100 at 1/64 needs speed 3", {{0, 600000}, {1152, 500000}}, 0, false, 4, 4, 3, 200},
                      DurationCase{"120, 150, 75 at 1/16", kChangingTempi, 2, false, 6, 2, 2, 40}),
    [](const ::testing::TestParamInfo<DurationCase>& p) { return "case" + std::to_string(p.index); });

// ---- channels without a program change ---------------------------------------

namespace {

// Two melodic channels and the drums, none of them with a program change:
// one block of 64 rows, two seconds at 120 quarter notes per minute.
void writeSongWithoutProgramChanges(const std::string& path) {
    MidiWriter midi(96);
    midi.track()
        .noteOn(1, 60, 110)
        .wait(96)
        .noteOff(1, 60)
        .noteOn(1, 64, 110)
        .wait(96)
        .noteOff(1, 64)
        .noteOn(1, 67, 110)
        .wait(186)
        .noteOff(1, 67);
    midi.track().noteOn(2, 36, 110).wait(378).noteOff(2, 36);
    midi.track().noteOn(10, 36, 110).wait(96).noteOff(10, 36);
    midi.save(path);
}

} // namespace

// General MIDI starts every channel on program 0: the notes of channels that
// never get a program change play the instrument of program 0 and sound.
TEST_F(EndToEnd, ASongWithoutProgramChangesPlaysProgramZero) {
    const std::string path = dir.file("noprog.mid");
    writeSongWithoutProgramChanges(path);
    E2eConversion c = convertMidiFile(settings, path);
    ASSERT_NE(c.conversion, nullptr) << (c.messages.empty() ? "" : c.messages[0].text);
    const ConversionStats& stats = c.conversion->stats();
    EXPECT_EQ(stats.notes, 5);
    EXPECT_EQ(stats.lostTotal(), 0);
    EXPECT_EQ(stats.instruments, 2); // program 0 and the drum kit
    const ConversionResults results = collectResults(c.conversion->midiInfo(), stats, settings);
    EXPECT_EQ(undefinedProgramItems(results), std::vector<std::string>{"  none"});

    const XmModuleData m = parseXm(c.module);
    ASSERT_TRUE(m.ok) << m.error;
    expectPlayersAccept(c.module, {m.channels, 1, 1, 2, m.totalSampleHeaders()});
    const OpenmptLoad load = loadWithOpenmpt(c.module);
    ASSERT_TRUE(load.module);
    openmpt::module& mpt = *load.module;
    const auto numbers = instrumentNumbers(mpt);
    ASSERT_EQ(numbers.count("E2E Piano"), 1u);
    const int piano = numbers.at("E2E Piano");
    for (const auto& [row, note] : std::vector<std::pair<int, int>>{{0, 60}, {16, 64}, {32, 67}, {0, 36}})
        EXPECT_TRUE(rowHasNote(mpt, 0, row, note + 1, piano)) << "MIDI note " << note << " at row " << row;
    const std::vector<float> audio = renderMono(mpt, 2.0);
    for (size_t w = 0; w < 4; ++w) EXPECT_GT(rms(audio, w * 24000, (w + 1) * 24000), 0.005) << "window " << w;
}

// Without an instrument file for program 0 the same notes are lost, and the
// results name program 0 as the reason.
TEST_F(EndToEnd, WithoutAProgramZeroInstrumentItsNotesAreLostAndItIsListed) {
    settings.ProgramInst[kPianoProgram][0] = '\0';
    setText(settings.ProgramName[kPianoProgram], "Acoustic Grand Piano");
    const std::string path = dir.file("noprog.mid");
    writeSongWithoutProgramChanges(path);
    E2eConversion c = convertMidiFile(settings, path);
    ASSERT_NE(c.conversion, nullptr) << (c.messages.empty() ? "" : c.messages[0].text);
    const ConversionStats& stats = c.conversion->stats();
    EXPECT_EQ(stats.notes, 1); // the drum
    EXPECT_EQ(stats.lostNoInstrument, 4);
    EXPECT_EQ(stats.lostPerProgram[kPianoProgram], 4);
    const ConversionResults results = collectResults(c.conversion->midiInfo(), stats, settings);
    EXPECT_EQ(undefinedProgramItems(results), std::vector<std::string>{"  0 : Acoustic Grand Piano (4)"});
    expectPlayersAcceptAsStored(c.module);
}

// ---- each instrument format sounds on its own --------------------------------

namespace {

struct SoundCase {
    std::string name;
    std::string path;
    bool fixture; // our own fixture: silent once its key off has cut it
};

void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << c.name;
}

class EveryFormatSounds : public ::testing::TestWithParam<SoundCase> {};

} // namespace

// One note of one second on program 0 at 120 quarter notes per minute (a
// block of 64 rows lasts two seconds).
TEST_P(EveryFormatSounds, ANoteIsAudibleWhileItPlays) {
    const SoundCase& s = GetParam();
    TempDir dir;
    const InstrumentFiles files = writeInstrumentFiles(dir);
    Settings settings = e2eSettings(files);
    const std::string path = s.fixture ? (s.path == "xi"    ? files.xi
                                          : s.path == "pat" ? files.pat
                                          : s.path == "smp" ? files.smp
                                                            : files.ist)
                                       : s.path;
    setText(settings.ProgramInst[0], path);
    MidiWriter midi(96);
    midi.track().program(1, 0).noteOn(1, 60, 120).wait(192).noteOff(1, 60);
    const std::string midiPath = dir.file("one.mid");
    midi.save(midiPath);
    E2eConversion c = convertMidiFile(settings, midiPath);
    ASSERT_NE(c.conversion, nullptr) << (c.messages.empty() ? "" : c.messages[0].text);
    ASSERT_FALSE(c.module.empty());
    const XmModuleData m = parseXm(c.module);
    ASSERT_TRUE(m.ok) << m.error;
    ASSERT_EQ(m.instruments.size(), 1u);
    expectPlayersAccept(c.module, {2, 1, 1, 1, m.totalSampleHeaders()});
    const OpenmptLoad load = loadWithOpenmpt(c.module);
    ASSERT_TRUE(load.module);
    EXPECT_NEAR(load.module->get_duration_seconds(), 2.0, 1e-3);
    const std::vector<float> audio = renderMono(*load.module, 2.0);
    EXPECT_GT(rms(audio, 2400, 45600), 0.005) << "while the note plays";
    if (s.fixture) {
        EXPECT_LT(rms(audio, 60000, 96000), 1e-4) << "after its key off";
    }
}

std::vector<SoundCase> soundCases() {
    std::vector<SoundCase> cases = {{"XI", "xi", true}, {"PAT", "pat", true}, {"SMP", "smp", true}, {"IST", "ist", true}};
    for (const std::string& patch : freepatsPatches(6)) {
        std::string name = std::filesystem::path(patch).stem().string();
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        cases.push_back({"freepats_" + name, patch, false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormatSounds, ::testing::ValuesIn(soundCases()),
                         [](const ::testing::TestParamInfo<SoundCase>& p) { return p.param.name; });

TEST(EndToEndFreepats, RealPatchesAreInstalled) {
    if (freepatsPatches(1).empty()) GTEST_SKIP() << "freepats is not installed: the real PAT cases did not run";
    SUCCEED();
}
