// The track-name list of the MIDI File page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/midi/MidiFile.h"
#include "fixtures/MidiWriter.h"
#include "fixtures/TempDir.h"

using namespace korven;
using namespace korven::test;

namespace {

// `endCode` is MidiError as it stood when the listing stopped, which tells a complete list from
// one cut short.
struct Listing {
    std::vector<std::string> names;
    int16_t endCode = 0;
};

// If the open fails, the result has no names and carries the code of the open. Otherwise names are
// drawn until NextTrackName() returns 0, and the code is read straight after that call, before
// another one can change it.
Listing listTracks(const std::string& path) {
    Listing out;
    if (!OpenTrackList(path)) {
        out.endCode = MidiError;
        return out;
    }
    char buffer[30];
    while (NextTrackName(buffer)) out.names.emplace_back(buffer);
    out.endCode = MidiError;
    return out;
}

} // namespace

// The first name in a track wins, a track without one still yields an empty entry so that
// positions match track numbers, and a name of 40 characters is cut to the 29 that fit the buffer.
// Running status, sysex and text ahead of a name must be stepped over by their exact length.
TEST(MidiTrackList, NamesEveryTrack) {
    TempDir dir;
    MidiWriter midi(96);
    midi.track().name("Conductor").tempo(500000);
    midi.track().runningStatus().noteOn(1, 60, 1).noteOn(1, 62, 1).sysex({1, 2}).name("Piano").name("Not this");
    midi.track().noteOn(2, 60, 1);
    midi.track().text("a text, not a name").name(std::string(40, 'L'));
    midi.save(dir.file("a.mid"));
    Listing l = listTracks(dir.file("a.mid"));
    const std::vector<std::string> expected = {"Conductor", "Piano", "", std::string(29, 'L')};
    EXPECT_EQ(l.names, expected);
    EXPECT_EQ(l.endCode, MidiErrAllTracksRead);
}

// Apart from the two-byte file, each case starts with an intact track, so one name must come out
// before the error.
TEST(MidiTrackList, TellsADamagedFileFromACompleteList) {
    TempDir dir;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t names;
        int16_t code;
    };
    MidiWriter cutInTrack(96);
    cutInTrack.track().name("One");
    // The name "Two" is complete in the file but is not handed out: a track is read to its end
    // before its name counts.
    cutInTrack.track().name("Two").noteOn(1, 60, 1).unterminated();
    MidiWriter foreignChunk(96);
    foreignChunk.track().name("One");
    foreignChunk.track().chunkType("MThd");
    MidiWriter missingTrack(96);
    missingTrack.track().name("One");
    missingTrack.trackCount(2);
    MidiWriter noTracksCounted(96);
    noTracksCounted.track().name("One");
    noTracksCounted.trackCount(0);
    const Case cases[] = {
        {"cut inside a track", cutInTrack.bytes(), 1, MidiErrEndOfFile},
        {"foreign chunk", foreignChunk.bytes(), 1, MidiErrTrackExpected},
        {"announced track missing", missingTrack.bytes(), 1, MidiErrEndOfFile},
        // With a count of 0 the list runs on to the end of the file.
        {"track count 0", noTracksCounted.bytes(), 1, MidiErrEndOfFile},
        {"header only", {'M', 'T'}, 0, MidiErrEndOfFile},
    };
    for (const Case& c : cases) {
        writeFile(dir.file("t.mid"), c.bytes);
        Listing l = listTracks(dir.file("t.mid"));
        EXPECT_EQ(l.names.size(), c.names) << c.what;
        EXPECT_EQ(l.endCode, c.code) << c.what;
    }
}

TEST(MidiTrackList, MissingFileAndCallsAfterTheEnd) {
    TempDir dir;
    EXPECT_EQ(OpenTrackList(dir.file("none.mid")), 0);
    EXPECT_EQ(MidiError, MidiErrOpen);

    MidiWriter midi(96);
    midi.track().name("Only");
    midi.save(dir.file("one.mid"));
    ASSERT_EQ(OpenTrackList(dir.file("one.mid")), 1);
    char buffer[30];
    ASSERT_EQ(NextTrackName(buffer), 1);
    EXPECT_STREQ(buffer, "Only");
    // This call finds the end and closes the list.
    EXPECT_EQ(NextTrackName(buffer), 0);
    EXPECT_EQ(MidiError, MidiErrAllTracksRead);
    // The list is closed now; asking again is answered without a stream.
    EXPECT_EQ(NextTrackName(buffer), 0);
    // The buffer is emptied on failure, so "Only" from the earlier call does not linger in it.
    EXPECT_STREQ(buffer, "");
}

// The calls take no handle, so there is one current list. The first file is left with "A2" unread,
// and opening the second must drop it instead of continuing with it.
TEST(MidiTrackList, ReopeningStartsANewList) {
    TempDir dir;
    MidiWriter a(96), b(96);
    a.track().name("A1");
    a.track().name("A2");
    b.track().name("B1");
    a.save(dir.file("a.mid"));
    b.save(dir.file("b.mid"));
    char buffer[30];
    ASSERT_EQ(OpenTrackList(dir.file("a.mid")), 1);
    ASSERT_EQ(NextTrackName(buffer), 1);
    EXPECT_STREQ(buffer, "A1");
    Listing l = listTracks(dir.file("b.mid"));
    EXPECT_EQ(l.names, std::vector<std::string>{"B1"});
}

// Both lengths exceed 127 and therefore take two bytes in MIDI's variable-length form. The names
// behind the long data are found only if the skip ends on the exact byte.
TEST(MidiTrackList, LongSysexIsSkippedBeyondTheReadBuffer) {
    TempDir dir;
    MidiWriter midi(96);
    midi.track().sysex(std::vector<uint8_t>(10000, 0x7F)).name("After sysex");
    midi.track().meta(0x7F, std::vector<uint8_t>(5000, 0x03)).name("After meta");
    midi.save(dir.file("s.mid"));
    Listing l = listTracks(dir.file("s.mid"));
    EXPECT_EQ(l.names, (std::vector<std::string>{"After sysex", "After meta"}));
    EXPECT_EQ(l.endCode, MidiErrAllTracksRead);
}
