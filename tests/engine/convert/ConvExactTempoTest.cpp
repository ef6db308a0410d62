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
    long double worst = 0; // rows, the farthest of the three clocks
    int changes = 0;
};

// The clocks of `rows` rows at one tempo, with the BPM the module starts at.
SteadyRun steady(long double rowsPerMinute, uint16_t speed, uint32_t rows) {
    SteadyRun run;
    const long double row = 60.0L / rowsPerMinute;
    ModuleClocks clocks;
    uint16_t bpm = 0;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint16_t next = chooseExactBpm(speed, bpm, clocks, r * row, (r + 1) * row);
        if (next != bpm && r > 0) ++run.changes;
        bpm = next;
        clocks.add(speed, bpm);
        for (long double seconds : clocks.seconds)
            run.worst = std::max(run.worst, std::fabs(seconds - (r + 1) * row) / row);
    }
    return run;
}

} // namespace

// Ten minutes at every tempo from 30 to 300 quarter notes a minute on each
// grid, at the speed the exact tempo chooses: never half a row off by any of
// the three clocks (48 kHz, 44.1 kHz, the formula). Only tempos that no
// allowed speed puts between two shared BPMs (3000 to 3060 rows a minute
// with Pitch on: 187.5 to 191 per minute at 1/64) part the clocks.
TEST(ExactTempoClock, TenMinutesOfEveryTempoStayWithinHalfARowByEveryClock) {
    for (int16_t quantize = 0; quantize <= 2; ++quantize) {
        for (int tempo = 30; tempo <= 300; tempo += 7) {
            const long double exactRows = tempo * (16.0L / (1 << quantize)) + 0.37L; // off the whole numbers
            const TempoChoice choice = chooseSpeedAndBpm(int32_t(exactRows), true);
            if (choice.error) continue;
            const uint16_t speed = exactTempoSpeed(choice.speed, exactRows, true);
            if (exactRows > 3000) continue;
            const uint32_t rows = uint32_t(exactRows * 10);
            const SteadyRun run = steady(exactRows, speed, rows);
            EXPECT_LE(run.worst, kExactTempoBound) << tempo << " at " << quantize << ", speed " << speed;
        }
    }
}

TEST(ExactTempoClock, ASharedBpmNeverChanges) {
    // 112.5 at 1/64 is 1800 rows a minute: speed 2, BPM 150, a whole 800 and 735 samples a tick.
    const SteadyRun run = steady(1800, 2, 18000);
    EXPECT_EQ(run.changes, 0);
    EXPECT_LT(run.worst, 1e-9L);
}

TEST(ExactTempoClock, AShortSongAtAWholeBpmKeepsIt) {
    // 120 at 1/64 for a minute: BPM 160 all along, the 44.1 kHz clock 0.17 rows ahead.
    const SteadyRun run = steady(1920, 2, 1920);
    EXPECT_EQ(run.changes, 0);
    EXPECT_LT(run.worst, kClockSpreadBudget);
}

// The three clocks of one row: whole samples per tick at 48 and 44.1 kHz, and the formula.
TEST(ExactTempoClock, PlayedRowsByEachClock) {
    EXPECT_EQ(playedRowSeconds(2, 160), 2 * 750 / 48000.0L);
    EXPECT_EQ(playedRowSeconds(2, 186), 2 * 645 / 48000.0L);        // 645.16 samples
    EXPECT_EQ(playedRowSeconds(2, 186, 44100), 2 * 592 / 44100.0L); // 592.74 samples
    EXPECT_EQ(playedRowSeconds(2, 186, 0), 5 / 186.0L);
    for (uint16_t bpm : kSharedBpms) {
        EXPECT_EQ(playedRowSeconds(3, bpm, 48000), playedRowSeconds(3, bpm, 0)) << bpm;
        EXPECT_EQ(playedRowSeconds(3, bpm, 44100), playedRowSeconds(3, bpm, 0)) << bpm;
    }
}

