// Header checks, damaged files, the module name, and loading from disk.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "MidiFileTestSupport.h"
#include "fixtures/TempDir.h"
#include "platform/Progress.h"

using namespace korven;
using namespace korven::test;

namespace {

// Works on its own copy. dropAtEnd must not exceed the size, because the unsigned subtraction
// would wrap to a huge length.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t dropAtEnd) {
    bytes.resize(bytes.size() - dropAtEnd);
    return bytes;
}

// strnlen stops at the end of the array, so a name that fills it without a terminator is not read
// past its end.
std::string moduleName(const MIDIfile& f) { return std::string(f.name, strnlen(f.name, sizeof(f.name))); }

} // namespace

TEST(MidiHeader, ZeroTracksGiveOneEmptyBlock) {
    MidiWriter midi(96, 0);
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1);
    // A successful load leaves this code in MidiError, not 0, so success has to be judged by the
    // result.
    EXPECT_EQ(MidiError, MidiErrAllTracksRead);
    EXPECT_EQ(loaded->file->blockCount, 1);
    EXPECT_EQ(loaded->file->info.bars, 1);
    EXPECT_EQ(loaded->file->info.channels, 0);
    EXPECT_EQ(loaded->file->info.format, 0);
    EXPECT_TRUE(loaded->events().empty());
}

// The count in the header is overridden to 1. The second track and the junk after it are never
// looked at, so they cause no error.
TEST(MidiHeader, ReadsOnlyTheTracksTheHeaderAnnounces) {
    MidiWriter midi(96);
    midi.track().noteOn(1, 60, 1);
    midi.track().noteOn(2, 60, 1);
    midi.trackCount(1).trailer({'j', 'u', 'n', 'k'});
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1);
    ASSERT_EQ(loaded->events().size(), 1u);
    EXPECT_EQ(loaded->events()[0].channel, 1);
}

// A case without a text checks the code alone. The failures share the MidiError global, so it is
// compared right after each load, before the next one can change it.
TEST(MidiHeader, Failures) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int16_t code;
        const char* text;
    };
    // This file has 34 bytes: 14 for the header, 8 for the chunk header and three events of 4
    // bytes. The cuts below rely on that. Keeping 14 bytes leaves no track, and keeping 18 stops
    // after "MTrk". Dropping 6 ends behind the status of the note off, and dropping 5 ends behind
    // its first data byte.
    MidiWriter good(96);
    good.track().noteOn(1, 60, 1).wait(10).noteOff(1, 60);
    MidiWriter format2(96, 2);
    format2.track();
    // It needs no track, as the format is rejected before any track is read. The value must be
    // printed unsigned, or 0xFFFF would show as -1.
    MidiWriter format7(96, 0xFFFF);
    MidiWriter otherChunk(96);
    otherChunk.track().chunkType("XFIH");
    MidiWriter tooManyTracks(96);
    tooManyTracks.track().noteOn(1, 60, 1);
    tooManyTracks.trackCount(65535);
    MidiWriter unterminated(96);
    // Without unterminated() the writer would add an end event. In the cases below, its bytes
    // could also be taken for the missing data.
    unterminated.track().noteOn(1, 60, 1).unterminated();
    MidiWriter brokenDelta(96);
    brokenDelta.track().raw({0x81}).unterminated();
    MidiWriter brokenSysexLength(96);
    brokenSysexLength.track().raw({0x00, 0xF0, 0xFF}).unterminated();
    MidiWriter sysexPastTheEnd(96);
    // The length announces 127 bytes but only two follow.
    sysexPastTheEnd.track().raw({0x00, 0xF0, 0x7F, 1, 2}).unterminated();
    MidiWriter metaWithoutType(96);
    metaWithoutType.track().raw({0x00, 0xFF}).unterminated();
    MidiWriter cutName(96);
    cutName.track().raw({0x00, 0xFF, 0x03, 0x05, 'a', 'b'}).unterminated();
    MidiWriter cutTempo(96);
    cutTempo.track().raw({0x00, 0xFF, 0x51, 0x03, 0x07}).unterminated();

    const Case cases[] = {
        {"empty file", {}, MidiErrNotMidi, "The file is not a MIDI file"},
        {"RIFF file", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 0, 0}, MidiErrNotMidi, nullptr},
        {"cut header", cut(good.header(), 3), MidiErrEndOfFile, "Unexpected end of file"},
        {"format 2", format2.bytes(), MidiErrFormat, "KORVEN does not recognize format 2 MIDI files"},
        {"format 65535", format7.bytes(), MidiErrFormat, "KORVEN does not recognize format 65535 MIDI files"},
        {"other chunk", otherChunk.bytes(), MidiErrTrackExpected, "A track was expected"},
        {"track missing", cut(good.bytes(), good.bytes().size() - 14), MidiErrEndOfFile, nullptr},
        {"cut chunk header", cut(good.bytes(), good.bytes().size() - 18), MidiErrEndOfFile, nullptr},
        {"more tracks announced than present", tooManyTracks.bytes(), MidiErrEndOfFile, nullptr},
        {"no end of track", unterminated.bytes(), MidiErrEndOfFile, nullptr},
        {"cut inside an event", cut(good.bytes(), 6), MidiErrEndOfFile, nullptr},
        {"cut before data 2", cut(good.bytes(), 5), MidiErrEndOfFile, nullptr},
        {"delta cut after a continuation byte", brokenDelta.bytes(), MidiErrEndOfFile, nullptr},
        {"sysex length cut", brokenSysexLength.bytes(), MidiErrEndOfFile, nullptr},
        {"sysex past the end", sysexPastTheEnd.bytes(), MidiErrEndOfFile, nullptr},
        {"meta without type", metaWithoutType.bytes(), MidiErrEndOfFile, nullptr},
        {"track name cut", cutName.bytes(), MidiErrEndOfFile, nullptr},
        {"tempo cut", cutTempo.bytes(), MidiErrEndOfFile, nullptr},
    };
    for (const Case& c : cases) {
        auto loaded = loadBytes(c.bytes);
        EXPECT_EQ(loaded->result, 0) << c.what;
        EXPECT_EQ(MidiError, c.code) << c.what;
        if (c.text) {
            EXPECT_STREQ(MidiErrorText(), c.text) << c.what;
        }
    }
}

