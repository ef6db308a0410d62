#include "UltraSoundImport.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/ConfigSearch.h"
#include "platform/IniFile.h"
#include "platform/PathCase.h"
#include "settings/PatchSetFile.h"

namespace korven {

namespace {

constexpr size_t kMaxNameChars = 29;
constexpr size_t kMaxInstChars = kMaxPathChars;
constexpr size_t kMaxPatchDirChars = 68;
constexpr size_t kMaxPatchNameChars = 99;
constexpr const char* kUltraSndErrorTitle = "ULTRASND.INI Load Error";

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string fileNamePart(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string directoryPart(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool endsWithPat(const std::string& name) {
    return name.size() >= 4 && asciiLower(name.substr(name.size() - 4)) == ".pat";
}

// A patch exists unless the file test says "not found"; any other error (a
// directory that can't be read, say) counts as existing, so that a patch is
// only dropped when it is known to be absent.
bool patchExists(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return true;
    return errno != ENOENT;
}

// The patch directory, listed once: an import looks up to 128 names (or a
// name per line of a long ULTRAMID.INI) in it, and listing it for each of
// them made the import quadratic.
class PatchDirectory {
public:
    explicit PatchDirectory(std::string dir) : dir_(std::move(dir)) {}

    // Where the patch is on this system. DOS-era names are matched against
    // the directory ignoring case, so an upper-case PATCH.PAT is found by any
    // spelling; a patch that is not found is named in lower case.
    std::string patchPath(const std::string& name) {
        if (name.find_first_of("/\\") != std::string::npos) {
            if (auto real = resolvePathCaseInsensitive(dir_ + name)) return *real;
            return dir_ + asciiLower(name);
        }
        list();
        if (exact_.count(name)) return dir_ + name;
        auto folded = folded_.find(asciiLower(name));
        if (folded != folded_.end()) return dir_ + folded->second;
        return dir_ + asciiLower(name);
    }

private:
    void list() {
        if (listed_) return;
        listed_ = true;
        // The directory itself may be spelt in another case (PatchDir names
        // a DOS path).
        std::string real = dir_;
        if (auto found = resolvePathCaseInsensitive(dir_)) real = *found;
        if (!real.empty() && real.back() != '/') real += '/';
        dir_ = real;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(dir_.empty() ? "." : dir_, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::string entry = it->path().filename().string();
            std::string key = asciiLower(entry);
            auto [at, added] = folded_.try_emplace(key, entry);
            if (!added && entry < at->second) at->second = entry; // the first in byte order
            exact_.insert(std::move(entry));
        }
    }

    std::string dir_;
    bool listed_ = false;
    std::unordered_set<std::string> exact_;
    std::unordered_map<std::string, std::string> folded_;
};

class ProgramSetter {
public:
    ProgramSetter(Settings& s, const MessageCallback& report, PatchDirectory& dir)
        : s_(s), report_(report), dir_(dir) {}

    void clearAll() {
        for (int p = 0; p < 128; ++p) clear(p);
    }
    void clear(int p) {
        s_.ProgramName[p][0] = '\0';
        s_.ProgramInst[p][0] = '\0';
        s_.ModSens[p] = 2;
        clearInstrumentTables(s_, p);
    }
    void set(int p, std::string name) {
        setText(s_.ProgramName[p], name, kMaxNameChars);
        if (!endsWithPat(name)) name += ".pat";
        std::string path = dir_.patchPath(name);
        setText(s_.ProgramInst[p], path, kMaxInstChars);
        s_.ModSens[p] = 2;
        clearInstrumentTables(s_, p);
        if (!patchExists(path)) {
            if (report_) report_({path, "Missing Patch", false});
            s_.ProgramInst[p][0] = '\0';
        }
    }

private:
    Settings& s_;
    const MessageCallback& report_;
    PatchDirectory& dir_;
};

// The directory of the chosen file as an absolute path ending in '/': the
// patch set is used from other directories than the one it was made in.
std::string absoluteDirectoryOf(const std::string& chosenPath) {
    std::error_code ec;
    std::string dir = std::filesystem::absolute(directoryPart(chosenPath).empty() ? "." : directoryPart(chosenPath), ec)
                          .lexically_normal()
                          .string();
    if (ec) dir = directoryPart(chosenPath);
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

void importUltraMid(std::FILE* f, const std::string& chosenPath, Settings& s, const MessageCallback& report) {
    PatchDirectory dir(absoluteDirectoryOf(chosenPath));
    ProgramSetter programs(s, report, dir);
    programs.clearAll();
    // Lines are taken in pieces of at most 99 characters, each piece a line.
    char line[kMaxPatchNameChars + 1];
    while (std::fgets(line, sizeof line, f)) {
        if (line[0] == '#') continue;
        unsigned program = 0, a = 0, b = 0, c = 0, d = 0;
        char name[kMaxPatchNameChars + 1] = {};
        if (std::sscanf(line, "%u, %u, %u, %u, %u, %99s", &program, &a, &b, &c, &d, name) != 6) continue;
        if (program >= 128) continue;
        programs.set(int(program), name);
    }
}

// The patch directory of ULTRASND.INI as a directory of this system. The file
// names a DOS path with a drive ("C:\ULTRASND\MIDI"); here a full path is an
// absolute one, and a drive path is taken from the root with '/' separators
// and in lower case (the patch files are then found ignoring case).
bool patchDirectory(const std::string& value, std::string& dir) {
    if (!value.empty() && value[0] == '/') {
        dir = value;
    } else {
        size_t colon = value.find(':');
        if (colon == std::string::npos) return false;
        dir = asciiLower(value.substr(colon + 1));
        for (char& ch : dir) if (ch == '\\') ch = '/';
        if (dir.empty() || dir[0] != '/') dir.insert(dir.begin(), '/');
    }
    if (dir.back() != '/') dir += '/';
    return true;
}

ImportResult importUltraSnd(const std::string& chosenPath, Settings& s, const MessageCallback& report) {
    IniFile ini;
    if (ini.load(chosenPath) == IniFile::LoadStatus::TooLarge) {
        if (report)
            report({"Patch file - " + chosenPath + " does not exist\n" + chosenPath +
                        ": larger than 1 MB, not an ULTRASND.INI file",
                    kPatchLoadErrorTitle, false});
        return ImportResult::Stopped;
    }
    std::string value = ini.getString("Ultrasound", "PatchDir", "", kMaxPatchDirChars);
    if (value.empty()) {
        if (report) report({"No PatchDir entry found", kUltraSndErrorTitle, false});
        return ImportResult::Stopped;
    }
    std::string dir;
    if (!patchDirectory(value, dir)) {
        if (report) report({"Incomplete PatchDir entry - change it to the FULL pathname", kUltraSndErrorTitle, false});
        return ImportResult::Stopped;
    }
    PatchDirectory patchDir(dir);
    ProgramSetter programs(s, report, patchDir);
    for (int p = 0; p < 128; ++p) {
        std::string name = ini.getString("Melodic Patches", std::to_string(p), "", kMaxPatchNameChars);
        if (name.empty()) programs.clear(p);
        else programs.set(p, name);
    }
    return ImportResult::Imported;
}

} // namespace

ImportResult ImportUltraSound(Settings& s, const std::string& chosenPath, const MessageCallback& report) {
    FilePtr f(std::fopen(chosenPath.c_str(), "r"));
    if (!f) {
        if (report) report(patchFileMissingMessage(chosenPath));
        return ImportResult::Stopped;
    }
    std::string name = asciiLower(fileNamePart(chosenPath));
    if (name == "ultramid.ini") {
        importUltraMid(f.get(), chosenPath, s, report);
        return ImportResult::Imported;
    }
    f.reset();
    if (name == "ultrasnd.ini") return importUltraSnd(chosenPath, s, report);
    if (report) report({"You must select either an ULTRAMID.INI or ULTRASND.INI file.", kPatchLoadErrorTitle, false});
    return ImportResult::Stopped;
}

} // namespace korven
