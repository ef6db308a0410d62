// Notes: XM channel allocation, start volume, lost-note counters,
// instrument numbers, the note-start bend, drum kits and timed drum notes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "ConvTestSupport.h"
#include "engine/convert/DrumKits.h"
#include "engine/convert/PitchBend.h"
#include "engine/driver/ConversionErrorText.h"
#include "fixtures/TempDir.h"
#include "instruments/formats/XiFormat.h"

using namespace korven;
using namespace korven::test;

namespace {

// Panning is switched off so that tests comparing whole cells meet the note, instrument, volume
// and bend without any panning in them.
Settings noPan() {
    Settings s = convSettings();
    s.Pan = 0;
    return s;
}

// One expected cell. A note of 0 stands for an empty cell, which the merge test uses to show that
// no second XM channel was taken.
struct Placed {
    uint32_t row;
    int channel;
    int note; // cell note (MIDI note + 1, 97 key off)
};

// One allocation scenario. The settings function edits a fresh copy of noPan(), and emptyCells
// names places where a wrong allocation would have put a note or key off.
struct AllocationCase {
    const char* name;
    std::function<void(MidiTrackWriter&)> song; // on a track that starts with programs for channels 1 and 2
    std::function<void(Settings&)> settings;
    std::vector<Placed> expected;
    std::vector<std::pair<uint32_t, int>> emptyCells; // row, channel
    int lostNoChannel;
};

// Fills the settings slot of cases that need no edit; calling an empty std::function would throw.
void noChange(Settings&) {}

} // namespace

TEST(AllocateChannel, Cases) {
    // ChanMask[0] belongs to MIDI channel 1, and its bit n admits XM channel n. So ~1u bars XM
    // channel 0, and 1u << 3 leaves XM channel 3 alone.
    const AllocationCase cases[] = {
        {"mask without XM channel 0", [](MidiTrackWriter& t) { t.noteOn(1, 60, 100); },
         [](Settings& s) { s.ChanMask[0] = ~1u; }, {{0, 1, 61}}, {{0, 0}}, 0},
        {"mask of XM channel 3 loses an overlapping note",
         [](MidiTrackWriter& t) {
             // Note 62 arrives in row 1 while the single permitted XM channel still plays note 60,
             // so it is lost. The key off in row 2 frees the channel in time for note 64 in row 3.
             t.noteOn(1, 60, 100).at(rowTick(1)).noteOn(1, 62, 100).at(rowTick(2)).noteOff(1, 60)
                 .at(rowTick(3)).noteOn(1, 64, 100);
         },
         [](Settings& s) { s.ChanMask[0] = 1u << 3; }, {{0, 3, 61}, {2, 3, 97}, {3, 3, 65}}, {{1, 3}, {1, 0}}, 1},
        {"a channel's next note reuses its XM channel before a lower free one",
         [](MidiTrackWriter& t) {
             // MIDI channel 2 takes XM channel 0 and MIDI channel 1 takes XM channel 1. Both are
             // free by row 4, yet note 62 goes back to XM channel 1, where its MIDI channel played
             // last, and cell (4, 0) stays empty.
             t.noteOn(2, 50, 100).noteOn(1, 60, 100).at(rowTick(1)).noteOff(2, 50).at(rowTick(2)).noteOff(1, 60)
                 .at(rowTick(4)).noteOn(1, 62, 100);
         },
         noChange, {{0, 0, 51}, {0, 1, 61}, {1, 0, 97}, {2, 1, 97}, {4, 1, 63}}, {{4, 0}}, 0},
        {"two channels in one row never share a cell; the new note cancels the key off",
         [](MidiTrackWriter& t) {
             // In row 2 the release of note 60 and the start of note 62 meet on XM channel 0, and
             // the new note takes the cell. Note 50 from MIDI channel 2 cannot overwrite it and
             // moves on to XM channel 1.
             t.noteOn(1, 60, 100).at(rowTick(2)).noteOff(1, 60).noteOn(1, 62, 100).noteOn(2, 50, 100);
         },
         noChange, {{0, 0, 61}, {2, 0, 63}, {2, 1, 51}}, {{3, 0}}, 0},
        {"a key off waiting in the queue does not block the cell",
         [](MidiTrackWriter& t) { t.noteOn(1, 60, 100).at(rowTick(2)).noteOff(1, 60).noteOn(2, 50, 100); },
         noChange, {{0, 0, 61}, {2, 0, 51}}, {{3, 0}, {2, 1}}, 0},
        {"the same note struck again restarts on its XM channel",
         [](MidiTrackWriter& t) { t.noteOn(1, 60, 100).at(rowTick(3)).noteOn(1, 60, 90); }, noChange,
         {{0, 0, 61}, {3, 0, 61}}, {{3, 1}}, 0},
        {"all channels busy", [](MidiTrackWriter& t) {
             // The default settings give four XM channels, so keys 40 to 43 fill them and key 44
             // is the one lost.
             for (int n = 0; n < 5; ++n) t.noteOn(1, 40 + n, 100);
         },
         noChange, {{0, 0, 41}, {0, 3, 44}}, {}, 1},
    };
    for (const AllocationCase& tc : cases) {
        MidiWriter w(kConvDivision);
        // Both program changes stand at the start of the track, so the case's song continues from
        // there with an instrument chosen for either MIDI channel.
        MidiTrackWriter& t = w.track().program(1, 0).program(2, 1);
        tc.song(t);
        Settings s = noPan();
        tc.settings(s);
        auto c = convert(w, s);
        ASSERT_EQ(c->result, 1) << tc.name;
        for (const Placed& p : tc.expected) EXPECT_EQ(c->at(p.row, p.channel).note, p.note) << tc.name << " row " << p.row;
        for (auto [row, e] : tc.emptyCells) EXPECT_EQ(c->at(row, e).note, 0) << tc.name << " row " << row;
        EXPECT_EQ(c->conv->stats().lostNoChannel, tc.lostNoChannel) << tc.name;
    }
}

