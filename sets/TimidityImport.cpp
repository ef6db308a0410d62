/*
 * Builds a patch set from a TiMidity++ configuration. ImportTimidity reads the configuration, then
 * lets SoundFont lines and patch lines fill one Mapping of 128 programs and a list of drum kits,
 * and finally writes that as the patch set. Whoever fills a program or the kits first keeps them,
 * so the order of the calls decides the priority. TimidityImporter does the work for a single line
 * and keeps opened SoundFonts for reuse. Its methods return true when a line is merely skipped,
 * with a warning where one is due, and false when the whole import must stop with error set.
 */
#include "TimidityImport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "InstrumentDrumKits.h"
#include "SoundFontImport.h"
#include "TimidityConfig.h"
#include "instruments/access/InstrumentFile.h"
#include "platform/Progress.h"
#include "settings/PatchSetFile.h"

namespace fs = std::filesystem;

namespace korven {

namespace {

// "Tone_000/000_Acoustic_Grand_Piano.pat" is named "Acoustic Grand Piano".
std::string programName(const std::string& patchName) {
    std::string stem = fs::path(patchName).stem().string();
    size_t i = 0;
    while (i < stem.size() && stem[i] >= '0' && stem[i] <= '9') ++i;
    // Leading digits go only when an underscore follows them: "024_Nylon_Guitar" becomes "Nylon
    // Guitar", while "12string" and "042" stay as they are.
    if (i > 0 && i < stem.size() && stem[i] == '_') stem = stem.substr(i + 1);
    for (char& c : stem)
        if (c == '_') c = ' ';
    return stem;
}

// A patch line's amp= and pan= on an imported sample: the volume scaled,
// the panning set (-100..100 to 0..255, 0 the centre).
void applyOptions(const TimidityPatch& patch, XiSample& sample) {
    // With amp=50 a volume of 40 becomes 20; with amp=150 a volume of 64 would be 96 and is held
    // at 64, the loudest an XI sample can have.
    const double volume = sample.header.volume * patch.amplification / 100.0;
    sample.header.volume = uint8_t(std::clamp<long>(std::lround(volume), 0, 64));
    // Integer steps around 128: pan -100 gives 1, pan 50 gives 191 and pan 100 gives 255. Without
    // a pan= option the sample keeps its own panning.
    if (patch.hasPan) sample.header.panning = uint8_t(std::clamp(128 + patch.pan * 127 / 100, 0, 255));
}

// The instruments of the import, before they go into the patch set.
struct Mapping : SoundFontInstruments {
    // A program counts as filled when its path is set; the free-program tests below rely on the
    // same rule.
    int programs() const {
        return int(std::count_if(paths.begin(), paths.end(), [](const std::string& p) { return !p.empty(); }));
    }
};

class TimidityImporter {
public:
    TimidityImporter(const fs::path& dir, std::string stem, TimidityImportResult& result)
        : dir_(dir), stem_(std::move(stem)), result_(result) {}

    // The SoundFont of path, opened once; null (with a warning, once) when
    // it can't be read.
    SoundFontPresets* font(const std::string& path) {
        // The entry is made before opening and stays null on failure, so a later request for the
        // same path returns null without a second attempt or warning. The importer owns the
        // SoundFonts, and the pointers are good for as long as it lives.
        auto [it, added] = fonts_.try_emplace(path);
        if (added) {
            auto presets = std::make_unique<SoundFontPresets>();
            std::string error;
            if (presets->open(path, error, result_.warnings)) it->second = std::move(presets);
            else result_.warnings.push_back(error);
        }
        return it->second.get();
    }

