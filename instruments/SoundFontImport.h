// Import of a whole SoundFont into XI instruments and a patch set: one XI
// per General MIDI program of the chosen bank, drum kit XIs from the
// percussion preset (bank 128) and OUTDIR/NAME.kvp that maps them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/Settings.h"

namespace korven {

inline constexpr int kPercussionBank = 128;
inline constexpr const char* kSoundFontImportTitle = "Importing SoundFont";

struct SoundFontImportOptions {
    int bank = 0;              // melodic bank; programs it lacks come from bank 0
    std::vector<int> programs; // programs to import, empty = all 128
    bool drums = true;         // build the drum kits
};

struct SoundFontImportResult {
    std::string patchSetPath; // the .kvp written
    int programs = 0;         // programs mapped to an XI
    int fromBankZero = 0;     // of them, taken from bank 0 because the bank lacked them
    int drumKits = 0;
    int drumNotes = 0;        // drum notes 0..95 some kit plays
    int drumNotesDropped = 0; // left out because six kits were full
    std::vector<std::string> warnings;
};

// Reads the SoundFont at sf2Path and writes the XIs and NAME.kvp (NAME the
// SoundFont's file name without extension) into outDir, which is created
// when absent. settings receives the patch set (the options are kept).
// False with error set when the SoundFont can't be read or a file can't be
// written. Shows a ProgInt per preset and pumps messages.
bool ImportSoundFont(const std::string& sf2Path, const std::string& outDir, const SoundFontImportOptions& options,
                     Settings& settings, SoundFontImportResult& result, std::string& error);

} // namespace korven