TEST(NoteEvent, StartVolumeAndCell) {
    // column is the XM volume column, in which 0x10 to 0x50 stand for volumes 0 to 64. The scaled
    // MIDI value is halved to fit: 86 in the first case becomes 43, written as 0x10 + 43.
    struct Case {
        int volume, expression, boost, velocity;
        int column;
    };
    const Case cases[] = {
        {90, 127, 20, 100, 0x10 + 43}, // factor 109, (101 * 109) >> 7 = 86
        {127, 127, 100, 127, 0x50},    // 128 x 256 is past 16 bits: still full volume
        {127, 127, 100, 126, 0x50},
        {0, 127, 20, 100, 0x10},       // volume 0 is placed when not ignored
        {64, 64, 0, 1, 0x10},
    };
    for (const Case& tc : cases) {
        MidiWriter w = pianoSong();
        // Controllers 7 (volume) and 11 (expression) come before the note at the same tick,
        // because the start volume is worked out from the values in force when the note is read.
        w.track(0).controller(1, 7, tc.volume).controller(1, 11, tc.expression).noteOn(1, 60, tc.velocity);
        Settings s = noPan();
        s.VolumeBoost = int16_t(tc.boost);
        auto c = convert(w, s);
        ASSERT_EQ(c->result, 1);
        // Cell notes are one higher than MIDI notes, so 60 is written as 61.
        EXPECT_EQ(c->at(0, 0).note, 61);
        EXPECT_EQ(c->at(0, 0).instrument, 1);
        EXPECT_EQ(c->at(0, 0).volume, tc.column) << tc.volume << " " << tc.expression << " " << tc.velocity;
    }
}

TEST(NoteEvent, LostNoteCounters) {
    // Each check looks at the final statistics of its own conversion, so counts from one case
    // cannot leak into the next.
    struct Case {
        const char* name;
        std::function<void(MidiTrackWriter&)> song;
        std::function<void(Settings&)> settings;
        std::function<void(const ConversionStats&)> check;
    };
    const Case cases[] = {
        {"notes above 95",
         [](MidiTrackWriter& t) { t.program(1, 0).noteOn(1, 96, 100).noteOn(1, 127, 1).noteOff(1, 96); },
         [](Settings& s) { s.FitRange = 0; },
         [](const ConversionStats& s) {
             // 95 is the highest MIDI note a cell can hold, as it is written as 96 and 97 is the
             // key off. Notes 96 and 127 are both past it, and the note-off for 96 has nothing to
             // end.
             EXPECT_EQ(s.lostRange, 2);
             EXPECT_EQ(s.notes, 0);
         }},
        {"zero volume ignored", [](MidiTrackWriter& t) { t.program(1, 0).controller(1, 7, 0).noteOn(1, 60, 100); },
         [](Settings& s) { s.IgnoreZeroVol = 1; },
         [](const ConversionStats& s) {
             // A note dropped for its volume is counted here and not among the notes placed.
             EXPECT_EQ(s.lostZeroVolume, 1);
             EXPECT_EQ(s.notes, 0);
         }},
        {"no program change: program 0 plays", [](MidiTrackWriter& t) { t.noteOn(3, 60, 100); }, noChange,
         [](const ConversionStats& s) {
             EXPECT_EQ(s.notes, 1);
             EXPECT_EQ(s.lostNoInstrument, 0);
             EXPECT_EQ(s.undefinedPrograms, 0);
             // Program 0 is stored as 1, which shows that the implied program got an instrument
             // number like one chosen by a program change.
             EXPECT_EQ(s.instrumentCode[1], 1);
         }},
        {"no program change and program 0 without a file",
         [](MidiTrackWriter& t) { t.noteOn(3, 60, 100).noteOn(3, 62, 100).noteOn(5, 60, 100); },
         [](Settings& s) { s.ProgramInst[0][0] = '\0'; },
         [](const ConversionStats& s) {
             // Three notes on two MIDI channels are lost. The per-program counter counts the
             // notes, 3, while undefinedPrograms counts the implied changes, one for channel 3 and
             // one for channel 5.
             EXPECT_EQ(s.notes, 0);
             EXPECT_EQ(s.lostNoInstrument, 3);
             EXPECT_EQ(s.lostPerProgram[0], 3);
             EXPECT_EQ(s.undefinedPrograms, 2) << "one implied program change per channel";
             EXPECT_EQ(s.instrumentCode[1], 0);
         }},
        {"program without a file",
         [](MidiTrackWriter& t) { t.program(3, 17).noteOn(3, 60, 100).noteOn(3, 62, 100).program(3, 17); },
         [](Settings& s) { s.ProgramInst[17][0] = '\0'; },
         [](const ConversionStats& s) {
             EXPECT_EQ(s.lostNoInstrument, 2);
             EXPECT_EQ(s.lostPerProgram[17], 2);
             // This counts program changes and not notes: the song selects program 17 twice, the
             // second time after its last note.
             EXPECT_EQ(s.undefinedPrograms, 2);
             EXPECT_EQ(s.instrumentCode[1], 0);
         }},
        {"drum note without a kit", [](MidiTrackWriter& t) { t.noteOn(10, 36, 100).noteOn(10, 38, 100); }, noChange,
         [](const ConversionStats& s) {
             EXPECT_EQ(s.lostDrums, 2);
             // Besides the total, lost drum notes are counted by key, which tells a user the notes
             // that lack a sample.
             EXPECT_EQ(s.undefinedDrumNotes[36], 1);
             EXPECT_EQ(s.undefinedDrumNotes[38], 1);
         }},
        {"no channel", [](MidiTrackWriter& t) { t.program(1, 0).noteOn(1, 60, 100).noteOn(1, 61, 100); },
         [](Settings& s) { s.ChanMask[0] = 1; }, [](const ConversionStats& s) { EXPECT_EQ(s.lostNoChannel, 1); }},
    };
    for (const Case& tc : cases) {
        MidiWriter w(kConvDivision);
        // The track starts without program changes, since several cases are about what happens
        // when there are none.
        tc.song(w.track());
        Settings s = noPan();
        tc.settings(s);
        auto c = convert(w, s);
        ASSERT_EQ(c->result, 1) << tc.name;
        // The check functions do not know which case they belong to, so the trace adds its name to
        // their failures.
        SCOPED_TRACE(tc.name);
        tc.check(c->conv->stats());
    }
}

