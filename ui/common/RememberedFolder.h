// The folder each kind of file dialog opens in: the one it last opened in,
// kept in a Settings field (MidiFolder, WaveFolder, XiFolder, PatchFolder,
// ModuleFolder) and so in the settings file.
#pragma once

#include "settings/Settings.h"

#include <string>

namespace korven::ui {

// The remembered folder when it still is a directory, else `fallback`.
std::string rememberedFolder(const char* field, const std::string& fallback);
// Remembers the folder of `file` (a file's path; a directory's path ending
// in '/' is remembered itself). A path too long for the field is not kept.
void rememberFolderOf(char (&field)[kPathFieldSize], const std::string& file);

} // namespace korven::ui
