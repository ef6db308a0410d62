/*
 * Turns the thread's LastError into a message by looking its code up in a table and putting
 * LastErrorName into the row's format. The text lies in a thread-local buffer that the next call
 * on the same thread overwrites.
 */
#include "FileErrorText.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ErrorState.h"

namespace korven {

namespace {

struct FileErrorMessage {
    int16_t code;
    const char* format; // "%s" stands for LastErrorName
};

// A code without a row gets the numeric fallback: NoMoreSamples would read "? (10)".
constexpr FileErrorMessage kMessages[] = {
    {FileError::CantCreate, "Can't create the file"},
    {FileError::CantOpen, "Can't open the file - %s"},
    {FileError::NotXi, "The file - %s - is not a XI file"},
    {FileError::OutOfMemory, "Can't allocate the required memory"},
    {FileError::UnexpectedEnd, "Unexpected end of file - %s"},
    {FileError::CantCreateTemp, "Can't create temp file - %s"},
    {FileError::TempNotCopied, "Couldn't write changes to XI (disk full?). XI is saved as %s"},
    {FileError::UnsupportedWave, "This WAVE has an unsupported format."},
    {FileError::NotWave, "This file is not a WAVE file."},
    {FileError::NotMono, "Only mono WAVEs are allowed. This WAVE is not mono."},
};

// Room for the longest message with a full LastErrorName.
thread_local char tText[2 * sizeof(LastErrorName) + 512];

} // namespace

const char* FileErrorText() {
    for (const FileErrorMessage& m : kMessages) {
        if (m.code == LastError) {
            // Every format of the table has at most one %s.
            std::snprintf(tText, sizeof(tText), m.format, LastErrorName);
            // The system's reason goes in at the terminator, with only the remaining room as its
            // limit, so a long one is cut short. Printing it through "%s" keeps percent signs in
            // it from being taken as formats.
            if (m.code == FileError::CantCreate) {
                const std::string reason = lastSystemReasonLine();
                std::snprintf(tText + std::strlen(tText), sizeof(tText) - std::strlen(tText), "%s", reason.c_str());
            }
            return tText;
        }
    }
    std::snprintf(tText, sizeof(tText), "? (%d)", int(LastError));
    return tText;
}

} // namespace korven
