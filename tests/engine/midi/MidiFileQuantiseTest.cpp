// Where events land on the row grid, what tempo events store, how many
// blocks a file makes, and which time divisions are refused.
#include <gtest/gtest.h>

#include "MidiFileTestSupport.h"
#include "engine/midi/MidiRowGrid.h"

using namespace korven;
using namespace korven::test;

namespace {

// Checks the MIDI loader and its row grid against worked numbers. The loading tests build a small
// file with MidiWriter, pass it through load and read back the 64 rows of each stored block, while
// the last two tests compare MidiRowGrid directly with plain integer division. A quarter note
// spans 16, 8 or 4 rows for Quantize 0, 1 or 2, so a block lasts 4, 8 or 16 times the division in
// ticks. Each load first clears the global MidiError, so a code read afterwards belongs to that
// load.
struct GridCase {
    const char* what;
    uint16_t division;
    // 0 is the 1/64 grid, 1 is 1/32 and 2 is 1/16; each step up doubles the ticks in a block.
    int16_t quantize;
    // When false, half a row is added to the tick before it is divided, which moves the boundary
    // to the middle of a row.
    bool roundDown;
    uint32_t tick;
    uint32_t ticksPerBlock;
    // Rounding comes before the split into block and row, so it can carry into the next block:
    // 1524 + 12 = 1536 gives block 1, row 0.
    uint32_t block;
    int row;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// GridCase; without it a failing parameter is printed as raw bytes.
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.what; }

class MidiQuantise : public ::testing::TestWithParam<GridCase> {};

} // namespace

TEST_P(MidiQuantise, PutsTheEventOnItsRow) {
    const GridCase& c = GetParam();
    MidiWriter midi(c.division);
    midi.track().at(c.tick).noteOn(1, 60, 100);
    Settings s = keepEverything();
    s.Quantize = c.quantize;
    s.RoundDown = c.roundDown;
    auto loaded = load(midi, s);
    ASSERT_EQ(loaded->result, 1) << c.what << ": " << MidiErrorText();
    EXPECT_EQ(loaded->file->ticksPerBlock(), c.ticksPerBlock) << c.what;
    // Must stop the test on a mismatch, because the next lines index element 0.
    ASSERT_EQ(loaded->events().size(), 1u) << c.what;
    EXPECT_EQ(loaded->events()[0].block, c.block) << c.what;
    EXPECT_EQ(loaded->events()[0].row, c.row) << c.what;
}

// Test names may hold only letters, digits and underscores, so the descriptions can't serve as
// names and the index is used instead. Inserting a case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Grid, MidiQuantise,
    ::testing::Values(
        // 1/16 at 96 ticks: a block is 1536 ticks, a row 24; half a row rounds up.
        GridCase{"96 at 1/16, tick 11", 96, 2, false, 11, 1536, 0, 0},
        GridCase{"96 at 1/16, tick 12", 96, 2, false, 12, 1536, 0, 1},
        GridCase{"96 at 1/16, last tick of the block", 96, 2, false, 1524, 1536, 1, 0},
        GridCase{"96 at 1/16 rounding down, tick 23", 96, 2, true, 23, 1536, 0, 0},
        GridCase{"96 at 1/16 rounding down, tick 24", 96, 2, true, 24, 1536, 0, 1},
        GridCase{"96 at 1/16 rounding down, tick 1535", 96, 2, true, 1535, 1536, 0, 63},
        // 1/64 at 480 ticks: one 4/4 bar per block, a row is 30 ticks, half is 15.
        GridCase{"480 at 1/64, tick 14", 480, 0, false, 14, 1920, 0, 0},
        GridCase{"480 at 1/64, tick 15", 480, 0, false, 15, 1920, 0, 1},
        GridCase{"480 at 1/64, second bar", 480, 0, false, 1920, 1920, 1, 0},
        // 1/16 at 480 ticks: four bars per block.
        GridCase{"480 at 1/16, second bar", 480, 2, false, 1920, 7680, 0, 16},
        GridCase{"480 at 1/16, fifth bar", 480, 2, false, 7680, 7680, 1, 0},
        GridCase{"480 at 1/32, third beat", 480, 1, false, 960, 3840, 0, 16},
        // The block length is 32 bits wide: 4 x 30000 = 120000 does not wrap (to 54464).
        GridCase{"30000 at 1/64, second bar", 30000, 0, false, 120000, 120000, 1, 0},
        GridCase{"30000 at 1/64, where a wrapped block would end", 30000, 0, true, 54464, 120000, 0, 29},
        GridCase{"5000 at 1/16, second beat", 5000, 2, false, 5000, 80000, 0, 4},
        GridCase{"20000 at 1/64, second beat", 20000, 0, false, 20000, 80000, 0, 16}),
    [](const ::testing::TestParamInfo<GridCase>& param) { return "case" + std::to_string(param.index); });