// A note struck again at its pitch on its MIDI channel in the row where it
// started merges into the one cell (the later strike's volume); the figures
// say so, and add up to the notes read.
TEST(NoteEvent, TheSamePitchTwiceInOneRowMergesIntoOneNote) {
    // merged is the number of strikes that vanish into an earlier note. In the second case three
    // strikes of key 60 and one of key 64 leave two notes and two merged strikes, four in all.
    struct Case {
        const char* name;
        std::function<void(MidiTrackWriter&)> song; // programs 0 on channels 1 and 2
        int notes, merged;
        std::vector<Placed> expected;
    };
    const Case cases[] = {
        {"twice in one row",
         [](MidiTrackWriter& t) { t.noteOn(1, 60, 100).noteOn(1, 60, 40); },
         1,
         1,
         {{0, 0, 61}, {0, 1, 0}}},
        {"three times, and another pitch between",
         [](MidiTrackWriter& t) { t.noteOn(1, 60, 100).noteOn(1, 64, 100).noteOn(1, 60, 90).noteOn(1, 60, 80); },
         2,
         2,
         {{0, 0, 61}, {0, 1, 65}, {0, 2, 0}}},
        {"the same pitch on another MIDI channel",
         [](MidiTrackWriter& t) { t.noteOn(1, 60, 100).noteOn(2, 60, 100); },
         2,
         0,
         {{0, 0, 61}, {0, 1, 61}}},
        {"struck again in a later row restarts",
         [](MidiTrackWriter& t) { t.noteOn(1, 60, 100).at(rowTick(1)).noteOn(1, 60, 100); },
         2,
         0,
         {{0, 0, 61}, {1, 0, 61}}},
        {"released in between: a second note on another XM channel",
         [](MidiTrackWriter& t) { t.noteOn(1, 60, 100).noteOff(1, 60).noteOn(1, 60, 100); },
         2,
         0,
         {{0, 0, 61}, {0, 1, 61}}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        MidiWriter w(kConvDivision);
        // Both MIDI channels use program 0, so the case with key 60 on two channels differs by
        // MIDI channel alone and shows that the instrument plays no part in merging.
        tc.song(w.track().program(1, 0).program(2, 0));
        auto c = convert(w, noPan());
        ASSERT_EQ(c->result, 1);
        const ConversionStats& stats = c->conv->stats();
        EXPECT_EQ(stats.notes, tc.notes);
        EXPECT_EQ(stats.mergedNotes, tc.merged);
        // Notes read must equal notes placed, lost and merged together, so a note dropped without
        // being counted fails here. lostTotal() wraps at 16 bits, hence the full figures.
        EXPECT_EQ(stats.notes.full() + stats.lostTotalFull() + stats.mergedNotes.full(), c->midi->info.notes.full());
        for (const Placed& p : tc.expected) EXPECT_EQ(c->at(p.row, p.channel).note, p.note) << "row " << p.row;
    }
}

TEST(NoteEvent, AMergedNoteKeepsTheLaterStrikesVolume) {
    MidiWriter w = pianoSong();
    // The later strike is the quieter one, so keeping the first or the louder volume would both
    // fail.
    w.track(0).noteOn(1, 60, 127).noteOn(1, 60, 63);
    auto c = convert(w, noPan());
    ASSERT_EQ(c->result, 1);
    // The expected volume comes from a conversion that holds just the second strike, so the test
    // does not depend on the volume formula.
    MidiWriter once = pianoSong();
    once.track(0).noteOn(1, 60, 63);
    auto single = convert(once, noPan());
    ASSERT_EQ(single->result, 1);
    EXPECT_EQ(c->raw(0, 0).volume, single->raw(0, 0).volume);
}

TEST(ChangeProgram, ProgramsWithTheSameFileShareAnInstrument) {
    MidiWriter w(kConvDivision);
    w.track().program(1, 3).noteOn(1, 60, 100).program(2, 7).noteOn(2, 60, 100).program(3, 9).noteOn(3, 60, 100);
    Settings s = noPan();
    // Sharing goes by the file name: giving program 7 the name of program 3 is enough to make the
    // two one instrument.
    setText(s.ProgramInst[7], s.ProgramInst[3]);
    auto c = convert(w, s);
    ASSERT_EQ(c->result, 1);
    const ConversionStats& st = c->conv->stats();
    EXPECT_EQ(st.instruments, 2);
    // The code is the program plus one. Program 3 first stores 4 for instrument 1, and program 7
    // then replaces it with 8.
    EXPECT_EQ(st.instrumentCode[1], 8) << "the shared instrument carries the newer program";
    EXPECT_EQ(st.instrumentCode[2], 10);
    EXPECT_EQ(c->at(0, 0).instrument, 1);
    EXPECT_EQ(c->at(0, 1).instrument, 1);
    EXPECT_EQ(c->at(0, 2).instrument, 2);
}

// General MIDI starts every channel on program 0: a channel's notes before
// its first program change play program 0, as if the change had come just
// before the first of them. The drum channel plays its kits only.
TEST(ChangeProgram, ChannelsWithoutAProgramChangePlayProgramZero) {
    MidiWriter w(kConvDivision);
    w.track()
        .program(2, 5)
        .noteOn(2, 60, 100) // instrument 1: program 5
        .at(rowTick(1))
        .noteOn(3, 60, 100) // instrument 2: program 0
        .at(rowTick(2))
        .noteOn(10, 36, 100) // drum channel: no kit, no program
        .at(rowTick(3))
        .noteOff(3, 60)
        .program(3, 7) // a later change is an ordinary one
        .at(rowTick(4))
        .noteOn(3, 62, 100) // instrument 3: program 7
        .at(rowTick(5))
        .noteOn(4, 96, 100); // out of range: lost before it could choose program 0
    Settings s = noPan();
    // With range fitting off, note 96 is lost instead of being brought into range, which the last
    // event of the song relies on.
    s.FitRange = 0;
    auto c = convert(w, s);
    ASSERT_EQ(c->result, 1);
    const ConversionStats& st = c->conv->stats();
    // The song has five notes: three are placed, one is lost as a drum and one for its range.
    EXPECT_EQ(st.notes, 3);
    EXPECT_EQ(st.lostDrums, 1);
    EXPECT_EQ(st.lostRange, 1);
    EXPECT_EQ(st.lostNoInstrument, 0);
    EXPECT_EQ(st.instruments, 3);
    EXPECT_EQ(st.instrumentCode[1], 6);
    EXPECT_EQ(st.instrumentCode[2], 1);
    EXPECT_EQ(st.instrumentCode[3], 8);
    // The note is on XM channel 1 because the unreleased note of MIDI channel 2 still holds XM
    // channel 0.
    EXPECT_EQ(c->at(1, 1), (CellValue{61, 2, 0x10 + 43, 0, -1}));
    EXPECT_EQ(c->at(4, 1).instrument, 3);
    EXPECT_EQ(c->conv->midiChannel(4).instrument, 0) << "a lost note chooses no program";
    EXPECT_EQ(c->conv->midiChannel(10).instrument, 0);
}

TEST(ChangeProgram, WithoutADrumChannelChannelTenPlaysProgramZeroToo) {
    MidiWriter w(kConvDivision);
    w.track().noteOn(10, 36, 100);
    Settings s = noPan();
    // Zero means that no drum channel exists, so channel 10 is treated like the others.
    s.DrumChan = 0;
    auto c = convert(w, s);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->conv->stats().notes, 1);
    EXPECT_EQ(c->at(0, 0).note, 37);
    EXPECT_EQ(c->at(0, 0).instrument, 1);
    EXPECT_EQ(c->conv->stats().instrumentCode[1], 1);
}