TEST(ExactTempoClock, TheNearestBpmsWhileTheClocksAgreeThenTheSharedOnes) {
    // 1920 rows a minute at speed 2 asks for BPM 160: 750 samples a tick at
    // 48 kHz, 689.06 at 44.1 kHz.
    const long double row = 60.0L / 1920;
    ModuleClocks together;
    EXPECT_EQ(chooseExactBpm(2, 0, together, 0, row), 160);
    EXPECT_EQ(chooseExactBpm(2, 160, together, 0, row), 160);
    // The 44.1 kHz clock as far ahead as the budget lets it: 160 would part
    // the clocks further, 150 moves them alike and keeps them nearest.
    ModuleClocks apart;
    apart.seconds[0] = apart.seconds[2] = row;
    apart.seconds[1] = row - kClockSpreadBudget * row;
    const uint16_t parted = chooseExactBpm(2, 160, apart, row, 2 * row);
    EXPECT_NE(parted, 160);
    ModuleClocks after = apart;
    after.add(2, parted);
    EXPECT_LE((after.seconds[0] - after.seconds[1]) / row, kClockSpreadBudget + 1e-9L) << parted;
    // All clocks 0.6 rows late (a tempo change inside the row before): the
    // shared 250 brings them within the catch-up limit; 0.9 rows late, a row
    // of the fastest BPM.
    ModuleClocks late;
    for (long double& seconds : late.seconds) seconds = row + 0.6L * row;
    EXPECT_EQ(chooseExactBpm(2, 160, late, row, 2 * row), 250);
    for (long double& seconds : late.seconds) seconds = row + 0.9L * row;
    EXPECT_EQ(chooseExactBpm(2, 160, late, row, 2 * row), 255);
    // A tempo that no shared BPM reaches at the speed takes the nearest BPM:
    // an eighth of a second a row at speed 2 is BPM 40.
    ModuleClocks slow;
    EXPECT_EQ(chooseExactBpm(2, 0, slow, 0, 0.125L), 40);
}

// The searched speed while two shared BPMs lie around the tempo at it, else
// the speed at which the two around it are nearest.
TEST(ExactTempoSpeed, ASpeedWhereSharedBpmsLieAroundTheTempo) {
    struct Case {
        long double exactRows;
        bool narrow;
        uint16_t searched, speed;
    };
    const Case cases[] = {
        {1920.0L, true, 2, 2},  // BPM 160 between 150 and 250
        {1920.0L, true, 9, 2},  // 720 at speed 9: speed 2 is the closest (3 would give 240)
        {2000.0L, true, 4, 3},  // 250 exactly at speed 3
        {1800.0L, true, 5, 2},  // 150 exactly at speed 2
        {100.0L, true, 2, 8},   // 37.5 at speed 9 is below 50: the nearest speed where 32..255 fit
        {6120.5L, false, 1, 1}, // nothing fits: the searched one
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
    // BPM 186.67 at speed 2: 186 and 187 while the clocks agree, then the
    // shared 150 and 250; the tempo event at row 0 repeats the speed: no
    // second speed command.
    for (size_t i = 1; i < commands.size(); ++i) {
        const int bpm = commands[i].second;
        EXPECT_TRUE(bpm == 186 || bpm == 187 || bpm == 150 || bpm == 250) << bpm;
    }
}

TEST(ExactTempoPass, TheSpeedStaysWhereSharedBpmsReachTheNewTempo) {
    // Pitch and Modulation off: 1530.5 rows a minute (627247 microseconds at
    // 1/64) is searched as 1530, speed 4 BPM 255; the exact tempo keeps the
    // speed 1 of the default tempo (1920 rows, BPM 80), at which 50 and 75
    // lie around BPM 63.8, and the conversion works with BPM 64.
    Settings s = exactSettings();
    s.Pitch = s.Modulation = 0;
    MidiWriter w = pianoSong();
    w.track(0).noteOn(1, 60, 100).at(rowTick(10)).noteOff(1, 60);
    w.track().at(rowTick(5)).tempo(627247);
    auto c = convert(w, s);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->conv->speed(), 1);
    EXPECT_EQ(c->conv->bpm(), 64);
    // BPM 80 from row 0; from the change on 63 or 64, or the shared 50 and
    // 75 around them; the speed of row 0 alone.
    for (const auto& [row, value] : tempoCommands(*c, 10))
        EXPECT_TRUE((row == 0 && (value == 1 || value == 80)) ||
                    (row >= 5 && (value == 63 || value == 64 || value == 50 || value == 75)))
            << row << ": " << value;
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
