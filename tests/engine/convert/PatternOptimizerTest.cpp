// The pattern store and the removal of duplicate patterns.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ConvTestSupport.h"
#include "engine/convert/PatternOptimizer.h"
#include "engine/module/PatternStore.h"

using namespace korven;
using namespace korven::test;

namespace {

// One pattern per letter of the song; equal letters give equal patterns.
// The letter sits in the last cell, so that the whole array is compared.
PatternStore storeOf(const std::string& song, uint16_t channels = 3) {
    PatternStore store;
    // The check is an EXPECT because an ASSERT needs a function that returns void.
    EXPECT_TRUE(store.create(uint16_t(song.size()), channels));
    for (size_t p = 0; p < song.size(); ++p) {
        // With three channels this is cell 63 * 3 + 2 = 191, the last of the 192 in a pattern. The
        // letter's character code is the effect parameter.
        store.cell(p, 63, channels - 1).setEffect(FxVibrato, uint8_t(song[p]));
    }
    return store;
}

// Reads back the letter that storeOf put in the last cell, using the pattern's own channel count
// to find it.
char letterOf(const Pattern& p) { return char(p.cell(63, p.channels() - 1).parameter); }

struct Dedup {
    std::vector<int> order;
    std::string patterns; // letters of the remaining patterns, in list order
    uint16_t removed;
};

// Builds the store, starts from an order table in which position i plays pattern i, and returns
// what the removal left of both. The table has 256 one-byte entries, so a song may have at most
// 256 letters.
Dedup dedup(const std::string& song) {
    PatternStore store = storeOf(song);
    uint8_t order[256] = {};
    for (size_t i = 0; i < song.size(); ++i) order[i] = uint8_t(i);
    Dedup d;
    d.removed = RemoveDuplicatePatterns(store, order, uint16_t(song.size()));
    d.order.assign(order, order + song.size());
    // The removal works on the store in place, so walking it now gives the surviving patterns in
    // their new numbering.
    for (const Pattern& p : store) d.patterns += letterOf(p);
    return d;
}

} // namespace

TEST(PatternStore, CellsAreZeroedAndAddressedByRowAndChannel) {
    PatternStore store;
    ASSERT_TRUE(store.create(2, 5));
    EXPECT_EQ(store.size(), 2u);
    EXPECT_EQ(store.channels(), 5);
    EXPECT_EQ(store.PatternAt(1).cells().size(), 64u * 5u);
    for (const PatternCell& c : store.PatternAt(0).cells()) EXPECT_EQ(valueOf(c), CellValue{});
    store.cell(1, 10, 3).note = 42;
    // Cells lie row by row: row 10, channel 3 of five channels is index 53. The same position in
    // pattern 0 must stay zero, which shows that the patterns do not share cells.
    EXPECT_EQ(store.PatternAt(1).cells()[10 * 5 + 3].note, 42);
    EXPECT_EQ(store.cell(0, 10, 3).note, 0);
}

// An effect with parameter 0 and the same effect without a parameter must not compare equal, or
// the duplicate removal would merge two patterns that differ.
TEST(PatternStore, ParameterPresenceIsPartOfTheCell) {
    PatternCell a{}, b{};
    a.setEffect(FxVibrato, 0);
    b.setEffectWithoutParameter(FxVibrato);
    EXPECT_EQ(valueOf(a), (CellValue{0, 0, 0, 4, 0}));
    EXPECT_EQ(valueOf(b), (CellValue{0, 0, 0, 4, -1}));
    PatternStore store;
    ASSERT_TRUE(store.create(2, 1));
    store.cell(0, 0, 0) = a;
    store.cell(1, 0, 0) = b;
    EXPECT_FALSE(store.PatternAt(0).sameCells(store.PatternAt(1)));
}

TEST(RemoveDuplicatePatterns, OrderTableCases) {
    struct Case {
        std::string song;
        std::vector<int> order;
        std::string patterns;
    };
    // In ABBACCB the first uses are A at 0, B at 1 and C at 4. With the duplicates before it gone,
    // C becomes pattern 2, so the order is 0 1 1 0 2 2 1 and four of the seven patterns are
    // removed.
    const Case cases[] = {
        {"ABCB", {0, 1, 2, 1}, "ABC"},
        {"AAA", {0, 0, 0}, "A"},
        {"ABAB", {0, 1, 0, 1}, "AB"},
        {"ABCD", {0, 1, 2, 3}, "ABCD"},
        {"A", {0}, "A"},
        {"ABBACCB", {0, 1, 1, 0, 2, 2, 1}, "ABC"},
        {"ABCDCBA", {0, 1, 2, 3, 2, 1, 0}, "ABCD"},
    };
    for (const Case& c : cases) {
        Dedup d = dedup(c.song);
        EXPECT_EQ(d.order, c.order) << c.song;
        EXPECT_EQ(d.patterns, c.patterns) << c.song;
        EXPECT_EQ(d.removed, c.song.size() - c.patterns.size()) << c.song;
    }
}