// The parameterised suite registers as Grid/MidiQuantise, so this plain test can share the name
// without a fixture clash. The bar count is the longest track's ticks divided by 384, plus one:
// 383 gives 1 and 384 gives 2.
TEST(MidiQuantise, BarsCountTheLongestTrack) {
    struct Case { uint32_t endTick; uint16_t bars; };
    const Case cases[] = {{0, 1}, {383, 1}, {384, 2}, {1151, 3}, {1152, 4}};
    for (const Case& c : cases) {
        MidiWriter midi(96);
        // This track ends at tick 100, inside the first bar, so it is the longest only when
        // endTick is 0.
        midi.track().at(100);
        midi.track().at(c.endTick);
        auto loaded = load(midi);
        ASSERT_EQ(loaded->result, 1);
        EXPECT_EQ(loaded->file->info.bars, c.bars) << c.endTick;
        EXPECT_EQ(loaded->file->maxTrackTicks(), std::max<uint32_t>(100, c.endTick));
    }
}

namespace {

// The expected value is 60000000 / microseconds x rows per quarter, cut to a whole number: 500000
// at quantize 1 is 120 x 8 = 960.
struct TempoCase {
    int16_t quantize;
    uint32_t microseconds;
    uint32_t rowsPerMinute; // as stored: 16 bits
};

} // namespace

TEST(MidiTempo, StoresRowsPerMinute) {
    const TempoCase cases[] = {
        {0, 500000, 1920},
        {1, 500000, 960},
        {2, 500000, 480},
        {0, 1000000, 960},
        {2, 333333, 720},
        // Beyond 16 bits the store keeps the fastest value it holds: 960000000
        // rows per minute, or 68571 (14000 microseconds, which kept to its
        // low 16 bits would read as a slow 3035).
        {0, 1, 0xFFFF},
        {0, 14000, 0xFFFF},
        {0, 20000, 48000},
    };
    for (const TempoCase& c : cases) {
        MidiWriter midi(96);
        midi.track().tempo(c.microseconds);
        Settings s = keepEverything();
        s.Quantize = c.quantize;
        auto loaded = load(midi, s);
        ASSERT_EQ(loaded->result, 1);
        ASSERT_EQ(loaded->events().size(), 1u);
        StoredEvent e = loaded->events()[0];
        EXPECT_EQ(e.kind, KindTempo);
        // Read from the raw event, because channel() reports 1 for channel bits 0 and could not
        // tell this from a real channel 1.
        EXPECT_EQ(loaded->file->events()[0].kindChannel, 0x70) << "tempo events carry no channel";
        // data1 is the high byte and data2 the low one: 1920 is stored as 7 and 128.
        EXPECT_EQ(uint32_t(e.data1 << 8 | e.data2), c.rowsPerMinute) << c.microseconds << " at " << c.quantize;
        EXPECT_EQ(loaded->file->info.tempo, 1);
        EXPECT_EQ(loaded->file->channelMask(), 0);
    }
}

// Zero microseconds per quarter has no rate to store, so that event is neither kept nor counted.
// The second tempo, at tick 96 of a 384-tick block, lands on row 16.
TEST(MidiTempo, ZeroTempoIsIgnoredAndTheTrackReadsOn) {
    MidiWriter midi(96);
    midi.track().tempo(0).wait(96).tempo(500000).noteOn(1, 60, 1);
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1);
    auto events = loaded->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, KindTempo);
    EXPECT_EQ(events[0].row, 16);
    EXPECT_EQ(loaded->file->info.tempo, 1);
}

// The bytes 07 A1 20 are 500000 microseconds, hence 1920. Were the length obeyed, 07 would be read
// as the next delta time; the note that follows shows that reading resumes after the third byte.
TEST(MidiTempo, ReadsThreeBytesWhateverTheStatedLength) {
    MidiWriter midi(96);
    // Length 0, yet the next three bytes are taken as the tempo.
    midi.track().raw({0x00, 0xFF, 0x51, 0x00, 0x07, 0xA1, 0x20}).noteOn(1, 60, 1);
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1);
    ASSERT_EQ(loaded->events().size(), 2u);
    EXPECT_EQ(loaded->events()[0].data1 << 8 | loaded->events()[0].data2, 1920);
}

TEST(MidiBlocks, AreCreatedUpToTheLastEventOfAnyKind) {
    MidiWriter midi(96); // 384 ticks per block at 1/64
    // Tick 778 lies in block 2, so three blocks are needed although the text itself is not stored.
    midi.track().noteOn(1, 60, 1).at(384 * 2 + 10).text("late text");
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1);
    EXPECT_EQ(loaded->file->blockCount, 3);
}