TEST(ChangeProgram, IgnoredOnTheDrumChannel) {
    MidiWriter w(kConvDivision);
    w.track().program(10, 3).noteOn(10, 36, 100);
    auto c = convert(w, noPan());
    ASSERT_EQ(c->result, 1);
    // The program change is skipped, so no instrument number is spent on program 3, and the note
    // is looked up in the kits and lost because there are none.
    EXPECT_EQ(c->conv->stats().instrumentCode[1], 0);
    EXPECT_EQ(c->conv->stats().lostDrums, 1);
}

TEST(ChangeProgram, ProgramsPastTheLastInstrumentNumberLoseTheirNotes) {
    MidiWriter w(kConvDivision);
    MidiTrackWriter& t = w.track();
    // Each note is released before the next program starts, so XM channels do not run out and the
    // loss at the end can come only from the instrument numbers.
    for (int p = 0; p < 128; ++p) t.program(1, p).noteOn(1, 60, 100).wait(6).noteOff(1, 60);
    auto c = convert(w, noPan());
    ASSERT_EQ(c->result, 1);
    const ConversionStats& st = c->conv->stats();
    EXPECT_EQ(st.instruments, 127);
    EXPECT_EQ(c->conv->header().instruments.get(), 127);
    // Programs 0 to 126 take instruments 1 to 127 in order, so the last number holds program 126,
    // stored as 127. Program 127 finds no number left.
    EXPECT_EQ(st.instrumentCode[127], 127);
    EXPECT_EQ(st.notes, 127);
    EXPECT_EQ(st.lostNoInstrument, 1);
    // The per-program counter is kept for programs without a file. Program 127 has one, so its
    // note appears only in the lostNoInstrument total.
    EXPECT_EQ(st.lostPerProgram[127], 0) << "the program has a file";
    EXPECT_EQ(st.undefinedPrograms, 0);
}

