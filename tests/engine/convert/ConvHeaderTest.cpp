// The XM header a conversion starts from, the error texts, and the
// automatic channel count.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ConvTestSupport.h"
#include "engine/driver/ConversionErrorText.h"

using namespace korven;
using namespace korven::test;

namespace {

// A song of the given number of blocks whose first track is named.
MidiWriter songOfBlocks(int blocks, const std::string& name = "Demo Song") {
    // The controller change is the event that stretches the song: it lands on the first row of the
    // last block, row (blocks - 1) * 64, so 10 blocks put it at row 576. blocks must be at least
    // 1, because 0 would turn into a huge unsigned row.
    MidiWriter w(kConvDivision);
    w.track().name(name).at(rowTick(uint32_t(blocks - 1) * 64)).controller(1, 7, 100);
    return w;
}

} // namespace

// prepare loads the song and builds the converter but runs no pass. The fields that follow from
// the loaded song are therefore already filled (length and patterns, 10 here), while instruments,
// speed and the order table are still zero.
TEST(ConvHeader, FreshConversionOfTenBlocks) {
    auto c = prepare(songOfBlocks(10), convSettings());
    ASSERT_EQ(c->loaded, 1);
    ASSERT_EQ(c->midi->blockCount, 10);
    const XmHeader& h = c->conv->header();
    EXPECT_EQ(std::memcmp(h.idText, "Extended Module: ", 17), 0);
    EXPECT_EQ(std::string(h.moduleName, 9), "Demo Song");
    // The name takes 9 of the field's 20 bytes, and the byte after it has to be zero.
    EXPECT_EQ(h.moduleName[9], '\0');
    EXPECT_EQ(h.endOfText, 0x1A);
    EXPECT_EQ(std::string(h.trackerName), "Converted by KORVEN");
    EXPECT_EQ(h.version.get(), 0x0104);
    // The size counts from its own field onward: 4 bytes for itself, eight 16-bit fields and the
    // 256-byte order table, 4 + 16 + 256 = 276.
    EXPECT_EQ(h.headerSize.get(), 276u);
    EXPECT_EQ(h.songLength.get(), 10);
    EXPECT_EQ(h.restartPosition.get(), 0);
    EXPECT_EQ(h.patterns.get(), 10);
    EXPECT_EQ(h.instruments.get(), 0);
    EXPECT_EQ(h.flags.get(), 1);
    EXPECT_EQ(h.defaultSpeed.get(), 0);
    for (uint8_t o : h.order) EXPECT_EQ(o, 0);

    const ConversionStats& s = c->conv->stats();
    EXPECT_EQ(s.songLength + s.patterns + s.notes + s.instruments + s.samples + s.undefinedPrograms, 0);
    EXPECT_EQ(s.lostTotal(), 0);
    EXPECT_EQ(s.instrumentCode[1], 0);
}

// Reads the header struct as raw bytes, so padding between its fields or a wrong byte order would
// show up here even when the accessors used in the test above agree with themselves.
TEST(ConvHeader, HeaderBytesSitAtTheirFileOffsets) {
    auto c = prepare(songOfBlocks(3), convSettings());
    const auto* bytes = reinterpret_cast<const uint8_t*>(&c->conv->header());
    EXPECT_EQ(bytes[37], 0x1A);
    // Version 0x0104 is stored low byte first: 0x04 at offset 58, then 0x01 at 59.
    EXPECT_EQ(bytes[58], 0x04);
    EXPECT_EQ(bytes[59], 0x01);
    EXPECT_EQ(readLe32(bytes + 60), 276u);
    EXPECT_EQ(readLe16(bytes + 64), 3);
    EXPECT_EQ(readLe16(bytes + 70), 3);
    EXPECT_EQ(readLe16(bytes + 74), 1);
}

TEST(ConvHeader, ModuleNameTakesTwentyCharactersUnterminated) {
    // The name has 24 characters, so the last four, "e ch", have to be dropped.
    auto c = prepare(songOfBlocks(1, "A name of twenty-five ch"), convSettings());
    // The length is passed explicitly because a full name field has no terminator to stop at.
    EXPECT_EQ(std::string(c->conv->header().moduleName, 20), "A name of twenty-fiv");
    // This byte follows the name field directly, so a terminator written after the twentieth
    // character would overwrite it.
    EXPECT_EQ(c->conv->header().endOfText, 0x1A);
}

