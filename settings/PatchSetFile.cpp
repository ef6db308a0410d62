#include "PatchSetFile.h"

#include <cstdio>
#include <string>

#include "platform/BinaryFile.h"
#include "platform/IniFile.h"
#include "platform/PathCase.h"

namespace korven {

namespace {

constexpr size_t kMaxNameChars = 29;
constexpr size_t kMaxPathChars = 79;

std::string key(const char* stem, int n) { return stem + std::to_string(n); }

bool canOpenForReading(const std::string& path) {
    BinaryFile f;
    return f.open(path, BinaryFile::Mode::Read);
}

} // namespace

Message patchFileMissingMessage(const std::string& path) {
    return {"Patch file - " + path + " does not exist", kPatchLoadErrorTitle, false};
}

void ReadPatchSet(Settings& s, const std::string& path) {
    IniFile ini;
    ini.load(path);
    for (int p = 0; p < 128; ++p) {
        setText(s.ProgramName[p], ini.getString(kPatchSection, key("Name", p), "", kMaxNameChars));
        setText(s.ProgramInst[p], ini.getString(kPatchSection, key("Inst", p), "", kMaxPathChars));
        s.ModSens[p] = int16_t(ini.getInt(kPatchSection, key("ModSens", p), 2));
    }
    s.DrumChan = int16_t(ini.getInt(kPatchSection, "DrumChan", 10));
    for (int d = 1; d <= 6; ++d)
        setText(s.DrumInst[d - 1], ini.getString(kPatchSection, key("DrumInst", d), "", kMaxPathChars));
}

ReplaceStatus WritePatchSet(const Settings& s, const std::string& path) {
    IniFile ini;
    // The other keys and sections of the file are kept; a file that exists
    // but can't be read is left alone rather than replaced by the patches only.
    if (ini.load(path) == IniFile::LoadStatus::Unreadable) return ReplaceStatus::TargetNotWritable;
    for (int p = 0; p < 128; ++p) {
        ini.setString(kPatchSection, key("Name", p), s.ProgramName[p]);
        ini.setString(kPatchSection, key("Inst", p), s.ProgramInst[p]);
        ini.setInt(kPatchSection, key("ModSens", p), s.ModSens[p]);
    }
    ini.setInt(kPatchSection, "DrumChan", s.DrumChan);
    for (int d = 1; d <= 6; ++d) ini.setString(kPatchSection, key("DrumInst", d), s.DrumInst[d - 1]);
    return ini.save(path);
}

void StartupPatchLoad(Settings& s, const MessageCallback& report) {
    std::string path = s.PatchConfigFile;
    if (path.empty()) return;
    if (!canOpenForReading(path)) {
        if (report) report(patchFileMissingMessage(path));
        s.PatchConfigFile[0] = '\0';
        return;
    }
    ReadPatchSet(s, path);
}

bool LoadPatchSetFile(Settings& s, const std::string& chosenPath, const MessageCallback& report) {
    if (!canOpenForReading(chosenPath)) {
        if (report) report(patchFileMissingMessage(chosenPath));
        return false;
    }
    setText(s.PatchConfigFile, chosenPath);
    ReadPatchSet(s, chosenPath);
    setText(s.PatchConfigFile, chosenPathCase(s.PatchConfigFile));
    return true;
}

std::string patchSavePath(const std::string& chosenPath) {
    std::string path = chosenPathCase(chosenPath);
    // A dot anywhere, also in a directory name, counts as an extension.
    if (path.find('.') == std::string::npos) path += ".kvp";
    return path;
}

ReplaceStatus SavePatchSetFile(Settings& s, const std::string& chosenPath) {
    // The file goes to the whole path even if the field has to cut it.
    std::string path = patchSavePath(chosenPath);
    setText(s.PatchConfigFile, path);
    return WritePatchSet(s, path);
}

} // namespace korven
