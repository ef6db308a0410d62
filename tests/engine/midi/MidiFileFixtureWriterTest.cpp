// The fixture writer is what every MIDI reader test trusts, so its byte
// layout is checked against hand-written files once here.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures/MidiWriter.h"

using korven::test::encodeVlq;
using korven::test::MidiWriter;
using Bytes = std::vector<uint8_t>;

// Each byte holds 7 bits, highest group first, with the top bit set on all but the last: 0x2000 is
// 64 * 128, hence 0xC0 0x00. A full 32-bit value needs a fifth byte and is not cut to 28 bits.
TEST(MidiFixtureWriter, EncodesVariableLengthNumbers) {
    struct Case { uint32_t value; Bytes bytes; };
    const Case cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x2000, {0xC0, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) EXPECT_EQ(encodeVlq(c.value), c.bytes) << c.value;
}

// 480 is 0x01E0, and the delta 200 is 128 + 72, hence 0x81 0x48. The length 13 is 4 + 5 + 4 and
// includes the end event that the writer adds itself.
TEST(MidiFixtureWriter, WritesHeaderTrackAndAutomaticEnd) {
    MidiWriter midi(480, 0);
    midi.track().noteOn(1, 60, 100).wait(200).noteOff(10, 60);
    const Bytes expected = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
        'M', 'T', 'r', 'k', 0, 0, 0, 13,
        0x00, 0x90, 60, 100,
        0x81, 0x48, 0x89, 60, 0,
        0x00, 0xFF, 0x2F, 0x00,
    };
    EXPECT_EQ(midi.bytes(), expected);
}

// The meta event makes the writer send 0x90 again, although the third note has the same status.
TEST(MidiFixtureWriter, RunningStatusOmitsRepeatedStatusUntilAMetaEvent) {
    MidiWriter midi;
    midi.track().runningStatus().noteOn(1, 60, 1).noteOn(1, 61, 2).name("A").noteOn(1, 62, 3).end();
    const Bytes body = {
        0x00, 0x90, 60, 1,
        0x00, 61, 2,
        0x00, 0xFF, 0x03, 1, 'A',
        0x00, 0x90, 62, 3,
        0x00, 0xFF, 0x2F, 0x00,
    };
    EXPECT_EQ(midi.track(0).body(), body);
}

// A delta with no event after it is not lost: 100 becomes the 0x64 before the end event.
TEST(MidiFixtureWriter, PendingDeltaGoesToTheAutomaticEnd) {
    MidiWriter midi;
    midi.track().at(100);
    const Bytes chunk = {'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x64, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(midi.track(0).chunk(), chunk);
}