TEST(ConvHeader, FullPassFillsCountsTempoAndOrderTable) {
    MidiWriter w = songOfBlocks(3);
    w.track().program(1, 5).noteOn(1, 60, 100).wait(6).noteOff(1, 60);
    auto c = convert(w);
    ASSERT_EQ(c->result, 1);
    const XmHeader& h = c->conv->header();
    // One note needs a single XM channel, and an automatic count would give 2. The 4 comes from
    // the settings.
    EXPECT_EQ(h.channels.get(), 4);
    EXPECT_EQ(h.instruments.get(), 1);
    EXPECT_EQ(h.defaultSpeed.get(), 2);
    EXPECT_EQ(h.defaultBpm.get(), 160);
    EXPECT_EQ(h.order[0], 0);
    EXPECT_EQ(h.order[1], 1);
    EXPECT_EQ(h.order[2], 2);
    // The order table numbers the patterns in sequence for the song's length, 0, 1, 2 here, and
    // the entries past it stay 0.
    EXPECT_EQ(h.order[3], 0);
    EXPECT_EQ(c->conv->stats().songLength, 3);
    EXPECT_EQ(c->conv->stats().patterns, 3);
    EXPECT_EQ(c->conv->stats().instruments, 1);
    // A program is stored as its number plus one, so program 5 gives 6 and 0 can mean an unused
    // instrument number.
    EXPECT_EQ(c->conv->stats().instrumentCode[1], 6);
}

TEST(ConversionErrorText, TableOfCodes) {
    struct Case {
        int16_t code;
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {1, "", "Can't create the file"},
        {2, "/kits/drums.xi", "Can't open the instrument file - /kits/drums.xi"},
        {3, "/kits/x.wav", "The file - /kits/x.wav - is not a XI file"},
        {4, "", "Over 256 patterns are required for this file, use a HIGHER quantization value."},
        {5, "", "Can't allocate the required memory"},
        {6, "", "A too FAST tempo is used, use a HIGHER quantization value."},
        {7, "", "A too SLOW tempo is used, use a LOWER quantization value."},
        {9, "3.", "A pitch bend is out of range on channel 3."},
        {9, "2.\n(Pitch Wheel: 8191, Pitch Wheel Range: +/- 24 semi-tones)",
         "A pitch bend is out of range on channel 2.\n(Pitch Wheel: 8191, Pitch Wheel Range: +/- 24 semi-tones)"},
        {13, "", "Can't write to file (disk full?)"},
        {17, "a.pat", "The file - a.pat - is of an unsupported type"},
        {8, "", "? (8)"},
        {0, "", "? (0)"},
        {-3, "", "? (-3)"},
    };
    // setLastError and ConversionErrorText share the last error's code and name, so each text has
    // to be read before the next case overwrites them. Codes without a text of their own, such as
    // 8, 0 and -3, come out as a question mark with the number.
    for (const Case& c : cases) {
        setLastError(c.code, c.name);
        EXPECT_STREQ(ConversionErrorText(), c.text) << c.code;
    }
}

TEST(ConversionErrorText, LongestNameFitsWhole) {
    // One byte of the buffer is left for the terminator, so this is the longest name it can hold.
    // The finished message is longer than that buffer, since the fixed words stand in front of the
    // name.
    std::string name(sizeof(LastErrorName) - 1, 'x');
    setLastError(ConvErrOpenInstrument, name);
    EXPECT_EQ(std::string(ConversionErrorText()), "Can't open the instrument file - " + name);
}

TEST(ConversionStats, LostTotalIsComputedIn16Bits) {
    ConversionStats s;
    // The first three counters add up to exactly 65536, so after the wrap just the 1 + 2 of the
    // other two remains. A sum kept in a wider type would fail this test.
    s.lostNoChannel = 60000;
    s.lostNoInstrument = 5000;
    s.lostDrums = 536;
    s.lostZeroVolume = 1;
    s.lostRange = 2;
    EXPECT_EQ(s.lostTotal(), 3); // 65539 mod 65536
}

// Automatic channel count: the largest XM channel index used plus one,
// rounded up to an even count, at least 2.
TEST(CountChannels, RoundsTheUsedChannelsUpToAnEvenCount) {
    struct Case {
        int simultaneousNotes;
        int expected;
    };
    const Case cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 6}, {32, 32}};
    for (const Case& tc : cases) {
        MidiWriter w = pianoSong();
        auto& t = w.track(0);
        // The notes have different keys and start together, and the wait below keeps them sounding
        // side by side, so the song needs exactly as many XM channels as it has notes.
        for (int n = 0; n < tc.simultaneousNotes; ++n) t.noteOn(1, 40 + n, 100);
        t.wait(12);
        for (int n = 0; n < tc.simultaneousNotes; ++n) t.noteOff(1, 40 + n);
        Settings s = convSettings();
        // Zero asks for the automatic count, which has to run before the full pass.
        s.Channels = 0;
        auto c = convert(w, s);
        EXPECT_EQ(c->counted, tc.expected) << tc.simultaneousNotes;
        // The count is written back negated: five notes give a count of 6 and leave -6 in the
        // setting, while the header and channelCount() carry the positive 6.
        EXPECT_EQ(c->settings.Channels, -tc.expected);
        ASSERT_EQ(c->result, 1);
        EXPECT_EQ(c->conv->header().channels.get(), tc.expected);
        EXPECT_EQ(c->conv->channelCount(), tc.expected);
        EXPECT_EQ(c->conv->stats().notes, tc.simultaneousNotes) << "the counting pass's statistics were cleared";
    }
}