TEST(NoteStartBend, Cases) {
    // position is the whole bend, semitones the part moved into the cell note and start the
    // portamento that remains. In the second case r = 6128 gives a position of 6128 / 256 = 23;
    // taking off one semitone of 4096 leaves 2032 / 256 = 7. With the fractions dropped, 23 is 16
    // for the semitone plus 7.
    struct Case {
        int32_t wheel;
        uint8_t range;
        uint16_t speed;
        uint8_t cellNote;
        bool transpose;
        int32_t position, semitones, start;
    };
    const Case cases[] = {
        {4096, 2, 2, 61, true, 16, 1, 0},   // r = 4224: one semitone higher, no portamento
        {6000, 2, 2, 61, true, 23, 1, 7},   // r = 6128 - 4096 = 2032
        {4096, 2, 2, 61, false, 16, 0, 16}, // drum channel: all portamento
        {4096, 2, 2, 95, true, 16, 0, 16},  // 96 is past the top note
        {-4096, 2, 2, 61, true, -16, -1, 0},
        {8191, 12, 2, 40, true, 195, 12, 0},
        {8191, 0, 2, 61, true, 0, 0, 0},    // no range, no bend
    };
    for (const Case& c : cases) {
        // The function takes the speed before the range, the reverse of the fields in Case.
        NoteStartBend b = noteStartBend(c.wheel, c.speed, c.range, c.cellNote, c.transpose);
        EXPECT_EQ(b.position, c.position) << c.wheel << " range " << int(c.range);
        EXPECT_EQ(b.semitones, c.semitones) << c.wheel << " range " << int(c.range);
        EXPECT_EQ(b.start, c.start) << c.wheel << " range " << int(c.range);
    }
}

TEST(NoteStartBend, TransposesTheCellAndQueuesTheRest) {
    MidiWriter w = pianoSong();
    // The writer takes the raw 14-bit wheel value, whose centre is 8192, so this is a bend of
    // +6000, the second case of the table above.
    w.track(0).pitchWheel(1, 6000 + 8192).noteOn(1, 60, 100);
    auto c = convert(w, noPan());
    ASSERT_EQ(c->result, 1);
    // Key 60 is written as 61, and the whole semitone of the bend raises it to 62. The rest
    // follows as effect 1, portamento up, with parameter 7.
    EXPECT_EQ(c->at(0, 0), (CellValue{62, 1, 0x10 + 43, 1, 7}));
    // The channel remembers the note without the transposition. If it kept 62, a note-off for key
    // 60 would look for 61 and leave the note playing.
    EXPECT_EQ(c->conv->xmChannel(0).note, 61) << "note-offs still find the note";
    // The full bend is stored, including the semitone already in the cell, so later wheel moves
    // are measured from the pitch that really sounds.
    EXPECT_EQ(c->conv->xmChannel(0).bendPosition, 23);
}

TEST(NoteStartBend, OutOfRangeFailsWithTheTwoLineMessage) {
    MidiWriter w = pianoSong();
    // The range is set after the wheel, and the message still reports 24, so the wheel's position
    // is judged by the new range.
    w.track(0).pitchWheel(1, 16383).bendRange(1, 24).noteOn(1, 60, 100);
    Settings s = noPan();
    s.LimitBends = 0;
    auto c = convert(w, s);
    EXPECT_EQ(c->result, 0);
    // The stored name is the channel, a full stop and the second line. ConversionErrorText puts
    // the fixed words in front of it.
    EXPECT_EQ(c->errorName(), "1.\n(Pitch Wheel: 8191, Pitch Wheel Range: +/- 24 semi-tones)");
}

TEST(EndOfPass, WarnsAboutNotesLeftPlaying) {
    struct Case {
        int notes;
        const char* text;
    };
    const Case cases[] = {
        {0, nullptr},
        {1, "There is 1 note left playing at the end of the file.\nThis may mean that the file is corrupt."},
        {3, "There are 3 notes left playing at the end of the file.\nThis may mean that the file is corrupt."},
    };
    for (const Case& tc : cases) {
        MidiWriter w = pianoSong();
        // These notes get no note-off. Three at most keeps them within the four XM channels, so
        // none is lost before the end.
        for (int n = 0; n < tc.notes; ++n) w.track(0).noteOn(1, 50 + n, 100);
        // Row 70 lies in the second block of 64 rows, so the song ends at row 127, where a closing
        // key off would appear if one were written.
        w.track(0).at(rowTick(70)).controller(1, 7, 100);
        auto c = convert(w, noPan());
        ASSERT_EQ(c->result, 1);
        if (!tc.text) {
            EXPECT_TRUE(c->messages.empty());
            continue;
        }
        ASSERT_EQ(c->messages.size(), 1u);
        EXPECT_EQ(c->messages[0].first, tc.text);
        EXPECT_EQ(c->messages[0].second, "Conversion Note");
        EXPECT_EQ(c->at(127, 0).note, 0) << "no key off for them";
    }
}

