/*
 * Checks the conversion between note numbers and names in both directions. A number is twelve
 * times the octave plus the pitch, so 57 is 4 * 12 + 9, or A4. NoteName returns a pointer to one
 * shared text, which must be used or copied before the next call. ParseNoteName gives an optional
 * number and accepts names from C0 to B7.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/NoteName.h"

using korven::NoteName;
using korven::ParseNoteName;

TEST(NoteName, NamesEveryPitchAndOctave) {
    struct Case { int16_t note; const char* name; };
    // The largest int16_t is 2730 * 12 + 7, which makes it G2730.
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

// In C++ -1 % 12 is -1, which would be an invalid table index, so negative numbers get a question
// mark and the plain number.
TEST(NoteName, NegativeNumbersDoNotIndexOutsideTheTable) {
    EXPECT_STREQ(NoteName(-1), "?-1");
    EXPECT_STREQ(NoteName(-32768), "?-32768");
}

TEST(NoteName, TheNextCallOverwritesTheText) {
    const char* first = NoteName(0);
    const char* second = NoteName(95);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "B7");
}

// Every name NoteName gives for the XM range reads back as its number.
TEST(ParseNoteName, ReadsBackEveryNameOfTheXmRange) {
    for (int16_t n = 0; n <= 95; ++n) EXPECT_EQ(ParseNoteName(NoteName(n)), n) << n;
}

TEST(ParseNoteName, TrackerSpellingAndCase) {
    struct Case {
        const char* text;
        int16_t note;
    };
    // A single hyphen may stand between a natural note and its octave, and the letter may be lower
    // case.
    const Case cases[] = {{"A-4", 57}, {"C-4", 48}, {"c#5", 61}, {"b-7", 95}, {"C-0", 0}, {"g4", 55}};
    for (const Case& c : cases) EXPECT_EQ(ParseNoteName(c.text), c.note) << c.text;
}

TEST(ParseNoteName, RefusesWhatIsNoNoteOfTheRange) {
    // C8 is refused although NoteName can produce it, because 96 lies past the range. E# and B#
    // are not among the twelve names.
    for (const char* text : {"", "C", "H4", "C8", "C#8", "E#4", "B#3", "Cb4", "C--4", "C#-4", "4", "C44", "C 4", "-C4"})
        EXPECT_FALSE(ParseNoteName(text).has_value()) << text;
}