// A failed load does not empty the object: the whole first track and the note read before the
// error are still there. Callers must check the result and not whether there are events.
TEST(MidiHeader, FailedLoadKeepsWhatWasRead) {
    MidiWriter midi(96);
    midi.track().noteOn(1, 60, 1);
    midi.track().noteOn(2, 60, 1).unterminated();
    auto loaded = load(midi);
    EXPECT_EQ(loaded->result, 0);
    EXPECT_EQ(MidiError, MidiErrEndOfFile);
    EXPECT_EQ(loaded->events().size(), 2u);
}

TEST(MidiHeader, ManyAnnouncedTracksInATinyFileEndAtOnce) {
    MidiWriter midi(96);
    midi.trackCount(65535);
    for (int i = 0; i < 3; ++i) midi.track().noteOn(1, 60, 1);
    auto started = std::chrono::steady_clock::now();
    auto loaded = load(midi);
    EXPECT_EQ(loaded->result, 0);
    EXPECT_EQ(MidiError, MidiErrEndOfFile);
    // The limit is generous on purpose. It only has to catch a reader that goes on through all
    // 65535 announced tracks after the data has run out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(MidiModuleName, ComesFromTheFirstNameOfTheFirstTrack) {
    struct Case {
        const char* what;
        std::vector<std::string> firstTrackNames;
        std::string secondTrackName;
        std::string expected;
    };
    // Names are cut to 20 characters. The first name that is not empty wins, and an empty one does
    // not block a later one.
    const Case cases[] = {
        {"short name", {"Song"}, "Other", "Song"},
        {"25 characters keep 20", {"ABCDEFGHIJKLMNOPQRSTUVWXY"}, "", "ABCDEFGHIJKLMNOPQRST"},
        {"exactly 20", {"12345678901234567890"}, "", "12345678901234567890"},
        {"first of two names", {"One", "Two"}, "", "One"},
        {"empty name leaves room for the next", {"", "Later"}, "", "Later"},
        {"not from another track", {}, "Second", ""},
    };
    for (const Case& c : cases) {
        MidiWriter midi(96);
        MidiTrackWriter& first = midi.track();
        // The note after each name shows that a name is still accepted once the track has events,
        // as "Later" is.
        for (const std::string& n : c.firstTrackNames) first.name(n).noteOn(1, 60, 1);
        if (!c.secondTrackName.empty()) midi.track().name(c.secondTrackName);
        auto loaded = load(midi);
        ASSERT_EQ(loaded->result, 1) << c.what;
        EXPECT_EQ(moduleName(*loaded->file), c.expected) << c.what;
    }
}

