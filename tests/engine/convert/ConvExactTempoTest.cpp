// The exact tempo: the BPM chosen row by row against the tempo map, the
// speed where the BPMs around the exact tempo leave 32..255, the tempo map
// itself, and the commands the pass writes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ConvTestSupport.h"
#include "engine/convert/ExactTempo.h"
#include "engine/convert/TempoConversion.h"
#include "engine/convert/TempoMap.h"

using namespace korven;
using namespace korven::test;

namespace {

struct SteadyRun {
    long double worst = 0; // rows
    int changes = 0;
};

// The clock of `rows` rows at one tempo, with the BPM the module starts at.
SteadyRun steady(long double rowsPerMinute, uint16_t speed, uint32_t rows) {
    SteadyRun run;
    const long double row = 60.0L / rowsPerMinute;
    long double clock = 0;
    uint16_t bpm = 0;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint16_t next = chooseExactBpm(speed, bpm, clock, r * row, (r + 1) * row);
        if (next != bpm && r > 0) ++run.changes;
        bpm = next;
        clock += playedRowSeconds(speed, bpm);
        run.worst = std::max(run.worst, std::fabs(clock - (r + 1) * row) / row);
    }
    return run;
}

} // namespace

// Ten minutes at every tempo from 30 to 300 quarter notes a minute on each
// grid, at the speed the search chooses: never a quarter row off, and the
// BPM changes at most every 24th row.
TEST(ExactTempoClock, TenMinutesOfEveryTempoStayWithinAQuarterRow) {
    for (int16_t quantize = 0; quantize <= 2; ++quantize) {
        for (int tempo = 30; tempo <= 300; tempo += 7) {
            const long double exactRows = tempo * (16.0L / (1 << quantize)) + 0.37L; // off the whole numbers
            const TempoChoice choice = chooseSpeedAndBpm(int32_t(exactRows), true);
            if (choice.error) continue;
            const uint16_t speed = exactTempoSpeed(choice.speed, exactRows, true);
            const uint32_t rows = uint32_t(exactRows * 10);
            const SteadyRun run = steady(exactRows, speed, rows);
            EXPECT_LE(run.worst, kExactTempoBound) << tempo << " at " << quantize;
            EXPECT_LE(run.changes, int(rows / 24)) << tempo << " at " << quantize;
        }
    }
}

TEST(ExactTempoClock, AnExactBpmNeverChanges) {
    // 120 at 1/64 is 1920 rows a minute: speed 2, BPM 160, 750 samples a tick.
    const SteadyRun run = steady(1920, 2, 19200);
    EXPECT_EQ(run.changes, 0);
    EXPECT_LT(run.worst, 1e-9L);
}

TEST(ExactTempoClock, ChoosesTheBpmsAroundTheExactOne) {
    const long double row = 60.0L / 2240; // 140 at 1/64, speed 2: BPM 186.67
    // On time: the one of the two whose row ends closer (187 plays 641
    // samples a tick, 186 plays 645, 642.86 would be exact).
    EXPECT_EQ(chooseExactBpm(2, 0, 0, 0, row), 187);
    // A BPM of the pair stays while the clock is within the band.
    EXPECT_EQ(chooseExactBpm(2, 186, 1.1L * row, row, 2 * row), 186);
    EXPECT_EQ(chooseExactBpm(2, 187, 0.9L * row, row, 2 * row), 187);
    // Late beyond the band: the faster one; early: the slower one.
    EXPECT_EQ(chooseExactBpm(2, 186, 1.2L * row, row, 2 * row), 187);
    EXPECT_EQ(chooseExactBpm(2, 187, 0.8L * row, row, 2 * row), 186);
    // A BPM outside the pair (an earlier tempo) gives way at once.
    EXPECT_EQ(chooseExactBpm(2, 160, row, row, 2 * row), 187);
    // A quarter row late and more: one row at its own BPM catches up.
    const uint16_t catchUp = chooseExactBpm(2, 187, 1.26L * row, row, 2 * row);
    EXPECT_GT(catchUp, 240);
    EXPECT_NEAR(double(std::fabs(1.26L * row + playedRowSeconds(2, catchUp) - 2 * row) / row), 0, 0.01);
    // Far behind: the fastest BPM there is.
    EXPECT_EQ(chooseExactBpm(2, 187, 5 * row, row, 2 * row), 255);
}

TEST(ExactTempoClock, PlayedRowsCountWholeSamplesPerTick) {
    EXPECT_EQ(playedRowSeconds(2, 160), 2 * 750 / 48000.0L);
    EXPECT_EQ(playedRowSeconds(2, 186), 2 * 645 / 48000.0L); // 645.16 samples
    EXPECT_EQ(playedRowSeconds(3, 187), 3 * 641 / 48000.0L); // 641.71 samples
}

