/*
 * Turns one SoundFont into XI files and a patch set that points at them. ImportSoundFont parses
 * the tables, opens the sample data and makes the output directory before it touches settings, so
 * a failure up to there leaves settings as they were. It then clears the program and drum slots
 * and fills each one once its XI is on disk. The patch set is written last, from those filled
 * settings. A failure after the clearing returns false with settings partly filled and the XIs
 * written so far left in place.
 */
#include "SoundFontImport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "SoundFont.h"
#include "SoundFontInstrument.h"
#include "XiInstrument.h"
#include "platform/Progress.h"
#include "settings/PatchSetFile.h"

namespace fs = std::filesystem;

namespace korven {

namespace {

// Paths in a patch set are read back up to this many characters.
constexpr size_t kMaxPatchPath = 79;
constexpr size_t kMaxProgramName = 29;

// The first match in file order wins when a bank and program occur twice. The pointer leads into
// font.presets, so it holds only while that vector is unchanged.
const Sf2Preset* findPreset(const SoundFont& font, int bank, int program) {
    for (const Sf2Preset& p : font.presets)
        if (p.bank == bank && p.program == program) return &p;
    return nullptr;
}

// Program 0 of the bank is preferred, but a font whose first percussion preset is, say, program 8
// still gets its drums. Null makes the import go on without kits.
const Sf2Preset* percussionPreset(const SoundFont& font) {
    if (const Sf2Preset* p = findPreset(font, kPercussionBank, 0)) return p;
    for (const Sf2Preset& p : font.presets)
        if (p.bank == kPercussionBank) return &p;
    return nullptr;
}

// Letters, digits and a few marks survive in file names; the rest become '_'.
std::string fileNameText(const std::string& name) {
    std::string out;
    for (char c : name) {
        // The test is per byte, so a UTF-8 letter of two bytes turns into two '_'. "Strings ("
        // ends as "Strings" once the trailing marks are cut.
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        out += keep ? c : '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

// The XI's path: the long name when the patch set can hold it, else the short one.
std::string xiPath(const fs::path& dir, const std::string& stem, const std::string& shortStem) {
    const std::string longPath = (dir / (stem + ".xi")).string();
    if (longPath.size() <= kMaxPatchPath) return longPath;
    // This path can still pass the limit when dir itself is long; Writer::write then adds a
    // warning and writes the file all the same.
    return (dir / (shortStem + ".xi")).string();
}

// The leading number keeps presets of the same name in separate files: program 5 named "E.Piano 1"
// gives "005-E_Piano_1". A name with no usable character gives just "005".
std::string programStem(int program, const std::string& name) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", program);
    const std::string text = fileNameText(name);
    return text.empty() ? number : std::string(number) + "-" + text;
}

struct Writer {
    SoundFontImportResult& result;
    std::string& error;

    bool write(const std::string& path, const XiInstrument& xi) {
        if (path.size() > kMaxPatchPath)
            result.warnings.push_back(path + ": longer than a patch set keeps (" + std::to_string(kMaxPatchPath) +
                                      " characters)");
        const ReplaceStatus status = writeXiInstrument(path, xi);
        if (status == ReplaceStatus::Ok) return true;
        error = "can't write " + path + ": " + replaceStatusText(status);
        return false;
    }
};

// The result is sorted, free of duplicates and within 0..127, so the import can index the settings
// arrays with it directly. {5, 200, 5, 0} gives {0, 5}. An empty request means all 128 programs,
// but one holding only out-of-range numbers ends empty and imports no melodic program.
std::vector<int> programList(const SoundFontImportOptions& options) {
    std::vector<int> list = options.programs;
    if (list.empty())
        for (int p = 0; p < 128; ++p) list.push_back(p);
    list.erase(std::remove_if(list.begin(), list.end(), [](int p) { return p < 0 || p > 127; }), list.end());
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

} // namespace

bool ImportSoundFont(const std::string& sf2Path, const std::string& outDir, const SoundFontImportOptions& options,
                     Settings& settings, SoundFontImportResult& result, std::string& error) {
    result = SoundFontImportResult{};
    SoundFont font;
    if (SoundFontError e = ReadSoundFont(sf2Path, font); e != SoundFontError::None) {
        error = sf2Path + ": " + soundFontErrorText(e);
        return false;
    }
    SoundFontSamples samples;
    if (!samples.open(sf2Path, font)) {
        error = sf2Path + ": " + soundFontErrorText(SoundFontError::CantOpen);
        return false;
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    // The paths stored in the patch set are built from this absolute form, so they don't depend on
    // the current directory.
    const fs::path dir = fs::absolute(fs::path(outDir), ec).lexically_normal();
    if (!fs::is_directory(dir, ec)) {
        error = "can't create the directory " + outDir;
        return false;
    }
    // All 128 slots are cleared even when options.programs names a few, so the patch set maps
    // nothing but this import's programs.
    for (int p = 0; p < 128; ++p) {
        settings.ProgramName[p][0] = '\0';
        settings.ProgramInst[p][0] = '\0';
        settings.ModSens[p] = 2;
    }
    for (auto& d : settings.DrumInst) d[0] = '\0';
    settings.DrumChan = 10;

    const std::vector<int> programs = programList(options);
    Writer writer{result, error};
    // One step for each program and one for the drums; the drum step is taken even when drums are
    // off, so the count comes out.
    ProgInt progress(int16_t(programs.size() + 1), kSoundFontImportTitle);
    for (int program : programs) {
        progress.Step();
        PumpMessage();
        const Sf2Preset* preset = findPreset(font, options.bank, program);
        if (!preset && options.bank != 0) {
            preset = findPreset(font, 0, program);
            if (preset) ++result.fromBankZero;
        }
        if (!preset) continue;
        XiInstrument xi;
        if (!buildMelodicInstrument(font, *preset, samples, xi)) {
            error = sf2Path + ": the sample data of \"" + preset->name + "\" can't be read";
            return false;
        }
        if (xi.samples.empty()) {
            result.warnings.push_back("preset \"" + preset->name + "\" has no sample data");
            continue;
        }
        char shortStem[8];
        std::snprintf(shortStem, sizeof shortStem, "%03d", program);
        const std::string path = xiPath(dir, programStem(program, preset->name), shortStem);
        if (!writer.write(path, xi)) return false;
        setText(settings.ProgramName[program], preset->name, kMaxProgramName);
        setText(settings.ProgramInst[program], path, kMaxPatchPath);
        ++result.programs;
    }
    progress.Step();
    PumpMessage();
    if (options.drums) {
        if (const Sf2Preset* drums = percussionPreset(font)) {
            Sf2DrumKits kits;
            if (!buildDrumKits(font, *drums, samples, kits)) {
                error = sf2Path + ": the sample data of \"" + drums->name + "\" can't be read";
                return false;
            }
            // k stays below kMaxDrumKits because buildDrumKits stops there; DrumInst is indexed on
            // that ground.
            for (size_t k = 0; k < kits.kits.size(); ++k) {
                const std::string stem = "drums" + std::to_string(k + 1);
                const std::string path = xiPath(dir, stem, stem);
                if (!writer.write(path, kits.kits[k])) return false;
                setText(settings.DrumInst[k], path, kMaxPatchPath);
            }
            result.drumKits = int(kits.kits.size());
            result.drumNotes = kits.notesMapped;
            result.drumNotesDropped = kits.notesDropped;
            if (kits.notesDropped)
                result.warnings.push_back(std::to_string(kits.notesDropped) +
                                          " drum notes left out: six drum kits hold 90 sounds");
        }
    }
    const std::string name = fs::path(sf2Path).stem().string();
    result.patchSetPath = (dir / ((name.empty() ? std::string("soundfont") : name) + ".kvp")).string();
    if (ReplaceStatus s = WritePatchSet(settings, result.patchSetPath); s != ReplaceStatus::Ok) {
        error = "can't write " + result.patchSetPath + ": " + replaceStatusText(s);
        return false;
    }
    // Set only after the patch set was written, so a failed write leaves the former file name in
    // settings.
    setText(settings.PatchConfigFile, result.patchSetPath);
    return true;
}

} // namespace korven
