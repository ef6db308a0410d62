/*
 * Reads and writes the preview's SoundFont as one key of the settings file. Reading falls back to
 * the default when no file is found.
 */
#include "PreviewSettings.h"

#include "MidiPreview.h"

#include "platform/IniFile.h"
#include "settings/SettingsFile.h"

namespace korven::ui {

namespace {
constexpr size_t kMaxSoundFontPath = 4095;
} // namespace

std::string readSoundFontSetting() {
    IniFile ini;
    if (const auto path = findSettingsFile()) ini.load(*path);
    return ini.getString(kSettingsSection, kSoundFontKey, kDefaultSoundFont, kMaxSoundFontPath);
}

void saveSoundFontSetting(const std::string& soundFont, const std::string& startDir) {
    const std::string path = settingsWritePath(startDir);
    IniFile ini;
    // Loaded first, so that the comparison below sees what this file itself gives.
    ini.load(path);
    const std::string written = ini.getString(kSettingsSection, kSoundFontKey, kDefaultSoundFont, kMaxSoundFontPath);
    if (written == soundFont) return;
    if (ini.setString(kSettingsSection, kSoundFontKey, soundFont)) ini.save(path);
}

} // namespace korven::ui
