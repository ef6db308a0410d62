/*
 * Turns a parsed TiMidity++ configuration into patch set settings and the files behind them.
 * ImportTimidity reads the configuration, clears the patch set fields, enters the programs, builds
 * and writes the drum kits, and writes the patch set last, because it stores the kits' paths.
 * Patches that can't be used only add warnings; an unreadable configuration or a failed write ends
 * the import.
 */
#include "TimidityImport.h"

#include <filesystem>

#include "InstrumentDrumKits.h"
#include "InstrumentFile.h"
#include "TimidityConfig.h"
#include "platform/Progress.h"
#include "settings/PatchSetFile.h"

namespace fs = std::filesystem;

namespace korven {

namespace {

constexpr size_t kMaxPatchPath = 79;
constexpr size_t kMaxProgramName = 29;

// "Tone_000/000_Acoustic_Grand_Piano.pat" is named "Acoustic Grand Piano".
std::string programName(const std::string& patchName) {
    std::string stem = fs::path(patchName).stem().string();
    size_t i = 0;
    while (i < stem.size() && stem[i] >= '0' && stem[i] <= '9') ++i;
    // Digits are dropped only when an underscore and more text follow the number: "000" and
    // "12abc" keep theirs.
    if (i > 0 && i < stem.size() && stem[i] == '_') stem = stem.substr(i + 1);
    for (char& c : stem)
        if (c == '_') c = ' ';
    return stem;
}

} // namespace

bool ImportTimidity(const std::string& cfgPath, const std::string& patchSetPath, Settings& settings,
                    TimidityImportResult& result, std::string& error) {
    result = TimidityImportResult{};
    TimidityConfig config;
    // Settings are untouched if this fails; a write that fails further down returns with them
    // already changed.
    if (!ReadTimidityConfig(cfgPath, config)) {
        error = cfgPath + ": can't read the configuration";
        return false;
    }
    result.warnings = config.warnings;
    const std::string kvp = patchSavePath(patchSetPath);
    std::error_code ec;
    // Made absolute because the drum kit paths derived from it are stored in the patch set and
    // must not depend on the working directory.
    const fs::path kvpPath = fs::absolute(fs::path(kvp), ec).lexically_normal();
    // An error here is not reported; the writes below fail and name the file instead.
    fs::create_directories(kvpPath.parent_path(), ec);

    for (int p = 0; p < 128; ++p) {
        // Programs the configuration doesn't mention stay empty, so nothing of the previous patch
        // set is left.
        settings.ProgramName[p][0] = '\0';
        settings.ProgramInst[p][0] = '\0';
        settings.ModSens[p] = 2;
    }
    for (auto& d : settings.DrumInst) d[0] = '\0';
    settings.DrumChan = 10;

    // One step per program, skipped ones included, plus one before and one after the drum kits: 3
    // programs make 5. Program numbers are unique within 0 to 127, so the total is at most 130 and
    // fits int16_t.
    ProgInt progress(int16_t(config.programs.size() + 2), kTimidityImportTitle);
    for (const TimidityPatch& patch : config.programs) {
        progress.Step();
        PumpMessage();
        // No warning is needed, as the configuration reader has already added one.
        if (patch.path.empty()) continue;
        if (!IsInstrumentFile(patch.path)) {
            result.warnings.push_back(patch.path + ": not an instrument file");
            continue;
        }
        // Only a warning: the program is still entered and counted.
        if (patch.path.size() > kMaxPatchPath)
            result.warnings.push_back(patch.path + ": longer than a patch set keeps");
        setText(settings.ProgramName[patch.number], programName(patch.name), kMaxProgramName);
        setText(settings.ProgramInst[patch.number], patch.path, kMaxPatchPath);
        ++result.programs;
    }
    progress.Step();
    PumpMessage();
    std::vector<DrumNoteFile> drums;
    for (const TimidityPatch& d : config.drums) drums.push_back({d.number, d.path, d.amplification});
    InstrumentDrumKits kits = buildDrumKitsFromFiles(drums, "Drums");
    result.warnings.insert(result.warnings.end(), kits.warnings.begin(), kits.warnings.end());
    const std::string stem = kvpPath.stem().string();
    for (size_t k = 0; k < kits.kits.size(); ++k) {
        // For "/x/my.kvp" the first kit is "/x/my-drums1.xi".
        const std::string path = (kvpPath.parent_path() / (stem + "-drums" + std::to_string(k + 1) + ".xi")).string();
        if (ReplaceStatus s = writeXiInstrument(path, kits.kits[k]); s != ReplaceStatus::Ok) {
            error = "can't write " + path + ": " + replaceStatusText(s);
            return false;
        }
        if (path.size() > kMaxPatchPath) result.warnings.push_back(path + ": longer than a patch set keeps");
        setText(settings.DrumInst[k], path, kMaxPatchPath);
    }
    result.drumKits = int(kits.kits.size());
    result.drumNotes = kits.notesMapped;
    progress.Step();
    result.patchSetPath = kvpPath.string();
    if (ReplaceStatus s = WritePatchSet(settings, result.patchSetPath); s != ReplaceStatus::Ok) {
        error = "can't write " + result.patchSetPath + ": " + replaceStatusText(s);
        return false;
    }
    // Set only after the patch set has been written, so it never names one whose write failed.
    setText(settings.PatchConfigFile, result.patchSetPath);
    return true;
}

} // namespace korven