// Only 20 of the 200 characters are kept, but the other 180 must be read past as well, or each 'n'
// would be taken for a delta time or a data byte.
TEST(MidiModuleName, TheRestOfALongNameIsSkipped) {
    MidiWriter midi(96);
    midi.track().name(std::string(200, 'n')).noteOn(1, 60, 1);
    auto loaded = load(midi);
    ASSERT_EQ(loaded->result, 1);
    EXPECT_EQ(loaded->events().size(), 1u);
}

namespace {

// Records what the loader reports. The title and total are copied on opening, so tests can check
// them after the load has ended.
struct CountingSink : ProgressSink {
    std::string title;
    int opened = 0, closed = 0;
    int16_t total = 0;
    void open(const ProgInt& p) override { ++opened; title = p.title(); total = p.total(); }
    void invalidate(const ProgInt&, int16_t) override {}
    void close(const ProgInt&) override { ++closed; }
};

} // namespace

TEST(MidiProgress, PumpsEveryTwentyEventsUnderItsTitle) {
    CountingSink sink;
    ProgressSink* previousSink = setProgressSink(&sink);
    int pumped = 0;
    auto previousPump = setMessagePump([&] { ++pumped; return 0; });
    MidiWriter midi(96);
    MidiTrackWriter& t = midi.track();
    // Together the tracks hold 42 events. Three pumps are expected, one more than the two full
    // groups of twenty.
    for (int i = 0; i < 39; ++i) t.noteOn(1, 60, 1); // 40 events with the end of track
    midi.track().noteOn(1, 60, 1);                     // 2 events
    auto loaded = load(midi);
    // The hooks refer to locals of this test, so they are put back before the first ASSERT, which
    // would leave the function early on failure.
    setMessagePump(previousPump);
    setProgressSink(previousSink);
    ASSERT_EQ(loaded->result, 1);
    EXPECT_EQ(pumped, 3);
    EXPECT_EQ(sink.title, "Loading MIDI File");
    EXPECT_EQ(sink.opened, 1);
    EXPECT_EQ(sink.closed, 1);
}

TEST(MidiProgress, TotalIsTheSizeOver16In16Bits) {
    // About 1 KB, 600 KB (the total turns negative) and 1.1 MB (it wraps past 0).
    for (size_t sysexBytes : {size_t(1000), size_t(600000), size_t(1100000)}) {
        CountingSink sink;
        ProgressSink* previousSink = setProgressSink(&sink);
        MidiWriter midi(96);
        midi.track().sysex(std::vector<uint8_t>(sysexBytes, 0x11)).noteOn(1, 60, 1);
        std::vector<uint8_t> bytes = midi.bytes();
        auto loaded = loadBytes(bytes);
        setProgressSink(previousSink);
        ASSERT_EQ(loaded->result, 1) << sysexBytes;
        // For 600000 bytes the shifted size is about 37500, which reads as roughly -28000 in 16
        // signed bits. For 1100000 it is about 68750 and wraps to roughly 3200. The load must
        // succeed all the same.
        EXPECT_EQ(sink.total, int16_t(uint16_t(bytes.size() >> 4))) << sysexBytes;
    }
}

