/*
 * Moves the option fields of Settings to and from one section of an INI document. Two tables pair
 * keys with pointers to members, so loading and storing walk the same lists; the channel masks,
 * the channel-off flags and the patch set name are handled beside them. Every way of loading ends
 * in the overload that takes an IniFile. Saving first loads the target file, sets the option keys
 * in that document and writes it back. Loading searches several places while saving targets the
 * start directory, so the two may touch different files.
 */
#include "SettingsFile.h"

#include <cstring>
#include <filesystem>

#include "platform/ConfigSearch.h"

namespace korven {

namespace {

// The fallback counts only when loading; storeSettings writes whatever the field holds, defaults
// included.
struct IntegerKey {
    const char* key;
    int16_t Settings::*field;
    int16_t fallback;
};

// Read and written in this order.
constexpr IntegerKey kIntegerKeys[] = {
    {"Quantize", &Settings::Quantize, 0},
    {"RoundDown", &Settings::RoundDown, 0},
    {"Channels", &Settings::Channels, 0},
    {"Tempo", &Settings::Tempo, 1},
    {"Pan", &Settings::Pan, 1},
    {"Hold", &Settings::Hold, 0},
    {"HoldDrums", &Settings::HoldDrums, 0},
    {"Volume", &Settings::Volume, 1},
    {"Expression", &Settings::Expression, 1},
    {"Pitch", &Settings::Pitch, 1},
    {"Modulation", &Settings::Modulation, 1},
    {"DefTempo", &Settings::DefTempo, 120},
    {"DefVolume", &Settings::DefVolume, 90},
    {"DefExpression", &Settings::DefExpression, 127},
    {"PitchRange", &Settings::PitchRange, 2},
    {"VolumeBoost", &Settings::VolumeBoost, 20},
    {"Optimization", &Settings::Optimization, 3},
    {"IgnoreZeroVol", &Settings::IgnoreZeroVol, 0},
    {"Resample", &Settings::Resample, 100},
    {"ExactTempo", &Settings::ExactTempo, 1},
    {"AutoQuantize", &Settings::AutoQuantize, 1},
    {"VelocityCurve", &Settings::VelocityCurve, 1},
    {"PruneSamples", &Settings::PruneSamples, 1},
    {"FitRange", &Settings::FitRange, 1},
    {"LongPatterns", &Settings::LongPatterns, 1},
    {"LimitBends", &Settings::LimitBends, 1},
};

// A floor applied after loading: a file that says 10 gives 25.
constexpr int16_t kMinimumResample = 25;
// The folders the file dialogs remember, one key each.
struct FolderKey {
    const char* key;
    char (Settings::*field)[kPathFieldSize];
};
constexpr FolderKey kFolderKeys[] = {
    {"MidiFolder", &Settings::MidiFolder},   {"WaveFolder", &Settings::WaveFolder}, {"XiFolder", &Settings::XiFolder},
    {"PatchFolder", &Settings::PatchFolder}, {"XmFolder", &Settings::ModuleFolder},
};

// This and the next limit leave room above the text they are for, 64 mask digits and 16 flags.
constexpr size_t kChanMaskTextChars = 69;
constexpr size_t kChanOffTextChars = 19;
constexpr size_t kPatchConfigFileChars = kMaxPathChars;
// Eight groups of "ffffffff", so a missing mask key sets every bit of its eight masks.
const std::string kAllChannelsAllowed(64, 'f');
const std::string kNoChannelOff(16, '0');

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One group of up to 8 characters; false when it holds no hexadecimal digit.
bool parseHexGroup(std::string_view group, uint32_t& value) {
    size_t i = 0;
    while (i < group.size() && isSpace(group[i])) ++i;
    uint32_t v = 0;
    bool any = false;
    for (; i < group.size() && hexDigitValue(group[i]) >= 0; ++i) {
        // Each digit moves the earlier ones up four bits: "1f" gives 1, then 0x1f. With at most 8
        // digits in a group nothing is shifted out of the 32 bits.
        v = (v << 4) | uint32_t(hexDigitValue(group[i]));
        any = true;
    }
    // Without a digit the caller's value is not touched, which is how a blank group keeps its
    // mask.
    if (any) value = v;
    return any;
}

// Sets all 16 flags, unlike the mask parser: positions past the end of the text, and characters
// other than '1', become 0. "01" switches on only the second flag.
void loadChanOff(Settings& s, std::string_view text) {
    for (size_t i = 0; i < 16; ++i) s.ChanOff[i] = int16_t(i < text.size() && text[i] == '1');
}

std::string chanOffText(const Settings& s) {
    std::string text(16, '0');
    for (size_t i = 0; i < 16; ++i) text[i] = s.ChanOff[i] != 0 ? '1' : '0';
    return text;
}

// The length is bounded by the field's width, so a field filled to the last byte without a
// terminator is not read past its end.
std::string fieldText(const char* field, size_t width) { return std::string(field, ::strnlen(field, width)); }

} // namespace

std::string formatChannelMasks(const uint32_t* masks) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (int m = 0; m < 8; ++m) {
        // The highest four bits come first, with leading zeros kept: a mask of 1 becomes
        // "00000001". The fixed width is what lets parseChannelMasks cut the text every 8
        // characters.
        for (int shift = 28; shift >= 0; shift -= 4) text += digits[(masks[m] >> shift) & 0xFu];
    }
    return text;
}

