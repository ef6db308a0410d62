// The ten-slot command queues and the progress the pass reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConvTestSupport.h"
#include "engine/convert/ChannelState.h"
#include "platform/Progress.h"

using namespace korven;
using namespace korven::test;

namespace {

// Reads all ten slots, the unused ones too, so each list compared with it also proves that nothing
// is left behind the last command: a 0 there is an empty slot.
std::vector<int> types(const CommandQueue& q) {
    std::vector<int> out;
    for (int i = 0; i < CommandQueue::kSlots; ++i) out.push_back(q.slot(i).type);
    return out;
}

} // namespace

TEST(CommandQueue, PushFillsFromTheFrontAndDropsWhenFull) {
    CommandQueue q;
    EXPECT_TRUE(q.empty());
    for (int i = 0; i < 12; ++i) q.push(CmdPan, int16_t(i));
    EXPECT_EQ(q.size(), 10);
    EXPECT_EQ(q.slot(9).value, 9) << "the 11th and 12th commands are dropped";
    // Popping moves the rest one slot forward: value 1 comes to the front, 9 moves to slot 8, and
    // slot 9 is emptied.
    q.pop();
    EXPECT_EQ(q.front().value, 1);
    EXPECT_EQ(q.size(), 9);
    EXPECT_EQ(q.slot(9).type, CmdNone);
}

TEST(CommandQueue, KeyOffTakesSlotZeroWhateverItHeld) {
    CommandQueue q;
    q.push(CmdVibrato, 0x42);
    q.push(CmdPan, 3);
    // The key-off overwrites the vibrato in slot 0 instead of pushing it back, so the pan keeps
    // slot 1 and the size stays 2.
    q.putKeyOff();
    EXPECT_EQ(types(q), (std::vector<int>{CmdKeyOff, CmdPan, 0, 0, 0, 0, 0, 0, 0, 0}));
    CommandQueue empty;
    empty.putKeyOff();
    EXPECT_EQ(empty.size(), 1);
}

TEST(CommandQueue, ReplaceTakesTheSameTypeOrTheFirstEmptySlot) {
    CommandQueue q;
    q.push(CmdPan, 1);
    q.push(CmdVibrato, 0x21);
    q.replace(CmdVibrato, 0x33);
    EXPECT_EQ(q.size(), 2);
    EXPECT_EQ(q.slot(1).value, 0x33);
    q.replace(CmdBend, 5);
    EXPECT_EQ(types(q), (std::vector<int>{CmdPan, CmdVibrato, CmdBend, 0, 0, 0, 0, 0, 0, 0}));
    // Seven more pans bring the three commands to ten. A type not yet queued then finds no room
    // and is lost, while the bend can still be changed in place in slot 2.
    for (int i = 0; i < 7; ++i) q.push(CmdPan, 0);
    q.replace(CmdBendStart, 1); // full, no slot of that type
    EXPECT_EQ(q.slot(9).type, CmdPan);
    q.replace(CmdBend, 9);
    EXPECT_EQ(q.slot(2).value, 9);
}

TEST(CommandQueue, RemoveTakesOutOneTypeAndKeepsTheOrderOfTheRest) {
    CommandQueue q;
    q.push(CmdVibrato, 0x42);
    q.push(CmdPan, 1);
    q.push(CmdVibrato, 0x43);
    q.push(CmdBend, 5);
    EXPECT_TRUE(q.holds(CmdVibrato));
    // Both vibratos go, from slots 0 and 2, and the pan and the bend close up to slots 0 and 1
    // with their values.
    q.remove(CmdVibrato);
    EXPECT_FALSE(q.holds(CmdVibrato));
    EXPECT_TRUE(q.holds(CmdBend));
    EXPECT_EQ(types(q), (std::vector<int>{CmdPan, CmdBend, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(q.slot(1).value, 5);
    for (int i = 0; i < 8; ++i) q.push(CmdPan, 0);
    q.remove(CmdBend); // a full queue gets its last slot back
    EXPECT_EQ(q.size(), 9);
    EXPECT_EQ(q.slot(9).type, CmdNone);
    q.remove(CmdKeyOff); // none there: nothing moves
    EXPECT_EQ(q.size(), 9);
}

namespace {

// Records the title of each progress as it opens, so the list gives the passes in the order they
// started.
struct TitleSink : ProgressSink {
    std::vector<std::string> titles;
    void open(const ProgInt& p) override { titles.emplace_back(p.title()); }
    void invalidate(const ProgInt&, int16_t) override {}
    void close(const ProgInt&) override {}
};

} // namespace

TEST(ConvertProgress, TitlesOfThePasses) {
    TitleSink sink;
    ProgressSink* previous = setProgressSink(&sink);
    MidiWriter w = pianoSong();
    w.track(0).noteOn(1, 60, 100).at(rowTick(130)).noteOff(1, 60);
    Settings s = convSettings();
    // Zero channels asks for the counting pass, and the flag below for the pattern pass, so all
    // four titles appear.
    s.Channels = 0;
    s.Optimization = OptRemoveDuplicatePatterns;
    auto c = convert(w, s);
    // The sink lives on this test's stack, so the previous one goes back before an ASSERT can
    // leave the function.
    setProgressSink(previous);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(sink.titles, (std::vector<std::string>{"Loading MIDI File", "Calculating Required Channels", "Converting Data",
                                                     "Optimizing Patterns"}));
    EXPECT_FALSE(progressOpen());
}

TEST(ConvertProgress, FailureClosesTheProgress) {
    TitleSink sink;
    ProgressSink* previous = setProgressSink(&sink);
    MidiWriter w = pianoSong();
    // Wheel 16383 is 8191 signed. With range 24 at speed 2 the bend target is 390, out of range,
    // so the conversion stops at row 70 with its progress still open.
    w.track(0).at(rowTick(70)).bendRange(1, 24).pitchWheel(1, 16383);
    Settings s = convSettings();
    s.LimitBends = 0;
    auto c = convert(w, s);
    setProgressSink(previous);
    EXPECT_EQ(c->result, 0);
    EXPECT_FALSE(progressOpen());
}