// The track has no events at all, so reading fails at its first delta. The progress display must
// still be closed exactly once and not be left open for the next load.
TEST(MidiProgress, ClosesOnFailureToo) {
    CountingSink sink;
    ProgressSink* previousSink = setProgressSink(&sink);
    MidiWriter midi(96);
    midi.track().unterminated();
    auto loaded = load(midi);
    setProgressSink(previousSink);
    EXPECT_EQ(loaded->result, 0);
    EXPECT_EQ(sink.opened, 1);
    EXPECT_EQ(sink.closed, 1);
    EXPECT_FALSE(progressOpen());
}

TEST(MidiLoad, ReadsTheFileNamedInSettings) {
    TempDir dir;
    MidiWriter midi(96, 0);
    midi.track().name("From disk").noteOn(1, 60, 1);
    midi.save(dir.file("song.mid"));
    Settings s = keepEverything();
    // Load() takes its path from the settings, so the path is set before the MIDIfile is built
    // from them.
    setText(s.MidiFile, dir.file("song.mid"));
    MIDIfile file(s);
    ASSERT_EQ(file.Load(), 1) << MidiErrorText();
    EXPECT_EQ(moduleName(file), "From disk");
    EXPECT_EQ(storedEvents(file).size(), 1u);
}

TEST(MidiLoad, MissingFileOrDirectoryCantBeOpened) {
    TempDir dir;
    // A directory must count as a file that can't be opened, not as one with the wrong content. On
    // Linux fopen can succeed on a directory and only the reads fail.
    for (const std::string& path : {dir.file("missing.mid"), dir.path().string()}) {
        Settings s = keepEverything();
        setText(s.MidiFile, path);
        MIDIfile file(s);
        EXPECT_EQ(file.Load(), 0) << path;
        EXPECT_EQ(MidiError, MidiErrOpen);
        EXPECT_STREQ(MidiErrorText(), "Can't open the file");
    }
}

// The codes are written as plain numbers, so renumbering the constants would show up here. A code
// outside the table of texts, such as 0 or -1, gives "?".
TEST(MidiErrorTextTable, CoversEveryCode) {
    const std::pair<int16_t, const char*> table[] = {
        {1, "Can't open the file"},
        {2, "The file is not a MIDI file"},
        {4, "A track was expected"},
        {5, "All tracks have been read"},
        {6, "Unexpected end of file"},
        {7, "Insufficient memory to load the file"},
        {0, "?"},
        {9, "?"},
        {-1, "?"},
    };
    for (auto [code, text] : table) {
        MidiError = code;
        EXPECT_STREQ(MidiErrorText(), text) << code;
    }
    // The text for code 3 is built from two globals, so the format number has to be set along with
    // the code.
    MidiError = 3;
    MidiErrorFormat = 2;
    EXPECT_STREQ(MidiErrorText(), "KORVEN does not recognize format 2 MIDI files");
}

TEST(MidiFileFilter, AcceptsFormats0And1Only) {
    TempDir dir;
    struct Case { const char* name; std::vector<uint8_t> bytes; bool accepted; int16_t code; };
    // The accepted files consist of a header alone, so the filter needs no track. A valid
    // signature with too few bytes behind it is reported as not MIDI, not as an unexpected end.
    const Case cases[] = {
        {"f0.mid", MidiWriter(96, 0).header(), true, 0},
        {"f1.mid", MidiWriter(96, 1).header(), true, 0},
        {"f2.mid", MidiWriter(96, 2).header(), false, MidiErrFormat},
        {"short.mid", {'M', 'T', 'h', 'd', 0, 0}, false, MidiErrNotMidi},
        {"text.mid", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'}, false, MidiErrNotMidi},
    };
    for (const Case& c : cases) {
        writeFile(dir.file(c.name), c.bytes);
        // Reset for each case, because an accepted file must leave the code at 0, unlike a
        // successful load.
        MidiError = 0;
        EXPECT_EQ(IsConvertibleMidiFile(dir.file(c.name)), c.accepted) << c.name;
        EXPECT_EQ(MidiError, c.code) << c.name;
    }
    // The 2 comes from the third case. The two rejected files after it have no format to report
    // and leave it unchanged.
    EXPECT_EQ(MidiErrorFormat, 2);
    EXPECT_FALSE(IsConvertibleMidiFile(dir.file("none.mid")));
    EXPECT_EQ(MidiError, MidiErrOpen);
}
