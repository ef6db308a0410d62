// The bundled example MIDI file: the committed copy is the generator's
// output, it loads with the MIDI reader, and it uses what a conversion
// should show: several programs, drums on channel 10 that the default kits
// cover, a pitch bend, tempo changes, the hold pedal and named tracks.
#include <gtest/gtest.h>

#include <set>

#include "engine/convert/DrumKits.h"
#include "engine/midi/MidiFile.h"
#include "fixtures/TempDir.h"
#include "settings/PatchSetFile.h"
#include "settings/Settings.h"

namespace korven::test {
namespace {

TEST(ExampleMidi, CommittedCopyIsTheGeneratorsOutput) {
    EXPECT_EQ(readFile(KORVEN_EXAMPLE_MIDI_COMMITTED), readFile(KORVEN_EXAMPLE_MIDI))
        << "regenerate resources/example.mid from the build's copy";
}

class LoadedExample : public ::testing::Test {
protected:
    void SetUp() override {
        setText(settings.MidiFile, KORVEN_EXAMPLE_MIDI);
        settings.Hold = 1; // the hold pedal is kept only on request
        ASSERT_EQ(midi.Load(), 1) << MidiErrorText();
    }

    // Every stored event, with its kind and channel.
    template <class Visit>
    void forEachEvent(Visit visit) const {
        for (uint16_t b = 0; b < midi.blockCount; ++b)
            for (int row = 0; row < 64; ++row)
                for (const MidiEvent* e = midi.firstEvent(b, row); e; e = midi.next(*e)) visit(*e);
    }

    Settings settings = defaultSettings();
    MIDIfile midi{settings};
};

TEST_F(LoadedExample, HeaderAndCountsShowWhatItExercises) {
    EXPECT_EQ(midi.info.format, 1);
    EXPECT_EQ(midi.info.tracks, 6);
    EXPECT_EQ(midi.info.bars, 13);
    EXPECT_GE(midi.info.channels, 5);
    EXPECT_GT(midi.info.notes, 300);
    EXPECT_GE(midi.info.tempo, 3);
    EXPECT_GE(midi.info.pitch, 1);
    EXPECT_GE(midi.info.hold, 2);
    EXPECT_GE(midi.info.modulation, 1);
    EXPECT_GE(midi.info.volume, 5);
    EXPECT_GE(midi.info.pan, 5);
    EXPECT_GE(midi.info.expression, 2);
}

TEST_F(LoadedExample, PlaysSeveralProgramsAndDrumsOnChannelTen) {
    std::set<int> programs;
    int drumNotes = 0;
    forEachEvent([&](const MidiEvent& e) {
        if (e.kind() == KindProgram) programs.insert(e.data1);
        if (e.kind() == KindNoteOn && e.data2 > 0 && e.channel() == 10) ++drumNotes;
    });
    EXPECT_GE(programs.size(), 4u);
    EXPECT_GT(drumNotes, 100);
}

// So that converting the example with the default patch set loses no drum.
TEST_F(LoadedExample, EveryDrumNoteItPlaysIsInADefaultKit) {
    Settings patches = zeroSettings();
    ReadPatchSet(patches, KORVEN_GM_PATCH_SET);
    std::vector<DrumKit> kits;
    for (const char* path : patches.DrumInst)
        if (*path) {
            ASSERT_EQ(LoadDrumKit(path, kits.emplace_back()), 1) << path;
        }
    forEachEvent([&](const MidiEvent& e) {
        if (e.kind() != KindNoteOn || e.channel() != 10 || e.data1 > 95) return;
        bool covered = false;
        for (const DrumKit& kit : kits) covered = covered || kit.noteMap[e.data1] != 0;
        EXPECT_TRUE(covered) << "drum note " << int(e.data1);
    });
}

TEST(ExampleMidi, TracksAreNamed) {
    ASSERT_EQ(OpenTrackList(KORVEN_EXAMPLE_MIDI), 1);
    std::vector<std::string> names;
    char name[64];
    while (NextTrackName(name)) names.emplace_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"KORVEN Example", "Piano", "Bass", "Strings", "Lead", "Drums"}));
}

} // namespace
} // namespace korven::test
