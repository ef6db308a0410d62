/*
 * Pins the text of note numbers: a pitch name and an octave, counted in twelves from C0, with
 * negative numbers shown behind a question mark. The returned text lives in storage that the next
 * call reuses.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/NoteName.h"

using korven::NoteName;

TEST(NoteName, NamesEveryPitchAndOctave) {
    struct Case { int16_t note; const char* name; };
    // For the last case, 32767 = 12 * 2730 + 7, and pitch 7 is G.
    const Case cases[] = {
        {0, "C0"},   {1, "C#0"},  {11, "B0"},  {12, "C1"},  {48, "C4"}, {57, "A4"},
        {61, "C#5"}, {94, "A#7"}, {95, "B7"},
        {96, "C8"},  // beyond the XM range the rule simply continues
        {32767, "G2730"},
    };
    for (const Case& c : cases) EXPECT_STREQ(NoteName(c.note), c.name) << c.note;
}

TEST(NoteName, AllTwelvePitchNamesInOrder) {
    const char* expected[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    for (int16_t i = 0; i < 12; ++i) EXPECT_EQ(std::string(NoteName(int16_t(36 + i))), std::string(expected[i]) + "3");
}

TEST(NoteName, NegativeNumbersDoNotIndexOutsideTheTable) {
    EXPECT_STREQ(NoteName(-1), "?-1");
    EXPECT_STREQ(NoteName(-32768), "?-32768");
}

TEST(NoteName, TheNextCallOverwritesTheText) {
    const char* first = NoteName(0);
    const char* second = NoteName(95);
    // Same pointer, so a caller must copy a name it wants to keep.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "B7");
}
