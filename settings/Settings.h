// The one record of options, the chosen MIDI file and the current patch set.
// Texts are zero-terminated in fixed-size arrays (the width includes the
// terminator); integers are 16-bit signed unless noted.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

namespace korven {

// Bits of Settings::Optimization.
enum OptimizationBits : int16_t {
    OptRemoveDuplicatePatterns = 1,
    OptRemoveUnusedDrumSamples = 2,
    OptUnused4 = 4,
    OptConvert16To8 = 8,
    OptResample = 16,
};

// The size of every path field: a whole path of the platform, terminator
// included. (The files store paths as text without a width, so the width of
// the fields is only a limit in memory.)
inline constexpr size_t kPathFieldSize = PATH_MAX;
// The longest path a field keeps.
inline constexpr size_t kMaxPathChars = kPathFieldSize - 1;

struct Settings {
    char MidiFile[kPathFieldSize]; // not stored in the settings file
    char PatchConfigFile[kPathFieldSize];
    char ProgramName[128][30];            // up to 29 characters
    char ProgramInst[128][kPathFieldSize]; // instrument file of each program
    char DrumInst[6][kPathFieldSize];      // drum kits 0 to 5
    int16_t ModSens[128];          // 0..4
    int16_t Channels;              // 0 = Auto; 2..32; negative only during a conversion
    int16_t Quantize;              // 0 = 1/64, 1 = 1/32, 2 = 1/16 (read through QuantizeGrid)
    int16_t AutoQuantize;          // 1 = a file refused on the grid is converted on the next coarser one
    int16_t ExactTempo;            // 1 = the module's clock follows the MIDI tempo map within a quarter row
    int16_t Tempo;                 // convert tempo changes
    int16_t RoundDown;             // 1 = round event times down
    int16_t DrumChan;              // 0..16, 0 = none; belongs to the patch set
    int16_t Optimization;          // OptimizationBits
    int16_t Hold;
    int16_t Pan;
    int16_t Volume;
    int16_t Expression;
    int16_t Pitch;
    int16_t Modulation;
    int16_t IgnoreZeroVol;
    int16_t HoldDrums;
    int16_t PitchRange;            // 1..12 semitones
    int16_t ChanOff[16];           // 1 = MIDI channel switched off
    int16_t DefVolume;             // 1..127
    int16_t DefExpression;         // 1..127
    int16_t DefTempo;              // 10..300 BPM
    int16_t VolumeBoost;           // 0..100 percent
    int16_t Resample;              // 25..100 percent
    uint32_t ChanMask[16];         // bit i = XM channel i allowed for this MIDI channel
    int16_t VelocityCurve;         // 1 = velocity, volume and expression on the General MIDI curve; 0 = linear
    int16_t PruneSamples;          // 1 = a program instrument's samples that no played note reaches are not written
    int16_t FitRange;              // 1 = each instrument is moved by whole octaves so that its notes fit C-0..B-7
    int16_t LongPatterns;          // 1 = a song of more than 255 blocks is written in patterns of up to 256 rows
    int16_t LimitBends;            // 1 = a bend beyond the effect's range slides at its largest step
    // The folders the desktop application's file dialogs last opened in, one
    // per kind of file (empty: none yet). They change no module.
    char MidiFolder[kPathFieldSize];   // MIDI File page
    char WaveFolder[kPathFieldSize];   // WAVE browser (Create XI, Load Sample)
    char XiFolder[kPathFieldSize];     // instrument browser
    char PatchFolder[kPathFieldSize];  // patch set load, save and import
    char ModuleFolder[kPathFieldSize]; // Save As of the results
    // Per program, when ProgramHasKeyNotes is set: the XM note (0..95) each
    // MIDI key is written as, -1 = the key itself. The SoundFont import makes
    // it with the program's instrument, whose samples are laid out for it;
    // whatever gives the program another instrument file clears it.
    int8_t ProgramKeyNotes[128][128];
    uint8_t ProgramHasKeyNotes[128];
    // How deep each program's velocity curve is, in percent of the General
    // MIDI curve (a SoundFont's own velocity-to-attenuation depth, with
    // VelocityCurve). 0 = none given: the curve itself, as are 100 and any
    // value outside kVelocityDepthMin..kVelocityDepthMax. Belongs to the
    // patch set, with the program's instrument, as the key table does.
    int16_t VelocityDepth[128];
};

inline constexpr int kVelocityDepthMin = 1, kVelocityDepthMax = 200;

// The XM note a non-drum channel playing program writes for MIDI key (a
// key past 127, a damaged file's data byte, as it stands).
inline int writtenKeyNote(const Settings& s, int program, int key) {
    if (program < 0 || program > 127 || key < 0 || key > 127) return key;
    if (!s.ProgramHasKeyNotes[program] || s.ProgramKeyNotes[program][key] < 0) return key;
    return s.ProgramKeyNotes[program][key];
}
// The program's instrument file changes: the key table and the velocity
// depth made with the old one go with it.
inline void clearInstrumentTables(Settings& s, int program) {
    s.ProgramHasKeyNotes[program] = 0;
    s.VelocityDepth[program] = 0;
}

// A zero-filled record, as the main window allocates it before loading.
Settings zeroSettings();
// The defaults of a first start without a settings file and without a patch set.
Settings defaultSettings();

// Copies text into a fixed-size field, cutting at maxChars characters and
// always terminating within the field.
template <size_t N>
void setText(char (&field)[N], const std::string& text, size_t maxChars = N - 1) {
    size_t n = text.size();
    if (n > maxChars) n = maxChars;
    if (n > N - 1) n = N - 1;
    for (size_t i = 0; i < n; ++i) field[i] = text[i];
    field[n] = '\0';
}

// The process-wide reference to the record in use on this thread.
Settings& currentSettings();
void setCurrentSettings(Settings* s);

} // namespace korven