TEST(MidiBlocks, StopAtTheCapButTheCountReachesIt) {
    struct Case { const char* what; uint32_t lateTick; };
    const Case cases[] = {
        {"block 256 exactly", 384u * 256},
        {"block 300", 384u * 300},
        {"largest delta", 0x0FFFFFFFu},
    };
    for (const Case& c : cases) {
        MidiWriter midi(96);
        // Tick 384 opens block 1, which is stored. The later note and pitch wheel fall at block
        // 256 or beyond, past the last index 255, so they are dropped from the store but still
        // counted.
        midi.track().at(384).noteOn(1, 60, 1).at(c.lateTick).noteOn(2, 61, 1).pitchWheel(2, 8192);
        Settings s = keepEverything();
        // Set here because keepEverything leaves LongPatterns at its default.
        s.LongPatterns = 0;
        auto loaded = load(midi, s);
        ASSERT_EQ(loaded->result, 1) << c.what;
        EXPECT_EQ(loaded->file->blockCount, kMaxStoredBlocks) << c.what;
        ASSERT_EQ(loaded->events().size(), 1u) << c.what;
        EXPECT_EQ(loaded->events()[0].block, 1u);
        EXPECT_EQ(loaded->file->info.notes, 2) << "late events are still counted";
        EXPECT_EQ(loaded->file->info.pitch, 1);
    }
}

TEST(MidiBlocks, LastStoredBlockStillTakesEvents) {
    MidiWriter midi(96);
    // Offset 380 plus the half row of 3 gives 383, still row 63 of block 255. One tick later the
    // rounding would carry the note into block 256, past the cap.
    midi.track().at(384 * 255 + 383 - 3).noteOn(1, 60, 1);
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1);
    EXPECT_EQ(loaded->file->blockCount, 256);
    ASSERT_EQ(loaded->events().size(), 1u);
    EXPECT_EQ(loaded->events()[0], (StoredEvent{255, 63, KindNoteOn, 1, 60, 1}));
}

TEST(MidiBlocks, AnEndOfTrackFarAwayReachesTheCapAlone) {
    MidiWriter midi(96);
    // The largest delta time a MIDI file can hold, four bytes of seven bits; at 384 ticks a block
    // it lies in block 699050.
    midi.track().at(0x0FFFFFFF);
    Settings s = keepEverything();
    s.LongPatterns = 0;
    auto loaded = load(midi, s);
    ASSERT_EQ(loaded->result, 1);
    EXPECT_EQ(loaded->file->blockCount, 256);
    EXPECT_TRUE(loaded->events().empty());
}

namespace {

struct DivisionCase {
    const char* what;
    uint16_t division;
    int16_t quantize;
    bool accepted;
};

} // namespace

// Division 0 would give a block of no ticks, and bit 15 marks SMPTE time, which counts frames
// instead of quarter notes. The accepted cases include those whose block is exactly 65536 ticks,
// such as 4096 x 16.
TEST(MidiDivision, RefusesDivisionsWithoutARowGrid) {
    const DivisionCase cases[] = {
        {"division 0", 0, 0, false},
        {"SMPTE 25 fps, 40 ticks per frame", 0xE728, 0, false},
        {"bit 15 alone", 0x8000, 2, false},
        {"16384 at 1/64 (a 16-bit block would be 0)", 16384, 0, true},
        {"8192 at 1/32 (a 16-bit block would be 0)", 8192, 1, true},
        {"4096 at 1/16 (a 16-bit block would be 0)", 4096, 2, true},
        {"8192 at 1/64", 8192, 0, true},
        {"largest division at 1/64", 32767, 0, true},
        {"largest division at 1/16", 32767, 2, true},
        {"1 tick per quarter", 1, 0, true},
    };
    for (const DivisionCase& c : cases) {
        MidiWriter midi(c.division);
        // At 1 tick per quarter a block is 4 ticks, so the note off falls in block 250, still
        // below the cap.
        midi.track().noteOn(1, 60, 1).wait(1000).noteOff(1, 60);
        Settings s = keepEverything();
        s.Quantize = c.quantize;
        auto loaded = load(midi, s);
        EXPECT_EQ(loaded->result, c.accepted ? 1 : 0) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(MidiError, MidiErrDivision) << c.what;
            EXPECT_STREQ(MidiErrorText(), "The file uses a time division that KORVEN can't convert");
        }
    }
}

