// What a module may not contain, whatever the instrument files say: loops
// past the end of the sample as written, note map entries that name samples
// the module lacks, samples counted as written that the module holds empty.
// Every module is loaded by both independent players.
#include <gtest/gtest.h>

#include <vector>

#include "XmWriterTestSupport.h"
#include "engine/driver/ConversionResults.h"
#include "support/ModuleCheck.h"

using namespace korven;
using namespace korven::test;

namespace {

std::vector<int> ramp(int count, int step) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back((i * step) % 100 - 50);
    return v;
}

} // namespace

TEST(XmWriterLimits, LoopsStayInsideTheSampleAsWritten) {
    struct Case {
        const char* what;
        bool is16Bit;
        uint16_t optimization;
        uint32_t loopStart, loopLength; // in the file, bytes
        uint32_t wantStart, wantLength; // in the module, bytes
        int wantType;
    } const cases[] = {
        {"inside", false, 0, 10, 50, 10, 50, 1},
        {"runs past the end", false, 0, 50, 200, 50, 50, 1},
        {"starts at the end", false, 0, 100, 10, 0, 0, 0},
        {"starts beyond the end", false, 0, 5000, 10, 0, 0, 0},
        {"16-bit, past the end", true, 0, 100, 1000, 100, 100, 0x11},
        {"16-bit as 8 bits: halved, then cut", true, OptConvert16To8, 100, 1000, 50, 50, 1},
        {"resampled to 50 %", false, OptResample, 40, 1000, 20, 30, 1},
    };
    for (const Case& c : cases) {
        XiSample sample = c.is16Bit ? xiSample16(ramp(100, 7)) : xiSample8(ramp(100, 7));
        sample.loopKind = 1;
        sample.loopStart = c.loopStart;
        sample.loopLength = c.loopLength;
        WriterRig rig;
        rig.settings.Optimization = c.optimization;
        rig.settings.Resample = 50;
        rig.addProgram(0, makeXi({sample}));
        ASSERT_EQ(rig.check(), 1) << c.what;
        ASSERT_EQ(rig.compile(), 1) << c.what;
        const XmModuleData m = rig.parsed();
        ASSERT_TRUE(m.ok) << c.what << ": " << m.error;
        const XmSampleData& s = m.instruments[0].samples[0];
        EXPECT_EQ(s.loopStart, c.wantStart) << c.what;
        EXPECT_EQ(s.loopLength, c.wantLength) << c.what;
        EXPECT_EQ(s.type, c.wantType) << c.what;
        EXPECT_LE(uint64_t(s.loopStart) + s.loopLength, s.length) << c.what;
        expectPlayersAccept(rig.bytes(), {2, 1, 1, 1, 1});
    }
}

// Notes meant for samples 16 to 19 of a 20-sample instrument, and for
// samples beyond an XI's own count, play the written sample of the nearest
// note; the results say how many notes that concerns.
TEST(XmWriterLimits, EveryNotePlaysAWrittenSample) {
    XiSpec spec;
    for (int s = 0; s < 20; ++s) spec.samples.push_back(xiSample8(ramp(50 + s, 3)));
    for (int n = 0; n < 96; ++n) spec.noteMap[size_t(n)] = uint8_t(std::min(n / 4, 19)); // notes 64..95: 16..19
    spec.noteMap[2] = 40;                                                                // beyond the count
    WriterRig rig;
    rig.addProgram(5, makeXi(spec));
    ASSERT_EQ(rig.check(), 1);
    EXPECT_EQ(rig.stats.samples, 16);
    ASSERT_EQ(rig.stats.instrumentRemarks.size(), 1u);
    EXPECT_EQ(rig.stats.instrumentRemarks[0].remappedNotes, 33);
    EXPECT_EQ(rig.stats.instrumentRemarks[0].unreadableSamples, 0);
    ASSERT_EQ(rig.compile(), 1);
    const XmModuleData m = rig.parsed();
    ASSERT_TRUE(m.ok) << m.error;
    const std::vector<uint8_t>& map = m.instruments[0].noteMap;
    ASSERT_EQ(map.size(), 96u);
    EXPECT_EQ(map[2], 0) << "note 2 takes its neighbour's sample 0";
    for (int n = 64; n < 96; ++n) EXPECT_EQ(map[size_t(n)], 15) << "note " << n;
    for (int n = 4; n < 64; ++n) EXPECT_EQ(map[size_t(n)], n / 4) << "note " << n;
    expectPlayersAccept(rig.bytes(), {2, 1, 1, 1, 16});

    std::snprintf(rig.settings.ProgramName[5], sizeof rig.settings.ProgramName[5], "%s", "Many Samples");
    const std::vector<std::string> items = instrumentRemarkItems(collectResults({}, rig.stats, rig.settings));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], "  5 : Many Samples: 33 notes play the nearest written sample");
}