    // A "soundfont" line: the SoundFont's programs that are still free, and
    // its drum kit when there is none yet.
    bool soundFontLine(const TimiditySoundFont& line, Mapping& map, std::string& error) {
        // The configuration reader has already warned about a file it could not find.
        if (line.path.empty()) return true;
        SoundFontPresets* presets = font(line.path);
        if (!presets) return true;
        SoundFontImportOptions options;
        // Asking only for the free programs keeps those that earlier lines have filled.
        for (int p = 0; p < 128; ++p)
            if (map.paths[size_t(p)].empty()) options.programs.push_back(p);
        options.drums = map.drumKits.empty();
        // With every program filled and a kit present there is nothing to take, so no conversion
        // is run.
        if (options.programs.empty() && !options.drums) return true;
        SoundFontImportResult sub;
        SoundFontInstruments got;
        // The files get names of their own beside the patch set: for the stem "gm" and
        // "strings.sf2" the prefix is "gm-strings-".
        const std::string prefix = stem_ + "-" + fs::path(line.path).stem().string() + "-";
        if (!ImportSoundFontInstruments(*presets, dir_.string(), prefix, options, sub, got, error)) {
            result_.warnings.insert(result_.warnings.end(), sub.warnings.begin(), sub.warnings.end());
            // A SoundFont with nothing for the free programs is no failure of the whole import.
            if (sub.programs == 0 && sub.drumKits == 0 && error.find("nothing to import") != std::string::npos) {
                // The test above goes by the wording of the error, so "nothing to import" must
                // stay in that message. The error becomes a warning and is cleared, because the
                // import goes on.
                result_.warnings.push_back(error);
                error.clear();
                return true;
            }
            return false;
        }
        result_.warnings.insert(result_.warnings.end(), sub.warnings.begin(), sub.warnings.end());
        // Only what was delivered is copied; a program the SoundFont lacks stays free for the
        // lines that follow.
        for (int p = 0; p < 128; ++p)
            if (!got.paths[size_t(p)].empty()) {
                map.paths[size_t(p)] = got.paths[size_t(p)];
                map.names[size_t(p)] = got.names[size_t(p)];
                map.keyNotes[size_t(p)] = got.keyNotes[size_t(p)];
                map.velocityDepths[size_t(p)] = got.velocityDepths[size_t(p)];
            }
        if (!got.drumKits.empty()) map.drumKits = got.drumKits;
        return true;
    }

    // A program line: the GUS patch itself, or the XI of a SoundFont preset.
    bool programLine(const TimidityPatch& patch, Mapping& map, std::string& error) {
        const size_t p = size_t(patch.number);
        // A program filled by an order 0 SoundFont is kept, and the patch line for it is passed
        // over.
        if (patch.path.empty() || !map.paths[p].empty()) return true;
        if (!patch.soundFont) {
            if (!IsInstrumentFile(patch.path)) {
                result_.warnings.push_back(patch.path + ": not an instrument file");
                return true;
            }
            // The patch set will point to the patch file where it lies; nothing is converted or
            // written for it.
            map.paths[p] = patch.path;
            map.names[p] = programName(patch.name);
            return true;
        }
        SoundFontPresets* presets = font(patch.path);
        if (!presets) return true;
        const Sf2Preset* preset = presets->find(patch.fontBank, patch.fontProgram);
        if (!preset) {
            result_.warnings.push_back(patch.path + ": no preset " + std::to_string(patch.fontBank) + ":" +
                                       std::to_string(patch.fontProgram) + " for program " +
                                       std::to_string(patch.number));
            return true;
        }
        XiInstrument xi;
        Sf2KeyNotes keyNotes;
        int16_t velocityDepth = 0;
        // The presets' own failure ends the import with its error, unlike a missing preset or one
        // without samples, which costs only this program.
        if (!presets->melodic(*preset, xi, error, result_.warnings, &keyNotes, &velocityDepth)) return false;
        if (xi.samples.empty()) {
            result_.warnings.push_back("preset \"" + preset->name + "\" has no sample data");
            return true;
        }
        // The options must be in the samples before the file is written, as the mapping has no
        // place for them.
        for (XiSample& s : xi.samples) applyOptions(patch, s);
        char number[8];
        // The number is within 0..127, so three digits and the terminator fit: program 24 of stem
        // "gm" is written as "gm-024.xi".
        std::snprintf(number, sizeof number, "%03d", patch.number);
        const std::string path = (dir_ / (stem_ + "-" + number + ".xi")).string();
        if (ReplaceStatus s = writeXiInstrument(path, xi); s != ReplaceStatus::Ok) {
            error = "can't write " + path + ": " + replaceStatusText(s);
            return false;
        }
        // Filled in only after the file is written, so a failed write leaves no path to it in the
        // mapping.
        map.paths[p] = path;
        map.names[p] = preset->name;
        map.keyNotes[p] = keyNotes;
        map.velocityDepths[p] = velocityDepth;
        return true;
    }