TEST(CountChannels, CountsByTheMaskOnlyAndIncludesNotesLostLater) {
    // MIDI channel 2 may use only XM channel 2; its notes have no instrument
    // (program 0, which it plays without a program change, has no file) and
    // are lost, yet their channel still counts.
    MidiWriter w(kConvDivision);
    w.track().noteOn(2, 60, 100).wait(12).noteOff(2, 60);
    Settings s = convSettings();
    s.Channels = 0;
    // The mask is indexed by MIDI channel minus one and holds one bit per XM channel, so this
    // confines MIDI channel 2 to XM channel 2.
    s.ChanMask[1] = 1u << 2;
    // An empty file name leaves program 0 without an instrument.
    s.ProgramInst[0][0] = '\0';
    auto c = convert(w, s);
    // The highest index used is 2, so three channels are needed, rounded up to 4. A count of the
    // notes that survive would give the minimum of 2.
    EXPECT_EQ(c->counted, 4);
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->conv->stats().lostNoInstrument, 1);
    EXPECT_EQ(c->conv->stats().lostPerProgram[0], 1);
}

TEST(CountChannels, FailingCountLeavesChannelsAtZero) {
    MidiWriter w = pianoSong();
    w.track(0).noteOn(1, 60, 100);
    Settings s = convSettings();
    s.Channels = 0;
    s.DefTempo = 200; // 3200 rows per minute: too fast with Pitch on
    auto c = convert(w, s);
    EXPECT_EQ(c->counted, -1);
    // A failed count returns -1 but does not store it: the setting keeps its 0 and so still asks
    // for an automatic count.
    EXPECT_EQ(c->settings.Channels, 0);
    EXPECT_EQ(c->result, 0);
    EXPECT_EQ(lastErrorCode(), ConvErrTooFast);
}

TEST(CountChannels, IgnoresThePitchWheelThatTheFullPassRefuses) {
    MidiWriter w = pianoSong();
    // 16383 is the top of the 14-bit wheel, 8191 above the centre, and at a range of 24 semitones
    // that is more than the full pass accepts while LimitBends is off. The counting pass still
    // finds one channel, rounded up to 2.
    w.track(0).bendRange(1, 24).pitchWheel(1, 16383).noteOn(1, 60, 100);
    Settings s = convSettings();
    s.Channels = 0;
    s.LimitBends = 0;
    auto c = convert(w, s);
    EXPECT_EQ(c->counted, 2);
    EXPECT_EQ(c->result, 0);
    EXPECT_EQ(lastErrorCode(), ConvErrPitchBend);
}

TEST(Convert, RefusesMoreThan255Blocks) {
    Settings s = convSettings();
    s.LongPatterns = 0;
    auto c = convert(songOfBlocks(256), s);
    // Checked first, so that the refusal below is known to concern a song of 256 blocks, one more
    // than the most allowed.
    ASSERT_EQ(c->midi->blockCount, 256);
    EXPECT_EQ(c->result, 0);
    EXPECT_EQ(lastErrorCode(), ConvErrTooManyPatterns);
}

TEST(Convert, InstrumentCheckEndsTheFullPassOnly) {
    MidiWriter w = pianoSong();
    w.track(0).noteOn(1, 60, 100).wait(6).noteOff(1, 60);
    Settings s = convSettings();
    s.Channels = 0;
    // prepare is used instead of convert because the check has to be installed before a pass runs;
    // both passes are then started by hand.
    auto c = prepare(w, s);
    uint16_t instrumentsSeen = 0;
    int checks = 0;
    // The callback writes to locals of this test by reference, so the converter may call it only
    // while they are in scope. A result of 1 lets the pass go on to succeed, and 0 makes Convert
    // fail.
    c->conv->setInstrumentCheck([&](ConvXM& conv) {
        ++checks;
        instrumentsSeen = conv.stats().instruments;
        return 1;
    });
    ASSERT_EQ(c->conv->CountChannels(), 2);
    EXPECT_EQ(checks, 0);
    ASSERT_EQ(c->conv->Convert(), 1);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(instrumentsSeen, 1) << "the instruments are counted before the check";

    auto failing = prepare(w, convSettings());
    // The callback sets the error itself before returning 0, and Convert has to hand that error on
    // without replacing it.
    failing->conv->setInstrumentCheck([](ConvXM&) {
        setLastError(ConvErrOpenInstrument, "program0.xi");
        return 0;
    });
    EXPECT_EQ(failing->conv->Convert(), 0);
    EXPECT_EQ(lastErrorCode(), ConvErrOpenInstrument);
}
