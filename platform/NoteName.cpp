#include "NoteName.h"

#include <cstdio>

namespace korven {

namespace {
constexpr const char* kPitchNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// Room for the longest text, "?-32768" or "C#2730".
thread_local char tNoteText[16];
} // namespace

const char* NoteName(int16_t note) {
    if (note < 0) {
        // Truncating division would give a negative index into the name table.
        std::snprintf(tNoteText, sizeof(tNoteText), "?%d", int(note));
        return tNoteText;
    }
    std::snprintf(tNoteText, sizeof(tNoteText), "%s%d", kPitchNames[note % 12], note / 12);
    return tNoteText;
}

} // namespace korven