// Drum kits, built as XI files in a temporary directory.
namespace {

// One sample of a test kit. bytes is the length in bytes as the file stores it, so a 16-bit sample
// needs twice the number for the same duration.
struct KitSample {
    uint32_t bytes;
    uint8_t type = 0;
    int8_t relativeNote = 0;
    int8_t finetune = 0;
};

void writeDrumKit(const std::string& path, const std::vector<std::pair<int, int>>& noteToSample,
                  const std::vector<KitSample>& samples) {
    // Zeroing the header matters beyond tidiness: keys missing from noteToSample stay mapped to
    // sample 0, which the converter treats as having no drum sound.
    XiFileHeader h{};
    std::memcpy(h.magic, kXiMagic, kXiMagicLength);
    h.endOfText = 0x1A;
    h.version = kXiVersion;
    for (auto [note, sample] : noteToSample) h.body.noteMap[note] = uint8_t(sample);
    h.sampleCount = uint16_t(samples.size());
    // The structs are copied out as raw bytes, so the file is right only as long as their memory
    // layout equals the XI layout.
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(&h), reinterpret_cast<const uint8_t*>(&h) + sizeof(h));
    // Sample headers follow in the order of the vector, so the numbers in noteToSample are indexes
    // into it. No sample data is written after them; loading a kit for conversion gets by with the
    // headers.
    for (const KitSample& k : samples) {
        SampleHeader sh{};
        sh.length = k.bytes;
        sh.type = k.type;
        sh.relativeNote = k.relativeNote;
        sh.finetune = k.finetune;
        const auto* p = reinterpret_cast<const uint8_t*>(&sh);
        bytes.insert(bytes.end(), p, p + sizeof(sh));
    }
    writeFile(path, bytes);
}

} // namespace

TEST(DrumSampleSeconds, Cases) {
    // 8363 is the playback rate of an untransposed sample, so 8363 bytes of 8-bit data last one
    // second, and 16-bit data needs 16726. Twelve semitones up double the rate and halve the time.
    // A finetune of -128 is one semitone down, about 1.06 seconds. Looping samples have no end of
    // their own and give 0.
    struct Case {
        KitSample sample;
        long double seconds;
    };
    const Case cases[] = {
        {{8363}, 1.0L},
        {{16726, Sample16Bit}, 1.0L},
        {{8363, SampleLoopForward}, 0},
        {{8363, SampleLoopPingPong | Sample16Bit}, 0},
        {{8363, 0, 12}, 0.5L},
        {{8363, 0, -12}, 2.0L},
        {{8363, 0, 0, -128}, 1.0L / std::pow(2.0L, -64.0L / 768.0L)},
        {{0}, 0},
    };
    for (const Case& c : cases) {
        SampleHeader sh{};
        sh.length = c.sample.bytes;
        sh.type = c.sample.type;
        sh.relativeNote = c.sample.relativeNote;
        sh.finetune = c.sample.finetune;
        EXPECT_NEAR(double(drumSampleSeconds(sh)), double(c.seconds), 1e-12) << c.sample.bytes;
    }
}

TEST(DrumKits, LoadFailuresNameThePath) {
    TempDir dir;
    const std::string missing = dir.file("missing.xi");
    const std::string notXi = dir.file("kick.wav");
    // The content is longer than an XI header, so this file fails on its identification and not on
    // its length.
    writeTextFile(notXi, std::string(400, 'R'));
    const std::string shortFile = dir.file("short.xi");
    // The opposite case: the identification text is right, but the file ends where the rest of the
    // header should follow.
    writeTextFile(shortFile, "Extended Instrument: ");
    struct Case {
        std::string path;
        int16_t code;
        std::string text;
    };
    const Case cases[] = {
        {missing, ConvErrOpenInstrument, "Can't open the instrument file - " + missing},
        {notXi, ConvErrNotXi, "The file - " + notXi + " - is not a XI file"},
        {shortFile, ConvErrNotXi, "The file - " + shortFile + " - is not a XI file"},
    };
    for (const Case& tc : cases) {
        Settings s = noPan();
        // The path goes into slot 2 while the slots before it are empty, so loading must not stop
        // at the first empty slot.
        setText(s.DrumInst[2], tc.path);
        auto c = convert(pianoSong(), s);
        EXPECT_EQ(c->result, 0) << tc.path;
        EXPECT_EQ(lastErrorCode(), tc.code) << tc.path;
        EXPECT_EQ(c->errorName(), tc.path);
        EXPECT_EQ(ConversionErrorText(), tc.text);
    }
}

TEST(DrumKits, KitsAreNotLoadedWithoutADrumChannel) {
    Settings s = noPan();
    s.DrumChan = 0;
    // The file does not exist, so a conversion that tried to open it would fail as in the test
    // above.
    setText(s.DrumInst[0], "/nonexistent/kit.xi");
    auto c = convert(pianoSong(), s);
    EXPECT_EQ(c->result, 1);
}

// Gives every test its own two kit files and its own settings, so a test may change the settings
// freely. HoldDrums starts switched on, and tests about something else turn it off.
class DrumKitConversion : public ::testing::Test {
protected:
    void SetUp() override {
        // Kit 0 plays sample 1 for note 36 and sample 2 (a loop) for note 38;
        // kit 1 plays sample 3 for note 40; note 42 maps to sample 0 in both.
        writeDrumKit(dir.file("kit0.xi"), {{36, 1}, {38, 2}, {42, 0}},
                     {{100}, {2091}, {2091, SampleLoopForward}});
        // Kit 1 also maps note 36, so that a test can tell whether kit 0 is preferred. Its sample
        // 3 has 16726 bytes of 16-bit data and lasts one second.
        writeDrumKit(dir.file("kit1.xi"), {{36, 1}, {40, 3}}, {{100}, {100}, {100}, {8363 * 2, Sample16Bit}});
        settings = noPan();
        settings.HoldDrums = 1;
        setText(settings.DrumInst[0], dir.file("kit0.xi"));
        setText(settings.DrumInst[1], dir.file("kit1.xi"));
    }
    TempDir dir;
    Settings settings;
};