void parseChannelMasks(std::string_view text, uint32_t* masks) {
    // The size check comes before substr, which throws when the start lies past the end. A text of
    // 20 characters gives groups of 8, 8 and 4, and masks[3] onwards stay as they were.
    for (size_t k = 0; k < 8 && k * 8 < text.size(); ++k) parseHexGroup(text.substr(k * 8, 8), masks[k]);
}

std::optional<std::string> findSettingsFile() { return findConfigFile(kSettingsFileName); }

int16_t channelCountSetting(int32_t value) {
    if (value == 0) return 0;
    if (value < 0 || value > 32) return 32; // also values that wrapped past 2^31
    // Adds 1 to odd counts only: 5 becomes 6, 31 becomes 32, so the result stays within 32.
    return int16_t(value + (value & 1));
}

void LoadSettings(Settings& s, const IniFile& ini) {
    for (const IntegerKey& k : kIntegerKeys) s.*k.field = int16_t(ini.getInt(kSettingsSection, k.key, k.fallback));
    // Read a second time at full width, because the table pass has already narrowed the value to
    // 16 bits: 65540 would arrive there as 4, but here it is seen as too large and becomes 32.
    s.Channels = channelCountSetting(ini.getInt(kSettingsSection, "Channels", 0));
    if (s.Resample <= kMinimumResample) s.Resample = kMinimumResample;
    // Sixteen masks are split over two keys, ChanMask[0] to [7] here and [8] to [15] in the next.
    // Masks that a short text does not reach keep what s held before the call.
    parseChannelMasks(ini.getString(kSettingsSection, "Cflags1", kAllChannelsAllowed, kChanMaskTextChars), s.ChanMask);
    parseChannelMasks(ini.getString(kSettingsSection, "Cflags2", kAllChannelsAllowed, kChanMaskTextChars),
                      s.ChanMask + 8);
    loadChanOff(s, ini.getString(kSettingsSection, "ChanOff", kNoChannelOff, kChanOffTextChars));
    s.DrumChan = 10; // a "DrumChan" key here is ignored: it belongs to the patch set
    setText(s.PatchConfigFile, ini.getString(kSettingsSection, "PatchConfigFile", "gm.kvp", kPatchConfigFileChars));
    for (const FolderKey& k : kFolderKeys)
        setText(s.*k.field, ini.getString(kSettingsSection, k.key, "", kMaxPathChars));
}

void LoadSettings(Settings& s, const std::string& path, const MessageCallback& report) {
    IniFile ini;
    // Absent or unreadable: an empty document, so every default.
    if (ini.load(path) == IniFile::LoadStatus::TooLarge && report)
        report({"The settings file - " + path + " - is larger than 1 MB and was not read; the defaults are used",
                "Settings File Error", false});
    LoadSettings(s, ini);
}

void LoadSettings(Settings& s, const MessageCallback& report) {
    std::optional<std::string> path = findSettingsFile();
    if (path) LoadSettings(s, *path, report);
    else
        LoadSettings(s, IniFile());
}

void storeSettings(const Settings& s, IniFile& ini) {
    for (const IntegerKey& k : kIntegerKeys) ini.setInt(kSettingsSection, k.key, s.*k.field);
    ini.setString(kSettingsSection, "PatchConfigFile", fieldText(s.PatchConfigFile, sizeof(s.PatchConfigFile)));
    ini.setString(kSettingsSection, "Cflags1", formatChannelMasks(s.ChanMask));
    ini.setString(kSettingsSection, "Cflags2", formatChannelMasks(s.ChanMask + 8));
    ini.setString(kSettingsSection, "ChanOff", chanOffText(s));
    // Written once a dialog has opened somewhere, so that files of programs
    // that never browse keep their keys.
    for (const FolderKey& k : kFolderKeys)
        if ((s.*k.field)[0] != '\0') ini.setString(kSettingsSection, k.key, fieldText(s.*k.field, sizeof(s.*k.field)));
}

std::string settingsWritePath(const std::string& startDir) {
    std::optional<std::string> existing = resolveCaseInsensitive(startDir, kSettingsFileName);
    std::error_code ec;
    // With an error code the check reports failure as false instead of throwing. A directory of
    // that name is not taken as the settings file either.
    if (existing && std::filesystem::is_regular_file(*existing, ec)) return *existing;
    return configWritePath(startDir, kSettingsFileName);
}

bool SaveSettingsToFile(const Settings& s, const std::string& path) {
    IniFile ini;
    // Never replace a file whose content could not be read: it would be lost.
    const IniFile::LoadStatus loaded = ini.load(path);
    if (loaded == IniFile::LoadStatus::Unreadable || loaded == IniFile::LoadStatus::TooLarge) return false;
    storeSettings(s, ini);
    return ini.save(path) == ReplaceStatus::Ok;
}

bool SaveSettings(const Settings& s, const std::string& startDir) {
    return SaveSettingsToFile(s, settingsWritePath(startDir));
}

} // namespace korven