    // Drumset 0's notes: GUS patches, or a SoundFont preset at a key.
    DrumNoteFile drumNote(const TimidityPatch& d) {
        // For a plain patch the read function stays empty and path names the file itself.
        DrumNoteFile note{d.number, d.path, d.amplification, {}};
        if (!d.soundFont || d.path.empty()) return note;
        // From here on path is a description and no file name, for example "kit.sf2, preset 128:0
        // at key 36"; the sample comes from the read function.
        note.path = d.path + ", preset " + std::to_string(d.fontBank) + ":" + std::to_string(d.fontProgram) +
                    " at key " + std::to_string(d.fontKey >= 0 ? d.fontKey : d.number);
        // The function holds its own copy of the patch line but only a pointer to the importer, so
        // it must be called while the importer exists. The SoundFont is opened when the function
        // first needs it.
        note.read = [this, d](XiSample& sample, InstrumentBody& body) {
            SoundFontPresets* presets = font(d.path);
            const Sf2Preset* preset = presets ? presets->find(d.fontBank, d.fontProgram) : nullptr;
            if (!preset || !presets->keySample(*preset, d.fontKey >= 0 ? d.fontKey : d.number, sample, body))
                return false;
            // Only the panning is set here: the amplification has already been passed on in the
            // note, and applying it to the sample as well would count it twice.
            if (d.hasPan) sample.header.panning = uint8_t(std::clamp(128 + d.pan * 127 / 100, 0, 255));
            return true;
        };
        return note;
    }

private:
    fs::path dir_;
    std::string stem_;
    TimidityImportResult& result_;
    // Keyed by path, so that several lines naming one SoundFont share a single open copy.
    std::map<std::string, std::unique_ptr<SoundFontPresets>> fonts_;
};

} // namespace

bool ImportTimidity(const std::string& cfgPath, const std::string& patchSetPath, Settings& settings,
                    TimidityImportResult& result, std::string& error) {
    // Cleared first, so warnings gathered before a failure belong to this import alone.
    result = TimidityImportResult{};
    TimidityConfig config;
    std::string why;
    if (!ReadTimidityConfig(cfgPath, config, &why)) {
        error = cfgPath + ": can't read the configuration: " + why;
        return false;
    }
    result.warnings = config.warnings;
    const std::string kvp = patchSavePath(patchSetPath);
    std::error_code ec;
    // Made absolute because the paths of the XI files are built from this directory.
    const fs::path kvpPath = fs::absolute(fs::path(kvp), ec).lexically_normal();
    // The directory must exist before the first XI file is written, which happens well before the
    // patch set itself is saved.
    fs::create_directories(kvpPath.parent_path(), ec);
    const std::string stem = kvpPath.stem().string();
    TimidityImporter importer(kvpPath.parent_path(), stem, result);
    Mapping map;

    // At most 128 patch lines, one step per SoundFont and a final one, as each program number
    // occurs once. The cap keeps the total within int16_t.
    ProgInt progress(int16_t(std::min<size_t>(128 + config.soundFonts.size() + 2, 30000)), kTimidityImportTitle);
    auto step = [&] {
        progress.Step();
        PumpMessage();
    };
    // The SoundFonts of "soundfont" lines come before the patch lines (order
    // 0) or after them (order 1); of several, the later line comes first.
    // A configuration without bank 0 (a GS supplement) plays each program
    // from the lowest bank that has it.
    std::vector<TimidityPatch> programs = config.programs;
    if (programs.empty() && !config.otherBanks.empty()) {
        result.warnings.push_back(cfgPath +
                                  ": the configuration has no bank 0 (a GS supplement?): each program comes from the "
                                  "lowest bank that has it");
        // If program 5 occurs in banks 8 and 1, the entry from bank 1 is used, whichever was read
        // first. This also leaves one entry per program, as the progress total expects.
        for (const TimidityPatch& p : config.otherBanks) {
            auto same = std::find_if(programs.begin(), programs.end(),
                                     [&](const TimidityPatch& q) { return q.number == p.number; });
            if (same == programs.end()) programs.push_back(p);
            else if (p.bank < same->bank) *same = p;
        }
    }
    // The first pass handles only the SoundFonts of order 0. The second starts with the patch
    // lines and drums and then takes the SoundFonts of order 1, which therefore get only what is
    // still free.
    for (int order : {0, 1}) {
        if (order == 1) {
            for (const TimidityPatch& patch : programs) {
                step();
                if (!importer.programLine(patch, map, error)) return false;
            }
            // Drum notes are used only if no order 0 SoundFont brought a kit; kits built here in
            // turn stop the later SoundFonts from adding theirs.
            if (map.drumKits.empty()) {
                std::vector<DrumNoteFile> drums;
                for (const TimidityPatch& d : config.drums) drums.push_back(importer.drumNote(d));
                InstrumentDrumKits kits = buildDrumKitsFromFiles(drums, "Drums");
                result.warnings.insert(result.warnings.end(), kits.warnings.begin(), kits.warnings.end());
                // One file per kit, numbered from 1: "gm-drums1.xi", "gm-drums2.xi".
                for (size_t k = 0; k < kits.kits.size(); ++k) {
                    const std::string path =
                        (kvpPath.parent_path() / (stem + "-drums" + std::to_string(k + 1) + ".xi")).string();
                    if (ReplaceStatus s = writeXiInstrument(path, kits.kits[k]); s != ReplaceStatus::Ok) {
                        error = "can't write " + path + ": " + replaceStatusText(s);
                        return false;
                    }
                    map.drumKits.push_back(path);
                }
                result.drumNotes = kits.notesMapped;
            }
        }
        // Runs backwards because the first to fill a program keeps it, which gives the later line
        // the priority.
        for (auto line = config.soundFonts.rbegin(); line != config.soundFonts.rend(); ++line) {
            if (line->order != order) continue;
            step();
            // Taken before the call to tell whether this very line brought the kits; their notes
            // are not known yet, which -1 marks.
            const bool hadDrums = !map.drumKits.empty();
            if (!importer.soundFontLine(*line, map, error)) return false;
            if (!hadDrums && !map.drumKits.empty()) result.drumNotes = -1; // counted below
        }
    }
    step();
    result.programs = map.programs();
    result.drumKits = int(map.drumKits.size());
    if (result.drumNotes < 0) {
        // Drum notes of a SoundFont's kits: the notes their note maps play.
        result.drumNotes = 0;
        for (const std::string& kit : map.drumKits) {
            // The guard keeps the kit open while the two calls after it, which take no file
            // argument, read from it; it must stay in scope until the header is read.
            const InstrumentFileGuard file(kit);
            InstrumentHeader ih{};
            if (file.opened() && DetectInstrumentFormat() == 1 && GetInstrumentHeader(ih))
                for (uint8_t s : ih.body.noteMap) result.drumNotes += s != 0;
        }
    }
    // Checked before saving, so an empty result does not write a patch set.
    if (result.programs == 0 && result.drumKits == 0) {
        error = cfgPath + ": nothing to import: no program of bank 0 and no drum of drumset 0 could be found";
        return false;
    }
    // Set only when there is something to save, and set even if the save that follows fails.
    result.patchSetPath = kvpPath.string();
    return writeImportedPatchSet(map, result.patchSetPath, settings, error);
}

} // namespace korven