TEST_F(DrumKitConversion, FirstKitWithTheNoteWins) {
    MidiWriter w(kConvDivision);
    w.track().at(rowTick(1)).noteOn(10, 40, 100).noteOn(10, 36, 100).noteOn(10, 42, 100).noteOn(10, 36, 100);
    settings.HoldDrums = 0;
    auto c = convert(w, settings);
    ASSERT_EQ(c->result, 1);
    const ConversionStats& st = c->conv->stats();
    // Kits are stored as 200 plus the kit number. Instrument numbers follow first use: note 40,
    // found in kit 1 alone, comes first, so kit 1 is instrument 1 and kit 0 instrument 2.
    EXPECT_EQ(st.instrumentCode[1], 201);
    EXPECT_EQ(st.instrumentCode[2], 200);
    EXPECT_EQ(c->at(1, 0), (CellValue{41, 1, 0x10 + 43, 0, -1}));
    EXPECT_EQ(c->at(1, 1), (CellValue{37, 2, 0x10 + 43, 0, -1}));
    EXPECT_EQ(st.drumSampleUse[1][3], 1);
    // Use is counted per strike: both strikes of note 36 in row 1 count.
    EXPECT_EQ(st.drumSampleUse[0][1], 2);
    // Kit 1 has a sample for note 36 as well, and it must stay unused because kit 0 is searched
    // first.
    EXPECT_EQ(st.drumSampleUse[1][1], 0);
    EXPECT_EQ(st.lostDrums, 1);
    EXPECT_EQ(st.undefinedDrumNotes[42], 1);
    EXPECT_NEAR(double(st.drumSampleSeconds[0][1]), 2091.0 / 8363.0, 1e-12);
    // Sample 2 loops, so it has no duration. Zero is what keeps a timer from being set for it.
    EXPECT_EQ(st.drumSampleSeconds[0][2], 0);
    EXPECT_NEAR(double(st.drumSampleSeconds[1][3]), 1.0, 1e-12);
}

TEST_F(DrumKitConversion, HeldDrumNoteIsCutByItsTimer) {
    // 2091 / 8363 s is a little over 8 rows of 1/32 s at speed 2, BPM 160:
    // the key off falls in the 9th row after the note; the note-off is ignored.
    MidiWriter w(kConvDivision);
    w.track().at(rowTick(4)).noteOn(10, 36, 100).at(rowTick(6)).noteOff(10, 36);
    auto c = convert(w, settings);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(4, 0).note, 37);
    // The loop covers row 6, where the MIDI note-off falls, and shows that it leaves no key off
    // behind.
    for (uint32_t r = 5; r < 12; ++r) EXPECT_EQ(c->at(r, 0).note, 0) << r;
    // The note sounds through rows 4 to 11, eight whole rows, and the small remainder of 2091 /
    // 8363 s is not enough to push the key off past row 12.
    EXPECT_EQ(c->at(12, 0).note, kKeyOffNote);
    // The timer is cleared once it has fired; left running, it could cut a later note on this XM
    // channel.
    EXPECT_EQ(c->conv->xmChannel(0).timer, 0);
    EXPECT_TRUE(c->messages.empty());
}

TEST_F(DrumKitConversion, LoopingDrumSampleIgnoresHoldDrums) {
    MidiWriter w(kConvDivision);
    w.track().at(rowTick(4)).noteOn(10, 38, 100).at(rowTick(6)).noteOff(10, 38);
    auto c = convert(w, settings);
    ASSERT_EQ(c->result, 1);
    // A looping sample would sound for ever without its note-off, so here the note-off in row 6 is
    // obeyed although HoldDrums is on.
    EXPECT_EQ(c->at(6, 0).note, kKeyOffNote);
}

TEST_F(DrumKitConversion, TimedNoteStillSoundingGetsAKeyOffInTheLastRow) {
    MidiWriter w(kConvDivision);
    w.track().at(rowTick(60)).noteOn(10, 36, 100);
    auto c = convert(w, settings);
    ASSERT_EQ(c->result, 1);
    // The timer would run out in row 68, past the song's 64 rows, so the key off is placed in the
    // last row instead.
    EXPECT_EQ(c->at(63, 0).note, kKeyOffNote);
    EXPECT_TRUE(c->messages.empty()) << "a timed note is not left playing";
}

TEST_F(DrumKitConversion, ReleaseOfThePedalEndsTheTimerToo) {
    // Controller 123 under the pedal marks the timed note; the pedal's
    // release ends it, and its timer must not cut the next note on the channel.
    MidiWriter w(kConvDivision);
    w.track().noteOn(10, 36, 100).at(rowTick(1)).controller(10, 64, 127).controller(10, 123, 0)
        .at(rowTick(2)).controller(10, 64, 0)
        .at(rowTick(4)).noteOn(10, 38, 100);
    // Makes the converter honour the pedal, without which controller 123 would have nothing to
    // postpone.
    settings.Hold = 1;
    auto c = convert(w, settings);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(2, 0).note, kKeyOffNote);
    EXPECT_EQ(c->at(4, 0).note, 39);
    // The first note's timer would run out in row 8. Note 38 loops and has no timer of its own, so
    // a key off in these rows could only come from the old one.
    for (uint32_t r = 5; r < 64; ++r) EXPECT_EQ(c->at(r, 0).note, 0) << r;
}