// Compares the removal with a plain model: a letter's index in the string of first uses is the
// pattern number expected for it.
TEST(RemoveDuplicatePatterns, KeepsFirstUseOrderOnRandomSongs) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        std::uniform_int_distribution<int> length(1, 255);
        // The upper bound runs from 1 to 12, so songs draw on 2 to 13 letters. Small alphabets
        // give many duplicates, larger ones more survivors.
        std::uniform_int_distribution<int> letter(0, round % 12 + 1);
        std::string song(size_t(length(rng)), 'A');
        for (char& ch : song) ch = char('A' + letter(rng));

        std::string firstUse;
        std::vector<int> expected;
        for (char ch : song) {
            size_t at = firstUse.find(ch);
            if (at == std::string::npos) {
                at = firstUse.size();
                firstUse += ch;
            }
            expected.push_back(int(at));
        }
        Dedup d = dedup(song);
        ASSERT_EQ(d.patterns, firstUse) << song;
        ASSERT_EQ(d.order, expected) << song;
    }
}

TEST(RemoveDuplicatePatterns, PatternsDifferingInOneByteStay) {
    PatternStore store = storeOf("AA");
    // The letter cells stay equal. The difference is in the first cell, at the other end of the
    // array from the letter, so a comparison of the last cell alone would merge the two.
    store.cell(1, 0, 0).volume = 0x10;
    uint8_t order[256] = {0, 1};
    EXPECT_EQ(RemoveDuplicatePatterns(store, order, 2), 0);
    EXPECT_EQ(store.size(), 2u);
    EXPECT_EQ(order[1], 1);
}

namespace {

// Four blocks: block 1 and block 3 carry the same notes.
MidiWriter blocksOneAndThreeAlike() {
    // Block 0 holds no note, so it stays a pattern of its own beside the two different note
    // blocks.
    MidiWriter w = pianoSong();
    auto& t = w.track(0);
    for (uint32_t block : {1u, 2u, 3u}) {
        int note = block == 2 ? 62 : 60;
        // The note starts on row 4 of its block and ends on row 8; for block 1 these are absolute
        // rows 68 and 72.
        t.at(rowTick(block * 64 + 4)).noteOn(1, note, 100).at(rowTick(block * 64 + 8)).noteOff(1, note);
    }
    return w;
}

} // namespace

TEST(ConversionOptimisation, DuplicateBlocksShareOnePattern) {
    Settings s = convSettings();
    // Panning is off so that no pan command can make blocks with the same notes differ.
    s.Pan = 0;
    s.Optimization = OptRemoveDuplicatePatterns;
    auto c = convert(blocksOneAndThreeAlike(), s);
    ASSERT_EQ(c->result, 1);
    const XmHeader& h = c->conv->header();
    EXPECT_EQ(h.songLength.get(), 4);
    EXPECT_EQ(h.patterns.get(), 3);
    EXPECT_EQ(c->conv->stats().patterns, 3);
    EXPECT_EQ(c->conv->stats().songLength, 4);
    EXPECT_EQ(c->conv->patterns().size(), 3u);
    // Block 3 plays pattern 1 again. The fifth entry lies past the song length of 4 and must be
    // zero.
    EXPECT_EQ((std::vector<int>{h.order[0], h.order[1], h.order[2], h.order[3], h.order[4]}),
              (std::vector<int>{0, 1, 2, 1, 0}));
    // Pattern 2 must still be block 2: its MIDI note 62 is stored as 63 on row 4.
    EXPECT_EQ(c->conv->patterns().cell(2, 4, 0).note, 63);
}

TEST(ConversionOptimisation, WithoutRemovalEveryBlockKeepsItsPattern) {
    Settings s = convSettings();
    s.Pan = 0;
    // convSettings has Optimization at 0, so the same song keeps four patterns and order entry 3
    // stays 3 instead of becoming 1.
    auto c = convert(blocksOneAndThreeAlike(), s);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->conv->header().patterns.get(), 4);
    EXPECT_EQ(c->conv->stats().patterns, 4);
    EXPECT_EQ(c->conv->patterns().size(), 4u);
    EXPECT_EQ(c->conv->header().order[3], 3);
}
