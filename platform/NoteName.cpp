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

std::optional<int16_t> ParseNoteName(std::string_view text) {
    if (text.size() < 2 || text.size() > 3) return std::nullopt;
    // Semitones of C D E F G A B above C.
    constexpr int kNaturals[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    const char letter = char(text[0] | 0x20);
    if (letter < 'a' || letter > 'g') return std::nullopt;
    int pitch = kNaturals[letter - 'a'];
    if (text.size() == 3) {
        // E# and B# are not among the note names.
        if (text[1] == '#' && letter != 'e' && letter != 'b') ++pitch;
        else if (text[1] != '-') return std::nullopt;
    }
    const char octave = text.back();
    if (octave < '0' || octave > '7') return std::nullopt;
    return int16_t((octave - '0') * 12 + pitch);
}

} // namespace korven