// A program's key table: key k of program 5 is written as note 95 - k / 2
// (key 61 as itself); program 6 has none.
Settings keyTableSettings(int fitRange) {
    Settings s = noPan();
    s.FitRange = int16_t(fitRange);
    // The division drops the remainder, so keys 60 and 61 would both give 65. The entries run from
    // 95 for key 0 down to 32 for key 127, all within the notes a cell can hold.
    for (int k = 0; k < 128; ++k) s.ProgramKeyNotes[5][k] = int8_t(95 - k / 2);
    // -1 marks a key without an entry of its own, which is then played as it is.
    s.ProgramKeyNotes[5][61] = -1;
    s.ProgramHasKeyNotes[5] = 1;
    return s;
}

// The XM channel whose cell at row holds note, or -1.
int channelWithNote(const Conversion& c, uint32_t row, int note) {
    // Searches from the lowest XM channel and stops at the first match, so a note present twice in
    // a row gives the lower channel.
    for (int e = 0; e < c->channelCount(); ++e)
        if (c.at(row, e).note == note) return e;
    return -1;
}

TEST(KeyNotes, AProgramsKeysAreWrittenAsItsTableSaysAndTheirNoteOffsFindThem) {
    struct Case {
        int key;
        int program;
        int note; // the cell's
    };
    const Case cases[] = {
        {60, 5, 66},  // 95 - 30 + 1
        {61, 5, 62},  // -1: the key itself
        {120, 5, 36}, // past B-7, written within the range
        {60, 6, 61},  // no table
    };
    // The table's notes are already in range, so both settings must give the same cells. With
    // fitting off, key 120 would be lost if its range were checked before the table was applied.
    for (int fitRange : {0, 1}) {
        SCOPED_TRACE(fitRange ? "FitRange" : "no FitRange");
        MidiWriter w(kConvDivision);
        MidiTrackWriter& t = w.track();
        t.program(1, 5).program(2, 6);
        // The four notes start in rows 0 to 3 and overlap until row 8, so each has its own XM
        // channel and a misdirected note-off would show.
        for (size_t i = 0; i < std::size(cases); ++i)
            t.at(rowTick(uint32_t(i))).noteOn(cases[i].program == 5 ? 1 : 2, cases[i].key, 100);
        // A note-off carries the key, not the note written: the release of key 60 on program 5 has
        // to find the channel that plays 66.
        for (size_t i = 0; i < std::size(cases); ++i)
            t.at(rowTick(uint32_t(8 + i))).noteOff(cases[i].program == 5 ? 1 : 2, cases[i].key);
        auto c = convert(w, keyTableSettings(fitRange));
        ASSERT_EQ(c->result, 1);
        EXPECT_EQ(c->conv->stats().lostRange, 0);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].key);
            // The channel is looked up by its note instead of being assumed, then checked for the
            // key off eight rows after the start.
            const int e = channelWithNote(*c, uint32_t(i), cases[i].note);
            ASSERT_GE(e, 0);
            EXPECT_EQ(c->at(uint32_t(8 + i), e).note, kKeyOffNote);
        }
    }
}

TEST(KeyNotes, ANoteOffAfterAProgramChangeStillEndsTheNoteItsKeyStarted) {
    MidiWriter w(kConvDivision);
    // The release comes when program 6, which has no table, is selected. Translating key 60 by the
    // current program would give 61 and miss the sounding 66, so the match must rest on what was
    // done when the note began.
    w.track().program(1, 5).noteOn(1, 60, 100).at(rowTick(2)).program(1, 6).at(rowTick(4)).noteOff(1, 60);
    auto c = convert(w, keyTableSettings(1));
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->at(0, 0).note, 66);
    EXPECT_EQ(c->at(4, 0).note, kKeyOffNote);
}

TEST(KeyNotes, TheWholeSemitonesOfABendAreAddedToTheTablesNote) {
    MidiWriter w(kConvDivision);
    w.track().program(1, 5).pitchWheel(1, 6000 + 8192).noteOn(1, 60, 100);
    auto c = convert(w, keyTableSettings(1));
    ASSERT_EQ(c->result, 1);
    // The table turns key 60 into 65, written as 66, and the bend's whole semitone makes it 67.
    // The remaining 7 is the same as without a table.
    EXPECT_EQ(c->at(0, 0), (CellValue{67, 1, 0x10 + 43, 1, 7}));
}

TEST_F(DrumKitConversion, TheDrumChannelIgnoresKeyTables) {
    // Every key of program 0 is sent to note 5, so a drum note put through the table would be
    // written as 6 instead of 37.
    for (int k = 0; k < 128; ++k) settings.ProgramKeyNotes[0][k] = 5;
    settings.ProgramHasKeyNotes[0] = 1;
    settings.HoldDrums = 0;
    MidiWriter w(kConvDivision);
    // Both channels strike key 36 in the same row and neither has a program change. Channel 10
    // goes to the kits, and channel 1 falls back on program 0 and so uses the table.
    w.track().noteOn(10, 36, 100).noteOn(1, 36, 100);
    auto c = convert(w, settings);
    ASSERT_EQ(c->result, 1);
    EXPECT_GE(channelWithNote(*c, 0, 37), 0) << "the drum note";
    EXPECT_GE(channelWithNote(*c, 0, 6), 0) << "program 0's note through its table";
}
