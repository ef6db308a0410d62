// The exact tempo as players play it: libopenmpt renders the module and the
// start of every row is compared with the time that the MIDI tempo map gives
// for that row's tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "support/E2eSupport.h"
#include "support/ModuleCheck.h"
#include "support/XmImage.h"

using namespace korven;
using namespace korven::test;

namespace {

constexpr uint16_t kDivision = 96;
constexpr uint32_t kTicksPerRow64 = 6; // 1/64 at division 96

struct RowClock {
    double worst = 0; // largest |module - tempo map| over the rows, in rows
    double last = 0;  // the same at the last row, signed
    size_t rows = 0;
    int bpmCommands = 0;   // F commands with a BPM
    int speedCommands = 0; // F commands with a speed
};

// The module's rendered row starts against the tempo map, each difference
// in rows of the tempo at that row.
RowClock measure(const std::vector<uint8_t>& module, const std::vector<TempoChange>& tempi, uint32_t ticksPerRow,
                 int rate = 48000) {
    RowClock clock;
    const OpenmptLoad load = loadWithOpenmpt(module);
    EXPECT_TRUE(load.module) << load.error;
    if (!load.module) return clock;
    const std::vector<double> starts = renderedRowStarts(*load.module, rate);
    clock.rows = starts.size();
    for (size_t r = 0; r + 1 < starts.size(); ++r) {
        const double at = tempoMapSeconds(tempi, uint32_t(r) * ticksPerRow, kDivision);
        const double next = tempoMapSeconds(tempi, uint32_t(r + 1) * ticksPerRow, kDivision);
        EXPECT_GE(starts[r], 0) << "row " << r << " never played";
        const double rows = (starts[r] - at) / (next - at);
        clock.worst = std::max(clock.worst, std::fabs(rows));
        clock.last = rows;
    }
    const XmModuleData m = parseXm(module);
    EXPECT_TRUE(m.ok) << m.error;
    for (int order = 0; order < m.songLength; ++order)
        for (const XmCell& cell : m.patterns[size_t(m.order[size_t(order)])].cells)
            if (cell.effect == 15) ++(cell.parameter >= 32 ? clock.bpmCommands : clock.speedCommands);
    return clock;
}

class RenderedClock : public E2eTest {};

} // namespace

// 140 quarter notes a minute at 1/64 is 2240 rows a minute: speed 2 and BPM
// 186.67, between 186 and 187. As long a song as 255 patterns hold (7 min 17
// s): without the exact tempo it ends 54 rows late.
TEST_F(RenderedClock, ASteadyTempoStaysWithinAQuarterRowOfTheTempoMap) {
    const SongFixture song = makeSteadySong(428571, 255);
    const size_t rows = 255u * 64u;
    const E2eConversion c = convert(song);
    ASSERT_NE(c.conversion, nullptr) << (c.messages.empty() ? "" : c.messages[0].text);
    expectPlayersAcceptAsStored(c.module);
    const RowClock exact = measure(c.module, song.tempi, kTicksPerRow64);
    ASSERT_EQ(exact.rows, rows);
    EXPECT_LE(exact.worst, 0.25);
    // A BPM command every few dozen rows or more, never on every row.
    EXPECT_GE(exact.bpmCommands, 10);
    EXPECT_LE(exact.bpmCommands, int(rows / 24));
    EXPECT_EQ(exact.speedCommands, 1);

    settings.ExactTempo = 0;
    const E2eConversion off = convert(song);
    ASSERT_NE(off.conversion, nullptr);
    const RowClock drift = measure(off.module, song.tempi, kTicksPerRow64);
    ASSERT_EQ(drift.rows, rows);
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
        const uint32_t ticksPerRow = kTicksPerRow64 << quantize;
        const RowClock clock = measure(c.module, tempi, ticksPerRow);
        ASSERT_EQ(clock.rows, size_t(c.conversion->stats().songLength) * 64u) << quantize;
        EXPECT_GE(clock.rows, size_t(6 * 64) >> quantize);
        EXPECT_LE(clock.worst, 0.25) << "grid " << quantize;
    }
}
