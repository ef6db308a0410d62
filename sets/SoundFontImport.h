// Import of a whole SoundFont into XI instruments and a patch set: one XI
// per General MIDI program of the chosen bank, drum kit XIs from the
// percussion preset (bank 128) and OUTDIR/NAME.kvp that maps them all.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SoundFont.h"
#include "SoundFontKeyNotes.h"
#include "instruments/xi/XiInstrument.h"
#include "settings/Settings.h"

namespace korven {

struct Sf2DrumKits;

inline constexpr int kPercussionBank = 128;
inline constexpr const char* kSoundFontImportTitle = "Importing SoundFont";

struct SoundFontImportOptions {
    int bank = 0;              // melodic bank; programs it lacks come from bank 0
    std::vector<int> programs; // programs to import, empty = all 128
    bool drums = true;         // build the drum kits
    int drumKit = 0;           // the bank-128 preset that is the General MIDI drum kit
};

struct SoundFontImportResult {
    std::string patchSetPath; // the .kvp written
    int programs = 0;         // programs mapped to an XI
    int fromBankZero = 0;     // of them, taken from bank 0 because the bank lacked them
    int fromOtherBanks = 0;   // of them, taken from the lowest bank that has them (a SoundFont without bank 0)
    int drumKits = 0;
    int drumNotes = 0;        // drum notes 0..95 some kit plays
    int drumNotesDropped = 0; // left out because six kits were full
    std::vector<std::string> warnings;
};

// An open SoundFont whose presets are built into instruments one at a time.
class SoundFontPresets {
public:
    // False with error set when the file can't be read as a SoundFont; the
    // reader's warnings (samples left out or cut) go to warnings.
    bool open(const std::string& path, std::string& error, std::vector<std::string>& warnings);
    const SoundFont& font() const { return font_; }
    const std::string& path() const { return path_; }
    const Sf2Preset* find(int bank, int program) const;
    // The XI of a melodic preset; false with error set when its sample data
    // can't be read. A preset whose zones were too many to pair all is
    // named in warnings.
    // keyNotes and velocityDepth, when given, receive the key table of a
    // preset that needs one and its velocity depth (buildMelodicInstrument).
    bool melodic(const Sf2Preset& preset, XiInstrument& out, std::string& error, std::vector<std::string>& warnings,
                 Sf2KeyNotes* keyNotes = nullptr, int16_t* velocityDepth = nullptr);
    // What melodic or drumKits gives for instruments built elsewhere (built
    // false when their sample data couldn't be read): the same warnings and error.
    bool builtElsewhere(const Sf2Preset& preset, bool built, std::string& error, std::vector<std::string>& warnings);
    // A reader of the sample data of its own, for building presets on another
    // thread; null when the samples are compressed (their decoding is kept
    // and counted by the one reader) or the file can't be opened again.
    std::unique_ptr<SoundFontSamples> separateReader() const;
    // The drum kits of a percussion preset.
    bool drumKits(const Sf2Preset& preset, Sf2DrumKits& out, std::string& error, std::vector<std::string>& warnings);
    // The sound the preset plays at key, as a drum kit holds it.
    bool keySample(const Sf2Preset& preset, int key, XiSample& sample, InstrumentBody& body);

private:
    void noteCut(const Sf2Preset& preset, std::vector<std::string>& warnings) const;
    std::string path_;
    SoundFont font_;
    std::unique_ptr<SoundFontSamples> samples_ = std::make_unique<SoundFontSamples>();
};

// What an import wrote, before it goes into a patch set.
struct SoundFontInstruments {
    std::array<std::string, 128> names; // program names
    std::array<std::string, 128> paths; // the XI of each program, whole paths; empty = none
    std::array<Sf2KeyNotes, 128> keyNotes;     // the key table of each program that has one
    std::array<int16_t, 128> velocityDepths{}; // each program's velocity depth (buildMelodicInstrument)
    std::vector<std::string> drumKits;  // the drum kits' XIs
};

// Builds the XIs of an open SoundFont into dir (an absolute directory that
// exists), their file names beginning with prefix. False with error set
// when a file can't be written or the SoundFont gives neither a program nor
// a drum kit.
bool ImportSoundFontInstruments(SoundFontPresets& presets, const std::string& dir, const std::string& prefix,
                                const SoundFontImportOptions& options, SoundFontImportResult& result,
                                SoundFontInstruments& out, std::string& error);

// Reads the SoundFont at sf2Path and writes the XIs and NAME.kvp (NAME the
// SoundFont's file name without extension) into outDir, which is created
// when absent. settings receives the patch set (the options are kept).
// False with error set when the SoundFont can't be read, a file can't be
// written or nothing could be imported. Shows a ProgInt per preset and
// pumps messages.
bool ImportSoundFont(const std::string& sf2Path, const std::string& outDir, const SoundFontImportOptions& options,
                     Settings& settings, SoundFontImportResult& result, std::string& error);

// Empties the patch set fields of settings (programs, drum kits), as an
// import does before it fills them.
void clearPatchSetFields(Settings& settings);

// Puts what an import wrote into the patch set fields of settings (the
// others emptied), writes them as the patch set kvpPath and makes it the
// patch set in use. False with error set when it can't be written.
bool writeImportedPatchSet(const SoundFontInstruments& imported, const std::string& kvpPath, Settings& settings,
                           std::string& error);

} // namespace korven
