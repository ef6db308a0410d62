// PruneSamples: the notes a song's patterns play (recordPlayedNotes), and a
// program instrument's samples that none of them reaches left out of the
// module as empty headers, with the note map pointing at what is written.
#include <gtest/gtest.h>

#include <vector>

#include "XmWriterTestSupport.h"
#include "engine/module/PlayedNotes.h"
#include "support/ModuleCheck.h"

using namespace korven;
using namespace korven::test;

namespace {

std::vector<int> ramp(int count, int step) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back((i * step) % 100 - 50);
    return v;
}

// Four samples over four quarters of the keyboard; the third has no data.
std::vector<uint8_t> quartersFile() {
    XiSpec spec;
    spec.samples = {xiSample8(ramp(60, 3), "q0"), xiSample8(ramp(70, 5), "q1"), xiSample8({}, "q2"),
                    xiSample8(ramp(90, 7), "q3")};
    for (int n = 0; n < 96; ++n) spec.noteMap[size_t(n)] = uint8_t(n / 24);
    return makeXi(spec);
}

struct PruningRig : WriterRig {
    PruningRig() { settings.PruneSamples = 1; }
};

void play(WriterRig& rig, uint8_t code, std::initializer_list<int> notes) {
    for (int n : notes) rig.stats.playedNotes[code].set(size_t(n));
}

} // namespace

// Patterns in song order: a note without an instrument plays the channel's
// last one, also when that was set in the pattern before it in the order
// table; key offs and patterns past the song length play nothing.
TEST(recordPlayedNotes, ReadsThePatternsInSongOrder) {
    XmHeader header{};
    PatternStore patterns;
    ASSERT_TRUE(patterns.create(3, 2));
    ConversionStats stats;
    stats.instrumentCode[1] = 1;   // program 0
    stats.instrumentCode[2] = 201; // drum kit 1
    stats.songLength = 2;
    header.order[0] = 1;
    header.order[1] = 0;
    patterns.cell(1, 0, 0) = PatternCell{61, 1, 0, 0, 0, 0};
    patterns.cell(0, 3, 0) = PatternCell{50, 0, 0, 0, 0, 0};          // program 0, from pattern 1
    patterns.cell(0, 4, 1) = PatternCell{kKeyOffNote, 1, 0, 0, 0, 0}; // not a note
    patterns.cell(0, 5, 1) = PatternCell{37, 2, 0, 0, 0, 0};
    patterns.cell(2, 0, 0) = PatternCell{20, 1, 0, 0, 0, 0}; // past the song length
    stats.playedNotes[1].set(90);                            // what an earlier pass left is cleared
    recordPlayedNotes(header, patterns, stats);
    EXPECT_EQ(stats.playedNotes[1].count(), 2u);
    EXPECT_TRUE(stats.playedNotes[1][60]);
    EXPECT_TRUE(stats.playedNotes[1][49]);
    EXPECT_EQ(stats.playedNotes[201].count(), 1u);
    EXPECT_TRUE(stats.playedNotes[201][36]);
}