// Whatever the division, a note on the k-th quarter note lands on row
// k x rows per quarter, and the bars count whole 4/4 bars. A 16-bit block
// length wrapped for 1/16 from division 4096 on and for 1/64 from 16384 on.
TEST(MidiDivision, EveryDivisionPutsQuarterNotesOnTheirRows) {
    std::vector<uint16_t> divisions = {1, 3, 96, 4095, 4096, 5000, 8191, 8192, 16383, 16384, 20000, 32767};
    // Adds 99 values spread over the valid range to the chosen edge values.
    for (uint32_t d = 7; d < 32768; d += 331) divisions.push_back(uint16_t(d));
    const uint32_t quarters[] = {0, 1, 5, 17, 63};
    for (uint16_t division : divisions) {
        for (int16_t quantize = 0; quantize <= 2; ++quantize) {
            MidiWriter midi(division);
            MidiTrackWriter& track = midi.track();
            // Quarter notes start exactly on a row, so the added half row can't move them to the
            // next one.
            for (uint32_t q : quarters) track.at(q * division).noteOn(1, 60, 1);
            Settings s = keepEverything();
            s.Quantize = quantize;
            auto loaded = load(midi, s);
            ASSERT_EQ(loaded->result, 1) << division << " at " << quantize << ": " << MidiErrorText();
            ASSERT_EQ(loaded->events().size(), std::size(quarters));
            const uint32_t rowsPerQuarter = 16u >> quantize;
            for (size_t i = 0; i < std::size(quarters); ++i) {
                const StoredEvent e = loaded->events()[i];
                // Block and row are joined into one absolute row, so a single comparison checks
                // both: quarter 63 at 1/64 is row 1008, which is block 15, row 48.
                EXPECT_EQ(e.block * 64 + uint32_t(e.row), quarters[i] * rowsPerQuarter)
                    << "division " << division << ", grid " << quantize << ", quarter " << quarters[i];
            }
            EXPECT_EQ(loaded->file->info.bars, 63 / 4 + 1) << division;
        }
    }
}

TEST(MidiRowGridTest, MatchesPlainDivisionForEveryBlockLength) {
    // Every block length a header can produce, at the offsets where rows change.
    for (uint32_t perBlock = 1; perBlock <= 64 * 32767; perBlock += (perBlock < 2000    ? 1
                                                                     : perBlock < 65536 ? 97
                                                                                        : 4093)) {
        // A half of 0 turns rounding off, leaving the bare division to compare.
        MidiRowGrid grid(perBlock, 0);
        for (uint32_t row = 0; row < 64; ++row) {
            // Rounds up, because a row may start between two ticks. In blocks shorter than 64
            // ticks several rows share a start: with 3 ticks, rows 1 to 21 all give offset 1,
            // which belongs to row 21.
            uint32_t start = (row * perBlock + 63) / 64; // first offset of this row
            // Tests both sides of the boundary and the block's last tick; the check for 0 keeps
            // the unsigned subtraction from wrapping.
            for (uint32_t offset : {start, start == 0 ? 0 : start - 1, perBlock - 1}) {
                // rowOf is asked only about offsets inside the block. With very short blocks the
                // rounded-up start can equal the length, as for row 1 of a 1-tick block.
                if (offset >= perBlock) continue;
                ASSERT_EQ(grid.rowOf(offset), offset * 64 / perBlock) << perBlock << " " << offset;
            }
        }
    }
}

TEST(MidiRowGridTest, AdvancesLikeDividingTheWholeClock) {
    struct Case { uint32_t perBlock; uint32_t half; std::vector<uint32_t> deltas; };
    const Case cases[] = {
        {1536, 12, {0, 11, 1, 1500, 12, 3000, 1536 * 3, 1}},
        {65535, 511, {65000, 600, 1, 0x0FFFFFFF, 0x0FFFFFFF}},
        {64 * 32767, 16383, {2000000, 97087, 1, 0x0FFFFFFF, 0x0FFFFFFF}},
        // The 32-bit clock wraps after sixteen of the largest deltas.
        {1920, 15, std::vector<uint32_t>(20, 0x0FFFFFFF)},
    };
    for (const Case& c : cases) {
        MidiRowGrid grid(c.perBlock, c.half);
        uint32_t total = 0;
        for (uint32_t delta : c.deltas) {
            // Sixteen of the largest deltas give 4294967280, and the half of 15 brings that to the
            // highest 32-bit value. The seventeenth wraps the total to 268435439, and the grid
            // must follow it back to the matching block and row.
            total += delta;
            grid.advance(delta);
            // The half is added afresh to the whole total, so the reference gathers no rounding
            // error from delta to delta.
            uint32_t t = total + c.half;
            ASSERT_EQ(grid.block(), t / c.perBlock) << total;
            ASSERT_EQ(grid.row(), (t % c.perBlock) * 64 / c.perBlock) << total;
        }
    }
}
