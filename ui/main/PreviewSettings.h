// The SoundFont of the MIDI preview: key "SoundFont" in section "Config" of
// the settings file, the General MIDI SoundFont of the system by default.
#pragma once

#include <string>

namespace korven::ui {

inline constexpr const char* kSoundFontKey = "SoundFont";

// From the settings file that LoadSettings reads; the default without one.
std::string readSoundFontSetting();
// Keeps the SoundFont in the settings file of the start directory, where
// the settings are saved (they may have been read from elsewhere): the key
// is written only when that file does not already give this value, so a
// default SoundFont adds nothing to a file without the key.
void saveSoundFontSetting(const std::string& soundFont, const std::string& startDir);

} // namespace korven::ui
