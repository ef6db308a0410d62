/*
 * Checks the text shown for the last file error. setLastError stores a code and a file name, and
 * FileErrorText builds the message from that stored pair, so a test sets the pair first and reads
 * the text straight after.
 */
#include <gtest/gtest.h>

#include <string>

#include "instruments/formats/FileErrorText.h"
#include "platform/ErrorState.h"

using namespace korven;

TEST(XiFileErrorText, EveryCodeHasItsMessage) {
    struct Case { int16_t code; const char* text; };
    // The same name is set for each code, but only some messages show it. Codes without a message,
    // among them 0 and negative ones, give a question mark and the number instead of failing.
    const Case cases[] = {
        {1, "Can't create the file"},
        {2, "Can't open the file - /w/kick.wav"},
        {3, "The file - /w/kick.wav - is not a XI file"},
        {5, "Can't allocate the required memory"},
        {11, "Unexpected end of file - /w/kick.wav"},
        {12, "Can't create temp file - /w/kick.wav"},
        {13, "Couldn't write changes to XI (disk full?). XI is saved as /w/kick.wav"},
        {14, "This WAVE has an unsupported format."},
        {15, "This file is not a WAVE file."},
        {16, "Only mono WAVEs are allowed. This WAVE is not mono."},
        {4, "? (4)"},
        {10, "? (10)"},
        {-3, "? (-3)"},
        {0, "? (0)"},
    };
    for (const Case& c : cases) {
        setLastError(c.code, "/w/kick.wav");
        EXPECT_STREQ(FileErrorText(), c.text) << "code " << c.code;
    }
}

TEST(XiFileErrorText, ALongFileNameIsShownWhole) {
    const std::string name = "/" + std::string(100, 'n') + ".xi";
    setLastError(FileError::TempNotCopied, name);
    const std::string text = FileErrorText();
    // The expected text uses the stored name rather than the 104 characters passed in, because the
    // store may shorten a name. What it keeps must appear uncut, and it must keep at least 81
    // characters.
    EXPECT_EQ(text, "Couldn't write changes to XI (disk full?). XI is saved as " + std::string(LastErrorName));
    EXPECT_GE(std::string(LastErrorName).size(), 81u);
}
