#include "PatchSetFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/BinaryFile.h"
#include "platform/PathCase.h"

namespace korven {

namespace {

constexpr size_t kMaxNameChars = 29;

std::string key(const char* stem, int n) { return stem + std::to_string(n); }

// Why a patch set file could not be read, for the line below the message.
std::string loadFailureReason(const std::string& path, IniFile::LoadStatus status) {
    if (status == IniFile::LoadStatus::TooLarge) return path + ": larger than 1 MB, not a patch set";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return path + ": " + std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return path + ": not a regular file";
    BinaryFile f;
    if (!f.open(path, BinaryFile::Mode::Read)) return path + ": " + std::strerror(errno);
    return path + ": could not be read";
}

// Loads the document, or reports why it can't be and gives false.
bool loadPatchDocument(IniFile& ini, const std::string& path, const MessageCallback& report) {
    const IniFile::LoadStatus status = ini.load(path);
    if (status == IniFile::LoadStatus::Loaded) return true;
    if (report) report(patchFileLoadMessage(path, status));
    return false;
}

// A key table: 128 comma-separated notes, each -1 (the key itself) or
// 0..95. False for anything else, which then leaves the keys as they are.
bool parseKeyNotes(std::string_view text, int8_t (&notes)[128]) {
    size_t pos = 0;
    for (int k = 0; k < 128; ++k) {
        const size_t comma = std::min(text.find(',', pos), text.size());
        std::string_view item = text.substr(pos, comma - pos);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (item == "-1") {
            notes[k] = -1;
        } else {
            if (item.empty() || item.size() > 2) return false;
            int value = 0;
            for (char c : item) {
                if (c < '0' || c > '9') return false;
                value = value * 10 + (c - '0');
            }
            if (value > 95) return false;
            notes[k] = int8_t(value);
        }
        if (k < 127 && comma == text.size()) return false;
        pos = comma + 1;
    }
    return pos == text.size() + 1;
}

std::string keyNotesText(const int8_t (&notes)[128]) {
    std::string text;
    for (int k = 0; k < 128; ++k) {
        if (k) text += ',';
        text += std::to_string(int(notes[k]));
    }
    return text;
}

void storeKeyNotes(Settings& s, const IniFile& ini, int p) {
    s.ProgramHasKeyNotes[p] = 0;
    const std::optional<std::string_view> value = ini.value(kPatchSection, key("KeyNotes", p));
    if (value && !value->empty() && parseKeyNotes(*value, s.ProgramKeyNotes[p])) s.ProgramHasKeyNotes[p] = 1;
}

void storePatchSet(Settings& s, const IniFile& ini) {
    for (int p = 0; p < 128; ++p) {
        setText(s.ProgramName[p], ini.getString(kPatchSection, key("Name", p), "", kMaxNameChars));
        setText(s.ProgramInst[p], ini.getString(kPatchSection, key("Inst", p), "", kMaxPathChars));
        s.ModSens[p] = int16_t(ini.getInt(kPatchSection, key("ModSens", p), 2));
        storeKeyNotes(s, ini, p);
        s.VelocityDepth[p] = int16_t(ini.getInt(kPatchSection, key("VelocityDepth", p), 0));
    }
    s.DrumChan = int16_t(ini.getInt(kPatchSection, "DrumChan", 10));
    for (int d = 1; d <= 6; ++d)
        setText(s.DrumInst[d - 1], ini.getString(kPatchSection, key("DrumInst", d), "", kMaxPathChars));
}

} // namespace

Message patchFileMissingMessage(const std::string& path) {
    return {"Patch file - " + path + " does not exist", kPatchLoadErrorTitle, false};
}

Message patchFileLoadMessage(const std::string& path, IniFile::LoadStatus status) {
    Message m = patchFileMissingMessage(path);
    if (status != IniFile::LoadStatus::Absent) m.text += "\n" + loadFailureReason(path, status);
    return m;
}

bool ReadPatchSet(Settings& s, const std::string& path) {
    IniFile ini;
    if (ini.load(path) != IniFile::LoadStatus::Loaded) return false;
    storePatchSet(s, ini);
    return true;
}

ReplaceStatus WritePatchSet(const Settings& s, const std::string& path) {
    IniFile ini;
    // The other keys and sections of the file are kept; a file that exists
    // but can't be read is left alone rather than replaced by the patches only.
    const IniFile::LoadStatus loaded = ini.load(path);
    if (loaded == IniFile::LoadStatus::Unreadable || loaded == IniFile::LoadStatus::TooLarge) {
        errno = loaded == IniFile::LoadStatus::TooLarge ? EFBIG : EACCES;
        return ReplaceStatus::TargetNotWritable;
    }
    for (int p = 0; p < 128; ++p) {
        ini.setString(kPatchSection, key("Name", p), s.ProgramName[p]);
        ini.setString(kPatchSection, key("Inst", p), s.ProgramInst[p]);
        ini.setInt(kPatchSection, key("ModSens", p), s.ModSens[p]);
    }
    ini.setInt(kPatchSection, "DrumChan", s.DrumChan);
    for (int d = 1; d <= 6; ++d) ini.setString(kPatchSection, key("DrumInst", d), s.DrumInst[d - 1]);
    // Key tables only where a program has one, after the keys above; one the
    // file had for a program that has none now is emptied.
    for (int p = 0; p < 128; ++p) {
        const std::string name = key("KeyNotes", p);
        if (s.ProgramHasKeyNotes[p]) ini.setString(kPatchSection, name, keyNotesText(s.ProgramKeyNotes[p]));
        else if (ini.value(kPatchSection, name)) ini.setString(kPatchSection, name, "");
    }
    // A program without a depth of its own has no key: patch sets without
    // depths stay as they were. A key the file has is always updated.
    for (int p = 0; p < 128; ++p)
        if (s.VelocityDepth[p] != 0 || ini.value(kPatchSection, key("VelocityDepth", p)))
            ini.setInt(kPatchSection, key("VelocityDepth", p), s.VelocityDepth[p]);
    return ini.save(path);
}

bool StartupPatchLoad(Settings& s, const MessageCallback& report) {
    std::string path = s.PatchConfigFile;
    if (path.empty()) return true;
    IniFile ini;
    if (!loadPatchDocument(ini, path, report)) {
        s.PatchConfigFile[0] = '\0';
        return false;
    }
    storePatchSet(s, ini);
    return true;
}

bool LoadPatchSetFile(Settings& s, const std::string& chosenPath, const MessageCallback& report) {
    IniFile ini;
    if (!loadPatchDocument(ini, chosenPath, report)) return false;
    setText(s.PatchConfigFile, chosenPath);
    storePatchSet(s, ini);
    setText(s.PatchConfigFile, chosenPathCase(s.PatchConfigFile));
    return true;
}

bool hasPatchSection(const std::string& path) {
    IniFile ini;
    return ini.load(path) == IniFile::LoadStatus::Loaded && ini.hasSection(kPatchSection);
}

bool samePatchSet(const Settings& a, const Settings& b) {
    const auto same = [](const char* x, const char* y, size_t width) { return std::strncmp(x, y, width) == 0; };
    for (int p = 0; p < 128; ++p) {
        if (!same(a.ProgramName[p], b.ProgramName[p], sizeof a.ProgramName[p])) return false;
        if (!same(a.ProgramInst[p], b.ProgramInst[p], sizeof a.ProgramInst[p])) return false;
        if (a.ModSens[p] != b.ModSens[p]) return false;
        if (bool(a.ProgramHasKeyNotes[p]) != bool(b.ProgramHasKeyNotes[p])) return false;
        if (a.ProgramHasKeyNotes[p] &&
            !std::equal(std::begin(a.ProgramKeyNotes[p]), std::end(a.ProgramKeyNotes[p]), b.ProgramKeyNotes[p]))
            return false;
        if (a.VelocityDepth[p] != b.VelocityDepth[p]) return false;
    }
    if (a.DrumChan != b.DrumChan) return false;
    for (int d = 0; d < 6; ++d)
        if (!same(a.DrumInst[d], b.DrumInst[d], sizeof a.DrumInst[d])) return false;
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
