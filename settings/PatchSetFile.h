// Patch set files (".kvp"): which instrument file plays each General MIDI
// program, the modulation sensitivities, the drum channel and the six drum
// XI files, in section "Patches" of a private-profile file. A program may
// also have a key table ("KeyNotes%d": the XM note of each MIDI key, 128
// comma-separated numbers, -1 = the key itself); absent or empty, the keys
// are written as they are.
#pragma once

#include <string>

#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/SafeReplace.h"
#include "settings/Settings.h"

namespace korven {

inline constexpr const char* kPatchSection = "Patches";
inline constexpr const char* kDefaultPatchFile = "gm.kvp";
inline constexpr const char* kPatchFileFilter = "KORVEN patches (*.kvp)|*.kvp|";
inline constexpr const char* kLoadPatchTitle = "Load KORVEN patch file";
inline constexpr const char* kSavePatchTitle = "Save KORVEN patch file";
inline constexpr const char* kPatchLoadErrorTitle = "Patch File Load Error";

// The message for a patch set file that can't be opened.
Message patchFileMissingMessage(const std::string& path);
// The same for a load that failed with status: a file that exists but is no
// patch set (a directory, a device, a file over 1 MB) gets a second line
// with the path and the reason.
Message patchFileLoadMessage(const std::string& path, IniFile::LoadStatus status);

// Reads every key of the patch set from path into the record. Missing keys
// take their defaults; a file without a "Patches" section loads as an empty
// patch set. False, with nothing changed, when path is not a readable
// regular file of at most 1 MB.
bool ReadPatchSet(Settings& settings, const std::string& path);

// Writes all 391 keys, programs first, keeping other keys and sections; then
// the key table of each program that has one (and an empty value for a
// program whose table the file had).
ReplaceStatus WritePatchSet(const Settings& settings, const std::string& path);

// The start-up load of the patch set named by PatchConfigFile. When that file
// can't be opened and the name is not empty, reports it and empties
// PatchConfigFile; the patch set fields then keep their values. False when it
// reported a file that could not be loaded.
bool StartupPatchLoad(Settings& settings, const MessageCallback& report);

// LOAD with the path the user chose: false (with the message reported and
// nothing changed) when the file can't be opened or is not a patch set file
// (a directory, a device, a file over 1 MB).
bool LoadPatchSetFile(Settings& settings, const std::string& chosenPath, const MessageCallback& report);

// SAVE with the path the user chose: stores it in PatchConfigFile (lower case
// where the filesystem folds case, ".kvp" appended when it has no dot at all)
// and writes the patch set there.
ReplaceStatus SavePatchSetFile(Settings& settings, const std::string& chosenPath);

// The file is a readable document with a "Patches" section: what LOAD
// takes for a patch set (a MIDI file or any other file is refused).
bool hasPatchSection(const std::string& path);

// The patch set fields (program names, instrument files, modulation
// sensitivities, key tables, drum channel, drum XI files) of both records
// are the same.
bool samePatchSet(const Settings& a, const Settings& b);

// The PatchConfigFile value that SAVE derives from a chosen path.
std::string patchSavePath(const std::string& chosenPath);

} // namespace korven
