// The private-profile reader and the readers built on it: the settings
// file, patch set files and the two UltraSound files of the import.
#include <string>
#include <string_view>

#include "ScratchFiles.h"
#include "fuzz/FuzzEntries.h"
#include "platform/IniFile.h"
#include "sets/UltraSoundImport.h"
#include "settings/PatchSetFile.h"
#include "settings/SettingsFile.h"

namespace korven::fuzz {

namespace {

void checkTerminated(const Settings& s) {
    auto terminated = [](const char* field, size_t width) {
        for (size_t i = 0; i < width; ++i)
            if (field[i] == '\0') return true;
        return false;
    };
    if (!terminated(s.PatchConfigFile, sizeof s.PatchConfigFile)) broken("PatchConfigFile not terminated");
    for (int p = 0; p < 128; ++p)
        if (!terminated(s.ProgramName[p], sizeof s.ProgramName[p]) ||
            !terminated(s.ProgramInst[p], sizeof s.ProgramInst[p]))
            broken("a program field not terminated");
    for (const auto& d : s.DrumInst)
        if (!terminated(d, sizeof d)) broken("a drum field not terminated");
}

// Reading trims a value as the profile rules say, so that is what comes back.
std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A key written into the document must read back as written (trimmed), in
// the document and after a round trip through its text.
void checkWriteReadsBack(IniFile& ini, std::string_view section, std::string_view key, std::string_view written) {
    if (!ini.setString(section, key, written)) return;
    const std::string_view value = trimmed(written);
    if (!ini.value(section, key) || ini.getString(section, key, "", written.size()) != value)
        broken("a written key does not read back");
    const IniFile reread = IniFile::fromText(ini.text());
    if (!reread.value(section, key) || reread.getString(section, key, "", written.size()) != value)
        broken("a written key does not read back from the text");
}

} // namespace

void fuzzIni(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IniFile ini = IniFile::fromText(text);
    if (ini.text() != text) broken("an unchanged document does not give back its bytes");
    (void)ini.hasSection("Config");
    (void)ini.getString("Config", "PatchConfigFile", "x", 79);
    (void)ini.getInt("Patches", "DrumChan", 10);
    Settings s = zeroSettings();
    LoadSettings(s, ini);
    checkTerminated(s);
    // Names and a value taken from the input itself, so that the fuzzer finds
    // the sections and keys its document holds.
    const std::string_view section = text.substr(0, std::min<size_t>(text.size(), 8));
    const std::string_view key = text.substr(std::min<size_t>(text.size(), 8), 8);
    const std::string_view value = text.substr(std::min<size_t>(text.size(), 16), 16);
    (void)ini.value(section, key);
    checkWriteReadsBack(ini, section, key, value);
    checkWriteReadsBack(ini, "Config", "Channels", value);
    checkWriteReadsBack(ini, "New Section", "Key", "12");
    (void)parseProfileInt(value);
}

void fuzzPatchSet(const uint8_t* data, size_t size) {
    const std::string path = writeScratch("fuzz.kvp", data, size);
    Settings s = defaultSettings();
    ReadPatchSet(s, path);
    checkTerminated(s);
}

void fuzzUltraSound(const uint8_t* data, size_t size) {
    const auto ignore = [](const Message&) {};
    for (const char* name : {"ultramid.ini", "ULTRASND.INI"}) {
        const std::string path = writeScratch(name, data, size);
        Settings s = defaultSettings();
        const Settings before = s;
        (void)ImportUltraSound(s, path, ignore);
        checkTerminated(s);
        if (s.DrumChan != before.DrumChan) broken("the import changed the drum channel");
    }
}

} // namespace korven::fuzz