// A drum kit's notes for samples it lacks play its silent sample 0.
TEST(XmWriterLimits, ADrumKitsMissingSamplesBecomeItsSilentSample) {
    XiSpec spec;
    spec.samples = {XiSample{}, xiSample8(ramp(40, 3))};
    spec.noteMap[36] = 1;
    spec.noteMap[38] = 7;
    WriterRig rig;
    rig.addDrumKit(0, makeXi(spec));
    rig.stats.drumSampleUse[0][1] = 1;
    ASSERT_EQ(rig.check(), 1);
    EXPECT_TRUE(rig.stats.instrumentRemarks.empty());
    ASSERT_EQ(rig.compile(), 1);
    const XmModuleData m = rig.parsed();
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.instruments[0].noteMap[36], 1);
    EXPECT_EQ(m.instruments[0].noteMap[38], 0);
    expectPlayersAccept(rig.bytes(), {2, 1, 1, 1, 2});
}

// A sample whose data the file does not hold is written empty, is not
// counted, and the results name it; so is the sample of a cut-off SMP.
TEST(XmWriterLimits, ASampleTheFileDoesNotHoldIsCountedAsUnreadable) {
    std::vector<uint8_t> xi = makeXi({xiSample8(ramp(60, 3)), xiSample8(ramp(80, 5))});
    xi.resize(xi.size() - 20); // the second sample's data end early
    SmpSpec smpSpec;
    smpSpec.values = ramp(500, 9);
    std::vector<uint8_t> smp = makeSmp(smpSpec);
    smp.resize(smp.size() - 300); // the file ends inside the sample data
    WriterRig rig;
    rig.addProgram(0, xi);
    rig.addProgram(1, smp, "smp");
    ASSERT_EQ(rig.check(), 1);
    EXPECT_EQ(rig.stats.samples, 1) << "only the first XI sample has its data";
    ASSERT_EQ(rig.stats.instrumentRemarks.size(), 2u);
    EXPECT_EQ(rig.stats.instrumentRemarks[0].unreadableSamples, 1);
    EXPECT_EQ(rig.stats.instrumentRemarks[1].unreadableSamples, 1);
    ASSERT_EQ(rig.compile(), 1);
    const XmModuleData m = rig.parsed();
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.samplesWithData(), 1);
    EXPECT_EQ(m.instruments[0].noteMap[0], 0);
    const std::vector<std::string> items = instrumentRemarkItems(collectResults({}, rig.stats, rig.settings));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NE(items[1].find("1 samples could not be read"), std::string::npos) << items[1];
    expectPlayersAccept(rig.bytes(), {2, 1, 1, 2, 3});
}

// An instrument whose samples are all empty keeps no note that names a
// sample past its count: those notes play sample 0, the others stay, and
// the results count none of them as playing another sample.
TEST(XmWriterLimits, AnInstrumentWithoutWrittenSamplesNamesNoSamplePastItsCount) {
    XiSpec spec;
    spec.samples = {XiSample{}, XiSample{}};
    spec.noteMap[10] = 5;
    spec.noteMap[20] = 1;
    spec.noteMap[30] = 15;
    WriterRig rig;
    rig.addProgram(3, makeXi(spec));
    ASSERT_EQ(rig.check(), 1);
    EXPECT_EQ(rig.stats.samples, 0);
    EXPECT_TRUE(rig.stats.instrumentRemarks.empty());
    ASSERT_EQ(rig.compile(), 1);
    const XmModuleData m = rig.parsed();
    ASSERT_TRUE(m.ok) << m.error;
    const std::vector<uint8_t>& map = m.instruments[0].noteMap;
    ASSERT_EQ(map.size(), 96u);
    for (int n = 0; n < 96; ++n) EXPECT_LT(map[size_t(n)], 2) << "note " << n;
    EXPECT_EQ(map[20], 1);
    EXPECT_EQ(map[10], 0);
    expectPlayersAcceptAsStored(rig.bytes());
}
