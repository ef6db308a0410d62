// The settings file "KORVEN.INI", section "Config": the options of Settings
// (not the chosen MIDI file, not the patch set except its file name).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "settings/Settings.h"

namespace korven {

inline constexpr const char* kSettingsFileName = "KORVEN.INI";
inline constexpr const char* kSettingsSection = "Config";

// The settings file that LoadSettings reads: the first "KORVEN.INI" of the
// configuration search (current directory, XDG config home, /etc/xdg, the
// executable's directory, PATH), nullopt when there is none.
std::optional<std::string> findSettingsFile();

// Fills the option fields of s from the settings file found by the search.
// Without a file, or with one that cannot be read, every key takes its
// default; a file over 1 MB is not read (report says so). Fields the file
// does not hold (the patch set, MidiFile) stay as they are, except DrumChan,
// which becomes 10 (only a patch set changes it).
void LoadSettings(Settings& s, const MessageCallback& report = {});
// The same from the file at path (absent: every key at its default).
void LoadSettings(Settings& s, const std::string& path, const MessageCallback& report = {});
// The same from a loaded document. "Channels" is read as a channel count:
// 0 (automatic) or an even number 2 to 32; an odd count goes up to the next
// even one and a larger one (or one that wrapped) becomes 32.
void LoadSettings(Settings& s, const IniFile& ini);
int16_t channelCountSetting(int32_t value);

// Where SaveSettings writes: "KORVEN.INI" in the start directory (an
// existing file of that name in another case there is updated instead of
// creating a second one).
std::string settingsWritePath(const std::string& startDir);
// Writes the options to settingsWritePath(startDir), keeping everything else
// in that file, and replaces it safely. False when it could not be written;
// the program ignores that, as writing the settings cannot fail visibly.
bool SaveSettings(const Settings& s, const std::string& startDir);
// The same to an explicit file.
bool SaveSettingsToFile(const Settings& s, const std::string& path);
// Sets the option keys in a document, in the order they are written.
void storeSettings(const Settings& s, IniFile& ini);

// Channel mask texts: eight masks as 8 lower-case hexadecimal digits each.
std::string formatChannelMasks(const uint32_t* masks);
// Reads up to eight 8-character groups of hexadecimal digits into masks.
// Each group skips leading white space and stops at its first character that
// is not a hexadecimal digit; a group without a digit, and a group beyond the
// end of the text, leaves its mask unchanged.
void parseChannelMasks(std::string_view text, uint32_t* masks);

} // namespace korven