// Note 50 is meant for the sample without data and plays its neighbour q1,
// as the module has it without pruning; note 80 plays q3. q0 is left out,
// and the notes that no song note uses take the nearest written sample.
TEST(PruneSamples, LeavesOutTheSamplesNoPlayedNoteReaches) {
    PruningRig rig;
    rig.addProgram(3, quartersFile());
    play(rig, 4, {50, 80});
    ASSERT_EQ(rig.check(), 1);
    EXPECT_EQ(rig.stats.samples, 2);
    EXPECT_EQ(rig.stats.sampleOptions.size(), 2u);
    EXPECT_EQ(rig.stats.sampleDataBytes, 70u + 90u);
    ASSERT_EQ(rig.stats.instrumentRemarks.size(), 1u); // the notes of q2, as without pruning
    EXPECT_EQ(rig.stats.instrumentRemarks[0].remappedNotes, 24);
    ASSERT_EQ(rig.compile(), 1);
    const XmModuleData m = rig.parsed();
    ASSERT_TRUE(m.ok) << m.error;
    ASSERT_EQ(m.instruments.size(), 1u);
    const XmInstrumentData& ins = m.instruments[0];
    ASSERT_EQ(ins.samples.size(), 4u);
    EXPECT_EQ(ins.samples[0].header, std::vector<uint8_t>(40, 0)); // an empty header, as a dropped drum sample
    EXPECT_EQ(ins.samples[1].length, 70u);
    EXPECT_EQ(ins.samples[2].length, 0u);
    EXPECT_EQ(ins.samples[3].length, 90u);
    for (int n = 0; n < 96; ++n) EXPECT_EQ(ins.noteMap[size_t(n)], n < 60 ? 1 : 3) << "note " << n;
    expectPlayersAccept(rig.bytes(), {2, 1, 1, 1, 4});

    WriterRig full; // the same instrument with every sample: the samples kept are the same bytes
    full.addProgram(3, quartersFile());
    ASSERT_EQ(full.check(), 1);
    EXPECT_EQ(full.stats.samples, 3);
    ASSERT_EQ(full.compile(), 1);
    const XmModuleData all = full.parsed();
    ASSERT_TRUE(all.ok) << all.error;
    for (int s : {1, 3}) {
        EXPECT_EQ(ins.samples[size_t(s)].header, all.instruments[0].samples[size_t(s)].header) << s;
        EXPECT_EQ(ins.samples[size_t(s)].data, all.instruments[0].samples[size_t(s)].data) << s;
    }
    EXPECT_EQ(ins.noteMap[50], all.instruments[0].noteMap[50]);
    EXPECT_EQ(ins.noteMap[80], all.instruments[0].noteMap[80]);
}

// An instrument that no note plays keeps no sample data; a drum kit follows
// its own rule (here: every drum sample kept, Optimization being 0).
TEST(PruneSamples, AnUnplayedInstrumentKeepsNoDataAndDrumKitsTheirOwnRule) {
    PruningRig rig;
    rig.addProgram(3, quartersFile());
    XiSpec kit;
    kit.samples = {XiSample{}, xiSample8(ramp(40, 3)), xiSample8(ramp(30, 9))};
    kit.noteMap[36] = 1;
    kit.noteMap[38] = 2;
    rig.addDrumKit(0, makeXi(kit));
    rig.stats.drumSampleUse[0][1] = 1;
    ASSERT_EQ(rig.check(), 1);
    EXPECT_EQ(rig.stats.samples, 2);
    ASSERT_EQ(rig.compile(), 1);
    const XmModuleData m = rig.parsed();
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.samplesWithData(), 2);
    for (const XmSampleData& s : m.instruments[0].samples) EXPECT_EQ(s.length, 0u);
    EXPECT_EQ(m.instruments[1].samples[1].length, 40u);
    EXPECT_EQ(m.instruments[1].samples[2].length, 30u);
    expectPlayersAccept(rig.bytes(), {2, 1, 1, 2, 7});
}

// The option words follow the written samples: a word edited for the second
// written sample applies to q3, not to the pruned q0 or q1.
TEST(PruneSamples, OptionWordsBelongToTheWrittenSamples) {
    PruningRig rig;
    rig.addProgram(3, quartersFile());
    play(rig, 4, {30, 80});
    ASSERT_EQ(rig.check(), 1);
    ASSERT_EQ(rig.stats.sampleOptions.size(), 2u);
    rig.stats.sampleOptions[1] = uint16_t(50 | kOptionResample);
    ASSERT_EQ(rig.compile(), 1);
    const XmModuleData m = rig.parsed();
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.instruments[0].samples[1].length, 70u);
    EXPECT_EQ(m.instruments[0].samples[3].length, 45u);
}