// Where the two BPMs around the exact tempo leave 32..255 at the searched
// speed, another speed is taken, the nearest one at which they fit.
TEST(ExactTempoSpeed, AnotherSpeedWhereTheBpmsWouldLeaveTheirRange) {
    struct Case {
        long double exactRows;
        bool narrow;
        uint16_t searched, speed;
    };
    const Case cases[] = {
        {1530.5L, false, 4, 3}, // 4 x 1530.5 / 24 = 255.08 needs 256; 3 gives 191.3
        {1530.0L, false, 4, 4}, // exactly 255
        {3060.5L, true, 2, 2},  // 255.04 at the smallest narrow speed: nothing else fits
        {6120.5L, false, 1, 1}, {1920.0L, true, 2, 2}, {2240.0015L, true, 2, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exactTempoSpeed(c.searched, c.exactRows, c.narrow), c.speed) << double(c.exactRows);
}

TEST(ExactTempoMap, SecondsAtRowsFollowTheTicksOfTheChanges) {
    // Division 96 at 1/64: 6 ticks a row. 120, then 60 from tick 771 (row 128.5).
    TempoMap map({{771, 1000000, 129}, {0, 500000, 0}}, 96, 384, 500000);
    const long double row120 = 6 * 0.5L / 96;
    EXPECT_NEAR(double(map.secondsAtRow(1)), double(row120), 1e-12);
    EXPECT_NEAR(double(map.secondsAtRow(128)), double(128 * row120), 1e-12);
    // Row 129 starts at tick 774: 3 ticks at 120, 3 at 60.
    EXPECT_NEAR(double(map.secondsAtRow(129)), double(128 * row120 + 3 * 0.5L / 96 + 3 * 1.0L / 96), 1e-12);
    EXPECT_NEAR(double(map.secondsAtRow(130)), double(128 * row120 + 3 * 0.5L / 96 + 9 * 1.0L / 96), 1e-12);
    // Asked again from the start.
    EXPECT_NEAR(double(map.secondsAtRow(2)), double(2 * row120), 1e-12);
    // Before any change, and without changes: the default tempo.
    TempoMap none({}, 96, 384, 1000000);
    EXPECT_NEAR(double(none.secondsAtRow(16)), 1.0, 1e-12);
    // Two changes at one tick: the last read wins.
    TempoMap twice({{0, 500000, 0}, {0, 250000, 0}}, 96, 384, 1000000);
    EXPECT_NEAR(double(twice.secondsAtRow(16)), 0.25, 1e-12);
}

namespace {

Settings exactSettings() {
    Settings s = convSettings();
    s.ExactTempo = 1;
    return s;
}

// The F commands of the pass, by absolute row: (row, parameter).
std::vector<std::pair<uint32_t, int>> tempoCommands(const Conversion& c, uint32_t rows) {
    std::vector<std::pair<uint32_t, int>> found;
    for (uint32_t r = 0; r < rows; ++r)
        for (int e = 0; e < c->channelCount(); ++e)
            if (c.at(r, e).effect == 15) found.emplace_back(r, c.at(r, e).parameter);
    return found;
}

} // namespace

TEST(ExactTempoPass, RowZeroStatesSpeedAndBpmAndTheHeaderKeepsTheSearchedTempo) {
    // 140 per minute: the search gives speed 2, BPM 186 (2240 rows truncated).
    MidiWriter w = pianoSong();
    w.track(0).tempo(428571).noteOn(1, 60, 100).at(rowTick(300)).noteOff(1, 60);
    auto c = convert(w, exactSettings());
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->conv->header().defaultSpeed.get(), 2);
    EXPECT_EQ(c->conv->header().defaultBpm.get(), 186);
    const auto commands = tempoCommands(*c, 320);
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], (std::pair<uint32_t, int>{0, 2}));
    EXPECT_EQ(commands[1].first, 0u);
    EXPECT_TRUE(commands[1].second == 186 || commands[1].second == 187) << commands[1].second;
    // The tempo event at row 0 repeats the speed: no second speed command.
    for (size_t i = 2; i < commands.size(); ++i) {
        EXPECT_TRUE(commands[i].second == 186 || commands[i].second == 187) << commands[i].second;
        EXPECT_GE(commands[i].first - commands[i - 1].first, 24u) << "row " << commands[i].first;
    }
}

TEST(ExactTempoPass, ASpeedChangeFromTheExactTempoAlsoSetsTheConversionsBpm) {
    // Pitch and Modulation off: 1530.5 rows a minute (627247 microseconds at
    // 1/64) is searched as 1530, speed 4 BPM 255, which cannot reach 255.08.
    Settings s = exactSettings();
    s.Pitch = s.Modulation = 0;
    MidiWriter w = pianoSong();
    w.track(0).noteOn(1, 60, 100).at(rowTick(10)).noteOff(1, 60);
    w.track().at(rowTick(5)).tempo(627247);
    auto c = convert(w, s);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->conv->speed(), 3);
    EXPECT_EQ(c->conv->bpm(), 191);
    EXPECT_EQ(c->at(5, 0), (CellValue{0, 0, 0, 15, 3}));
    EXPECT_TRUE(c->at(5, 1) == (CellValue{0, 0, 0, 15, 191}) || c->at(5, 1) == (CellValue{0, 0, 0, 15, 192}))
        << c->at(5, 1);
}

TEST(ExactTempoPass, TheCountingPassWritesNoBpmAndGivesTheSameChannels) {
    Settings s = exactSettings();
    s.Channels = 0;
    MidiWriter w = pianoSong();
    w.track(0).tempo(428571).noteOn(1, 60, 100).noteOn(1, 64, 100).at(rowTick(200)).noteOff(1, 60).noteOff(1, 64);
    auto c = convert(w, s);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->counted, 2);
    EXPECT_EQ(c->settings.Channels, -2);
}
