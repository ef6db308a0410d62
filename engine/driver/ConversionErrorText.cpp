/*
 * Looks LastError up in a table and formats its text into a buffer of the calling thread, adding
 * the system's reason when a file could not be created or written. A code without an entry gives a
 * question mark and its number.
 */
#include "ConversionErrorText.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ErrorState.h"

namespace korven {

namespace {

struct ErrorEntry {
    int16_t code;
    const char* format; // %s = LastErrorName
};

// Each format gets LastErrorName as its single argument; those without %s ignore it. A new entry
// can use %s once and no other conversion.
const ErrorEntry kConversionErrors[] = {
    {ConvErrCreateFile, "Can't create the file"},
    {ConvErrOpenInstrument, "Can't open the instrument file - %s"},
    {ConvErrNotXi, "The file - %s - is not a XI file"},
    {ConvErrTooManyPatterns, "Over 256 patterns are required for this file, use a HIGHER quantization value."},
    {ConvErrMemory, "Can't allocate the required memory"},
    {ConvErrTooFast, "A too FAST tempo is used, use a HIGHER quantization value."},
    {ConvErrTooSlow, "A too SLOW tempo is used, use a LOWER quantization value."},
    {ConvErrPitchBend, "A pitch bend is out of range on channel %s"},
    {ConvErrWriteFile, "Can't write to file (disk full?)"},
    {ConvErrUnsupportedType, "The file - %s - is of an unsupported type"},
    {ConvErrReplacesInput, "The module would replace the MIDI file it is made from - %s"},
};

// Long enough for the longest text with a full LastErrorName, twice for the
// reason line.
thread_local char tText[2 * sizeof(LastErrorName) + 512];

} // namespace

const char* ConversionErrorText() {
    for (const ErrorEntry& e : kConversionErrors) {
        if (e.code == LastError) {
            std::snprintf(tText, sizeof(tText), e.format, LastErrorName);
            if (e.code == ConvErrCreateFile || e.code == ConvErrWriteFile) {
                const std::string reason = lastSystemReasonLine();
                // Written over the terminator with only the remaining size, so a long reason is
                // cut short. Passing it through %s keeps percent signs in a path from being read
                // as a format.
                std::snprintf(tText + std::strlen(tText), sizeof(tText) - std::strlen(tText), "%s", reason.c_str());
            }
            return tText;
        }
    }
    std::snprintf(tText, sizeof(tText), "? (%d)", int(LastError));
    return tText;
}

} // namespace korven
