// The exact tempo as players play it: the start of every row by three
// clocks, libopenmpt rendering the module at 48 kHz and at 44.1 kHz and the
// XM formula (2.5 x speed / BPM seconds a row) over the module's own speed
// and BPM commands, compared with the time that the MIDI tempo map gives for
// that row's tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "support/E2eSupport.h"
#include "support/ModuleCheck.h"
#include "support/XmImage.h"

using namespace korven;
using namespace korven::test;

namespace {

constexpr uint16_t kDivision = 96;
constexpr uint32_t kTicksPerRow64 = 6; // 1/64 at division 96
constexpr int kFormula = 0;            // the clock of the formula, in place of a rate

struct RowClock {
    double worst = 0; // largest |module - tempo map| over the rows, in rows
    double last = 0;  // the same at the last row, signed
    size_t worstRow = 0;
    size_t rows = 0;
    int bpmCommands = 0;   // F commands with a BPM
    int speedCommands = 0; // F commands with a speed
};

// Row starts by the formula: each row plays at the speed and BPM that the F
// commands of its cells (in channel order) and the rows before it set.
std::vector<double> formulaRowStarts(const XmModuleData& m) {
    std::vector<double> starts;
    int speed = m.defaultSpeed, bpm = m.defaultBpm;
    double at = 0;
    for (int order = 0; order < m.songLength; ++order) {
        const XmPatternData& p = m.patterns[size_t(m.order[size_t(order)])];
        for (int row = 0; row < p.rows; ++row) {
            for (int e = 0; e < m.channels; ++e) {
                const XmCell& cell = p.cell(row, e, m.channels);
                if (cell.effect != 15 || cell.parameter <= 0) continue;
                (cell.parameter >= 32 ? bpm : speed) = cell.parameter;
            }
            starts.push_back(at);
            at += 2.5 * speed / bpm;
        }
    }
    return starts;
}

// The module's row starts by one clock against the tempo map, each
// difference in rows of the tempo at that row.
RowClock measure(const std::vector<uint8_t>& module, const std::vector<TempoChange>& tempi, uint32_t ticksPerRow,
                 int clock) {
    RowClock result;
    const XmModuleData m = parseXm(module);
    EXPECT_TRUE(m.ok) << m.error;
    if (!m.ok) return result;
    std::vector<double> starts;
    if (clock == kFormula) {
        starts = formulaRowStarts(m);
    } else {
        const OpenmptLoad load = loadWithOpenmpt(module);
        EXPECT_TRUE(load.module) << load.error;
        if (!load.module) return result;
        starts = renderedRowStarts(*load.module, clock);
    }
    result.rows = starts.size();
    for (size_t r = 0; r + 1 < starts.size(); ++r) {
        const double at = tempoMapSeconds(tempi, uint32_t(r) * ticksPerRow, kDivision);
        const double next = tempoMapSeconds(tempi, uint32_t(r + 1) * ticksPerRow, kDivision);
        EXPECT_GE(starts[r], 0) << "row " << r << " never played";
        const double rows = (starts[r] - at) / (next - at);
        if (std::fabs(rows) > result.worst) result.worstRow = r;
        result.worst = std::max(result.worst, std::fabs(rows));
        result.last = rows;
    }
    for (int order = 0; order < m.songLength; ++order)
        for (const XmCell& cell : m.patterns[size_t(m.order[size_t(order)])].cells)
            if (cell.effect == 15) ++(cell.parameter >= 32 ? result.bpmCommands : result.speedCommands);
    return result;
}

// Rows whose tick lies on the song's grid, given the grid used.
uint32_t ticksPerRow(const E2eConversion& c) { return kTicksPerRow64 * 64 / c.conversion->grid().rowsPerWholeNote(); }

class RenderedClock : public E2eTest {};

// A song of `beats` quarter notes: a melody on channel 1 (one note a beat),
// the tempo events that `tempo` writes into the tempo track, and whatever
// `extra` adds.
struct TempoCase {
    const char* what;
    int beats;
    std::function<void(SongFixture&, MidiTrackWriter& tempoTrack)> tempo;
    std::function<void(SongFixture&)> extra;
};

SongFixture tempoCaseSong(const TempoCase& tc) {
    SongFixture song;
    MidiTrackWriter& tempo = song.midi.track();
    tempo.name("Tempo case");
    tc.tempo(song, tempo);
    MidiTrackWriter& melody = song.midi.track();
    melody.program(1, kPianoProgram);
    for (int b = 0; b < tc.beats; ++b) {
        const uint32_t t = uint32_t(b) * 96;
        melody.at(t).noteOn(1, 60 + b % 12, 100).at(t + 90).noteOff(1, 60 + b % 12);
    }
    if (tc.extra) tc.extra(song);
    song.lastTick = uint32_t(tc.beats) * 96;
    std::stable_sort(song.tempi.begin(), song.tempi.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    // The last of one tick holds, as the tempo map reads them.
    std::vector<TempoChange> map;
    for (const TempoChange& t : song.tempi) {
        if (!map.empty() && map.back().tick == t.tick) map.back() = t;
        else map.push_back(t);
    }
    song.tempi = map;
    return song;
}

} // namespace

// Each case a small MIDI file that once put the exact tempo off by many
// rows; every row within half a row of the tempo map by every clock.
TEST_F(RenderedClock, TempoCasesHoldWithinHalfARowByEveryClock) {
    const TempoCase cases[] = {
        {"a ritardando where one cell a row is free for tempo commands", 96,
         [](SongFixture& song, MidiTrackWriter& t) {
             for (int b = 0; b < 96; ++b) {
                 const uint32_t us = 400000 + 6000 * uint32_t(b);
                 t.at(uint32_t(b) * 96).tempo(us);
                 song.tempi.push_back({uint32_t(b) * 96, us});
             }
         },
         // The melody bends on every row: its effect column is taken.
         [](SongFixture& song) {
             MidiTrackWriter& bends = song.midi.track();
             for (uint32_t tick = 0; tick < 96u * 96u; tick += 6)
                 bends.at(tick).pitchWheel(1, 8192 + int((tick / 6) % 2 ? 600 : -600));
         }},
        {"ten tempo events in one row, on every beat", 16,
         [](SongFixture& song, MidiTrackWriter& t) {
             for (int b = 0; b < 16; ++b) {
                 for (int i = 0; i < 10; ++i) {
                     const uint32_t us = 300000 + 40000 * uint32_t((b + i) % 7);
                     t.at(uint32_t(b) * 96).tempo(us);
                     song.tempi.push_back({uint32_t(b) * 96, us});
                 }
             }
         },
         nullptr},
        {"tempo events on two tracks in one row", 32,
         [](SongFixture& song, MidiTrackWriter& t) {
             for (int b = 0; b < 32; ++b) {
                 t.at(uint32_t(b) * 96).tempo(b % 2 ? 300000 : 700000);
                 song.tempi.push_back({uint32_t(b) * 96, b % 2 ? 300000u : 700000u});
             }
         },
         [](SongFixture& song) {
             // Half a row later, in the other track: 140 per minute, which holds.
             MidiTrackWriter& second = song.midi.track();
             for (int b = 0; b < 32; ++b) second.at(uint32_t(b) * 96 + 3).tempo(428571);
             for (int b = 0; b < 32; ++b) song.tempi.push_back({uint32_t(b) * 96 + 3, 428571});
         }},
        {"a 14 000 microsecond tempo that the same row replaces", 32,
         [](SongFixture& song, MidiTrackWriter& t) {
             for (int b = 0; b < 32; b += 4) {
                 t.at(uint32_t(b) * 96).tempo(14000).at(uint32_t(b) * 96 + 2).tempo(520000);
                 song.tempi.push_back({uint32_t(b) * 96, 14000});
                 song.tempi.push_back({uint32_t(b) * 96 + 2, 520000});
             }
         },
         nullptr},
        {"a ramp from 60 to 180 per minute and back", 128,
         [](SongFixture& song, MidiTrackWriter& t) {
             for (int b = 0; b < 128; ++b) {
                 const int step = b < 64 ? b : 127 - b;
                 const uint32_t us = uint32_t(60e6 / (60.0 + 120.0 * step / 63));
                 t.at(uint32_t(b) * 96).tempo(us);
                 song.tempi.push_back({uint32_t(b) * 96, us});
             }
         },
         nullptr},
    };
    settings.Channels = 0; // the melody alone: two channels
    for (const TempoCase& tc : cases) {
        const SongFixture song = tempoCaseSong(tc);
        const E2eConversion c = convert(song);
        ASSERT_NE(c.conversion, nullptr) << tc.what << ": " << (c.messages.empty() ? "" : c.messages[0].text);
        expectPlayersAcceptAsStored(c.module);
        for (int clock : {48000, 44100, kFormula}) {
            const RowClock rows = measure(c.module, song.tempi, ticksPerRow(c), clock);
            EXPECT_GE(rows.rows, size_t(tc.beats) * c.conversion->grid().rowsPerWholeNote() / 4) << tc.what;
            EXPECT_LE(rows.worst, 0.5) << tc.what << " at " << clock << ", row " << rows.worstRow;
        }
    }
}

// A tempo beyond what 16 bits of rows per minute hold is too fast on every
// grid, not a slow one: the file is refused.
TEST_F(RenderedClock, ATempoBeyondSixteenBitsIsRefusedAsTooFast) {
    TempoCase tc{"14 000 microseconds", 8,
                 [](SongFixture& song, MidiTrackWriter& t) {
                     t.tempo(14000);
                     song.tempi.push_back({0, 14000});
                 },
                 nullptr};
    const E2eConversion c = convert(tempoCaseSong(tc));
    EXPECT_EQ(c.conversion, nullptr);
    ASSERT_FALSE(c.messages.empty());
    EXPECT_EQ(c.messages.back().text, "A too FAST tempo is used, use a HIGHER quantization value.");
}

// Ten minutes at one tempo, from 60 to 240 per minute: every row within
// half a row of the tempo map by every clock. The players' clocks are
// rendered for two tempos; the formula for all.
TEST_F(RenderedClock, TenMinutesOfASteadyTempoHoldByEveryClock) {
    for (int tempo : {60, 97, 127, 140, 181, 240}) {
        const uint32_t microseconds = uint32_t(60e6 / tempo);
        const SongFixture song = makeSteadySong(microseconds, tempo * 10 / 4);
        const E2eConversion c = convert(song);
        ASSERT_NE(c.conversion, nullptr) << tempo << ": " << (c.messages.empty() ? "" : c.messages[0].text);
        std::vector<int> clocks = {kFormula};
        if (tempo == 127 || tempo == 181) clocks = {48000, 44100, kFormula};
        for (int clock : clocks) {
            const RowClock rows = measure(c.module, song.tempi, ticksPerRow(c), clock);
            EXPECT_GE(rows.rows, size_t(song.lastTick / ticksPerRow(c))) << tempo;
            EXPECT_LE(rows.worst, 0.5) << tempo << " at " << clock << ", row " << rows.worstRow << " of " << rows.rows;
            EXPECT_LE(rows.speedCommands, 1) << tempo;
        }
    }
}

// 140 quarter notes a minute at 1/64 is 2240 rows a minute: speed 2 and BPM
// 186.67. Without the exact tempo a song as long as 255 patterns hold
// (7 min 17 s) ends 54 rows late.
TEST_F(RenderedClock, WithoutTheExactTempoASteadyTempoDrifts) {
    const SongFixture song = makeSteadySong(428571, 255);
    settings.ExactTempo = 0;
    const E2eConversion off = convert(song);
    ASSERT_NE(off.conversion, nullptr);
    const RowClock drift = measure(off.module, song.tempi, kTicksPerRow64, 48000);
    ASSERT_EQ(drift.rows, 255u * 64u);
    EXPECT_GT(drift.last, 50.0); // speed 2 and BPM 186 all along: 0.36 % slow
    EXPECT_EQ(drift.bpmCommands, 1);
}

// Tempo changes half a row after a row's tick (771 and 1543 at 6 ticks a row)
// and from 200 to 67 quarter notes a minute: each at its own tick, on the
// 1/64 and the 1/32 grid.
TEST_F(RenderedClock, TempoChangesBetweenRowsTakeEffectAtTheirOwnTicks) {
    const std::vector<TempoChange> tempi = {{0, 500000}, {771, 300000}, {1543, 900000}};
    const SongFixture song = makeSong(tempi, 6);
    settings.Pitch = 0; // 200 quarter notes a minute at 1/64 needs speed 1
    settings.Modulation = 0;
    for (int16_t quantize : {int16_t(0), int16_t(1)}) {
        settings.Quantize = quantize;
        const E2eConversion c = convert(song);
        ASSERT_NE(c.conversion, nullptr) << (c.messages.empty() ? "" : c.messages[0].text);
        expectPlayersAcceptAsStored(c.module);
        const uint32_t ticks = kTicksPerRow64 << quantize;
        for (int clock : {48000, 44100, kFormula}) {
            const RowClock rows = measure(c.module, tempi, ticks, clock);
            ASSERT_EQ(rows.rows, size_t(c.conversion->stats().songLength) * 64u) << quantize;
            EXPECT_LE(rows.worst, 0.5) << "grid " << quantize << " at " << clock;
        }
    }
}
