#include "SoundFontImport.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <future>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>

#include "SoundFontInstrument.h"
#include "SoundFontRegions.h"
#include "platform/Progress.h"
#include "platform/SafeReplace.h"
#include "settings/PatchSetFile.h"

namespace fs = std::filesystem;

namespace korven {

namespace {

constexpr size_t kMaxProgramName = 29;

// Letters, digits and a few marks survive in file names; the rest become '_'.
std::string fileNameText(const std::string& name) {
    std::string out;
    for (char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        out += keep ? c : '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

std::string programStem(int program, const std::string& name) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", program);
    const std::string text = fileNameText(name);
    return text.empty() ? number : std::string(number) + "-" + text;
}

bool writeXi(const std::string& path, const XiInstrument& xi, std::string& error) {
    if (path.size() > kMaxPathChars) {
        error = path + ": longer than a path of this system";
        return false;
    }
    const ReplaceStatus status = writeXiInstrument(path, xi);
    if (status == ReplaceStatus::Ok) return true;
    error = "can't write " + path + ": " + replaceStatusText(status);
    return false;
}

std::vector<int> programList(const SoundFontImportOptions& options) {
    std::vector<int> list = options.programs;
    if (list.empty())
        for (int p = 0; p < 128; ++p) list.push_back(p);
    list.erase(std::remove_if(list.begin(), list.end(), [](int p) { return p < 0 || p > 127; }), list.end());
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

bool hasMelodicBank(const SoundFont& font, int bank) {
    return std::any_of(font.presets.begin(), font.presets.end(), [&](const Sf2Preset& p) { return p.bank == bank; });
}

// A SoundFont without bank 0 (a GS supplement): the program from the lowest
// melodic bank that has it.
const Sf2Preset* lowestBankPreset(const SoundFont& font, int program) {
    const Sf2Preset* best = nullptr;
    for (const Sf2Preset& p : font.presets)
        if (p.program == program && p.bank < kPercussionBank && (!best || p.bank < best->bank)) best = &p;
    return best;
}

// The bank-128 presets other than the General MIDI kit, for the warning
// that says they are not taken as one.
std::string otherKits(const SoundFont& font) {
    std::string text;
    int count = 0;
    for (const Sf2Preset& p : font.presets) {
        if (p.bank != kPercussionBank) continue;
        if (++count <= 3) text += (text.empty() ? "" : ", ") + std::to_string(p.program) + " \"" + p.name + "\"";
    }
    if (count > 3) text += ", ...";
    return text;
}

// The preset a program is taken from, and where it was found.
struct ProgramPreset {
    const Sf2Preset* preset = nullptr;
    bool fromBankZero = false;  // the bank asked for lacks it
    bool fromOtherBank = false; // a SoundFont without bank 0: the lowest bank that has it
};

ProgramPreset programPreset(const SoundFontPresets& presets, const SoundFontImportOptions& options, bool gsSupplement,
                            int program) {
    ProgramPreset p;
    p.preset = presets.find(options.bank, program);
    if (!p.preset && options.bank != 0 && (p.preset = presets.find(0, program))) p.fromBankZero = true;
    if (!p.preset && gsSupplement && (p.preset = lowestBankPreset(presets.font(), program)) &&
        p.preset->bank != options.bank)
        p.fromOtherBank = true;
    return p;
}

// A melodic instrument built and written ahead of the import's turn for
// it: its file is written and synced to a temporary beside its path, and
// the import commits it (renames it into place) in program order.
struct PrebuiltXi {
    bool built = false;                   // false: its sample data couldn't be read
    bool hasSamples = false;              // none: nothing was written
    Sf2KeyNotes keyNotes;                 // the program's key table, when its keys need one
    int16_t velocityDepth = 0;            // and its velocity depth
    std::unique_ptr<SafeReplace> replace; // null when the path is too long to write
};

// The work ahead of an import: each job a preset and the XI path of its program.
struct PrebuildJob {
    const Sf2Preset* preset = nullptr;
    std::string path;
};

PrebuiltXi buildAndWrite(const SoundFont& font, const PrebuildJob& job, SoundFontSamples& samples) {
    PrebuiltXi out;
    XiInstrument xi;
    out.built = buildMelodicInstrument(font, *job.preset, samples, xi, &out.keyNotes, &out.velocityDepth);
    out.hasSamples = !xi.samples.empty();
    if (!out.built || !out.hasSamples || job.path.size() > kMaxPathChars) return out;
    const std::vector<uint8_t> bytes = xiInstrumentBytes(xi);
    out.replace = std::make_unique<SafeReplace>(job.path);
    if (out.replace->isOpen()) {
        out.replace->file().write(bytes.data(), bytes.size()); // a short write makes the sync or commit fail
        out.replace->syncAhead();
    }
    return out;
}

// What writeXi gives for a file written ahead: the same checks and errors.
bool commitXi(const std::string& path, PrebuiltXi& xi, std::string& error) {
    if (path.size() > kMaxPathChars) {
        error = path + ": longer than a path of this system";
        return false;
    }
    const ReplaceStatus status = xi.replace->isOpen() ? xi.replace->commit() : xi.replace->status();
    if (status == ReplaceStatus::Ok) return true;
    error = "can't write " + path + ": " + replaceStatusText(status);
    return false;
}

// About how long a preset takes to build: the sample frames its regions
// read (each is filtered, and mixed where it is layered).
uint64_t buildCost(const SoundFont& font, const Sf2Preset& preset) {
    uint64_t frames = 0;
    for (const Sf2Region& r : presetRegions(font, preset)) {
        const Sf2Sample& s = font.samples[r.sample];
        frames += s.end > s.start ? s.end - s.start : 0;
    }
    return frames;
}

// The melodic instruments of an import built and written ahead, on threads
// of their own, each with a reader of its own, the costliest first so that
// no long one is left to the end. The import takes them in the order it
// would build them one after the other and commits their files then, so
// that its files, warnings and errors are the same (what it stops before is
// discarded). Waiting ones hold only their synced temporary files.
class PrebuiltPresets {
public:
    PrebuiltPresets(const SoundFont& font, std::vector<PrebuildJob> jobs,
                    std::vector<std::unique_ptr<SoundFontSamples>> readers)
        : font_(font), jobs_(std::move(jobs)), slots_(jobs_.size()), readers_(std::move(readers)) {
        std::vector<uint64_t> cost;
        for (const PrebuildJob& job : jobs_) cost.push_back(buildCost(font_, *job.preset));
        order_.resize(jobs_.size());
        std::iota(order_.begin(), order_.end(), size_t(0));
        std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) { return cost[a] > cost[b]; });
        for (auto& reader : readers_) {
            try {
                threads_.emplace_back([this, r = reader.get()] { work(*r); });
            } catch (const std::system_error&) {
                break; // the threads there are build it all
            }
        }
    }
    // Threads building: none when the system would start none.
    size_t threads() const { return threads_.size(); }
    ~PrebuiltPresets() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    PrebuiltPresets(const PrebuiltPresets&) = delete;
    PrebuiltPresets& operator=(const PrebuiltPresets&) = delete;

    // The instrument of jobs[index], indexes taken in turn from 0. What
    // building it threw is thrown here.
    PrebuiltXi take(size_t index) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return slots_[index].done; });
        Slot slot = std::move(slots_[index]);
        slots_[index] = Slot{};
        lock.unlock();
        if (slot.failure) std::rethrow_exception(slot.failure);
        return std::move(slot.xi);
    }

private:
    struct Slot {
        bool done = false;
        PrebuiltXi xi;
        std::exception_ptr failure;
    };

    void work(SoundFontSamples& samples) {
        for (;;) {
            size_t index = 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_ || next_ >= order_.size()) return;
                index = order_[next_++];
            }
            Slot slot;
            try {
                slot.xi = buildAndWrite(font_, jobs_[index], samples);
            } catch (...) { slot.failure = std::current_exception(); }
            slot.done = true;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slots_[index] = std::move(slot);
            }
            changed_.notify_all();
        }
    }

    const SoundFont& font_;
    const std::vector<PrebuildJob> jobs_;
    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<SoundFontSamples>> readers_;
    std::vector<size_t> order_; // of building
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t next_ = 0; // in order_
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// Threads that build and write instruments ahead of the import: enough to
// keep the disk busy on a machine with cores to spare, none for one preset.
constexpr unsigned kMaxBuildThreads = 12;

std::unique_ptr<PrebuiltPresets> prebuild(const SoundFontPresets& presets, std::vector<PrebuildJob> jobs) {
    const unsigned threads =
        std::min({std::max(1u, std::thread::hardware_concurrency()), kMaxBuildThreads, unsigned(jobs.size())});
    if (threads < 2) return nullptr;
    std::vector<std::unique_ptr<SoundFontSamples>> readers;
    for (unsigned t = 0; t < threads; ++t) {
        auto reader = presets.separateReader();
        if (!reader) return nullptr; // built here, one after the other, with the import's own reader
        readers.push_back(std::move(reader));
    }
    auto prebuilt = std::make_unique<PrebuiltPresets>(presets.font(), std::move(jobs), std::move(readers));
    return prebuilt->threads() > 0 ? std::move(prebuilt) : nullptr;
}

} // namespace

void clearPatchSetFields(Settings& settings) {
    for (int p = 0; p < 128; ++p) {
        settings.ProgramName[p][0] = '\0';
        settings.ProgramInst[p][0] = '\0';
        settings.ModSens[p] = 2;
        clearInstrumentTables(settings, p);
    }
    for (auto& d : settings.DrumInst) d[0] = '\0';
    settings.DrumChan = 10;
}

bool SoundFontPresets::open(const std::string& path, std::string& error, std::vector<std::string>& warnings) {
    path_ = path;
    const SoundFontError e = ReadSoundFont(path, font_);
    for (const std::string& w : font_.warnings) warnings.push_back(path + ": " + w);
    if (e != SoundFontError::None) {
        error = path + ": " + soundFontErrorText(e);
        return false;
    }
    if (!samples_->open(path, font_)) {
        error = path + ": " + soundFontErrorText(SoundFontError::CantOpen);
        return false;
    }
    return true;
}

const Sf2Preset* SoundFontPresets::find(int bank, int program) const {
    for (const Sf2Preset& p : font_.presets)
        if (p.bank == bank && p.program == program) return &p;
    return nullptr;
}

void SoundFontPresets::noteCut(const Sf2Preset& preset, std::vector<std::string>& warnings) const {
    bool cut = false;
    presetRegions(font_, preset, &cut);
    if (cut)
        warnings.push_back(path_ + ": preset \"" + preset.name + "\" pairs more zones than are taken (" +
                           std::to_string(kMaxPresetRegions) + " regions): the rest are left out");
}

bool SoundFontPresets::melodic(const Sf2Preset& preset, XiInstrument& out, std::string& error,
                               std::vector<std::string>& warnings, Sf2KeyNotes* keyNotes, int16_t* velocityDepth) {
    noteCut(preset, warnings);
    if (buildMelodicInstrument(font_, preset, *samples_, out, keyNotes, velocityDepth)) return true;
    error = path_ + ": the sample data of \"" + preset.name + "\" can't be read";
    return false;
}

bool SoundFontPresets::builtElsewhere(const Sf2Preset& preset, bool built, std::string& error,
                                      std::vector<std::string>& warnings) {
    noteCut(preset, warnings);
    if (built) return true;
    error = path_ + ": the sample data of \"" + preset.name + "\" can't be read";
    return false;
}

std::unique_ptr<SoundFontSamples> SoundFontPresets::separateReader() const {
    if (!font_.compressed.empty()) return nullptr;
    auto reader = std::make_unique<SoundFontSamples>();
    if (!reader->open(path_, font_)) return nullptr;
    return reader;
}

bool SoundFontPresets::drumKits(const Sf2Preset& preset, Sf2DrumKits& out, std::string& error,
                                std::vector<std::string>& warnings) {
    noteCut(preset, warnings);
    if (buildDrumKits(font_, preset, *samples_, out)) return true;
    error = path_ + ": the sample data of \"" + preset.name + "\" can't be read";
    return false;
}

bool SoundFontPresets::keySample(const Sf2Preset& preset, int key, XiSample& sample, InstrumentBody& body) {
    return buildKeySample(font_, preset, key, *samples_, sample, body);
}

bool ImportSoundFontInstruments(SoundFontPresets& presets, const std::string& dir, const std::string& prefix,
                                const SoundFontImportOptions& options, SoundFontImportResult& result,
                                SoundFontInstruments& out, std::string& error) {
    const std::string& sf2Path = presets.path();
    const SoundFont& font = presets.font();
    const bool gsSupplement = !hasMelodicBank(font, 0);
    if (gsSupplement)
        result.warnings.push_back(sf2Path +
                                  ": the SoundFont has no bank 0 (a GS supplement?): each program comes from the "
                                  "lowest bank that has it");
    const std::vector<int> programs = programList(options);
    auto xiPath = [&](int program, const Sf2Preset& preset) {
        return (fs::path(dir) / (prefix + programStem(program, preset.name) + ".xi")).string();
    };
    std::vector<ProgramPreset> chosen;
    std::vector<PrebuildJob> jobs;
    for (int program : programs) {
        chosen.push_back(programPreset(presets, options, gsSupplement, program));
        if (chosen.back().preset) jobs.push_back({chosen.back().preset, xiPath(program, *chosen.back().preset)});
    }
    // The drum kit, the longest single build, starts first on a thread of
    // its own when the programs are built ahead too.
    const Sf2Preset* drums = options.drums ? presets.find(kPercussionBank, options.drumKit) : nullptr;
    std::future<std::pair<bool, Sf2DrumKits>> drumsAhead;
    std::shared_ptr<SoundFontSamples> drumsReader = jobs.size() > 1 ? presets.separateReader() : nullptr;
    if (drums && drumsReader) {
        try {
            drumsAhead = std::async(std::launch::async, [&font, drums, drumsReader] {
                std::pair<bool, Sf2DrumKits> kits;
                kits.first = buildDrumKits(font, *drums, *drumsReader, kits.second);
                return kits;
            });
        } catch (const std::system_error&) {
            // built in its turn here
        }
    }
    const std::unique_ptr<PrebuiltPresets> prebuilt = prebuild(presets, std::move(jobs));
    size_t taken = 0;
    ProgInt progress(int16_t(programs.size() + 1), kSoundFontImportTitle);
    for (size_t i = 0; i < programs.size(); ++i) {
        const int program = programs[i];
        progress.Step();
        PumpMessage();
        const Sf2Preset* preset = chosen[i].preset;
        result.fromBankZero += chosen[i].fromBankZero;
        result.fromOtherBanks += chosen[i].fromOtherBank;
        if (!preset) continue;
        const std::string path = xiPath(program, *preset);
        Sf2KeyNotes keyNotes;
        int16_t velocityDepth = 0;
        if (prebuilt) {
            PrebuiltXi xi = prebuilt->take(taken++);
            if (!presets.builtElsewhere(*preset, xi.built, error, result.warnings)) return false;
            if (!xi.hasSamples) {
                result.warnings.push_back("preset \"" + preset->name + "\" has no sample data");
                continue;
            }
            if (!commitXi(path, xi, error)) return false;
            keyNotes = xi.keyNotes;
            velocityDepth = xi.velocityDepth;
        } else {
            XiInstrument xi;
            if (!presets.melodic(*preset, xi, error, result.warnings, &keyNotes, &velocityDepth)) return false;
            if (xi.samples.empty()) {
                result.warnings.push_back("preset \"" + preset->name + "\" has no sample data");
                continue;
            }
            if (!writeXi(path, xi, error)) return false;
        }
        out.names[size_t(program)] = preset->name;
        out.paths[size_t(program)] = path;
        out.keyNotes[size_t(program)] = keyNotes;
        out.velocityDepths[size_t(program)] = velocityDepth;
        ++result.programs;
    }
    progress.Step();
    PumpMessage();
    if (options.drums) {
        // Only the kit at bank 128, preset 0 (or the one asked for) plays
        // General MIDI drums; the other kits of a SoundFont are sound
        // effects or other kits under other numbers.
        if (!drums && hasMelodicBank(font, kPercussionBank))
            result.warnings.push_back(sf2Path + ": no drum kit at bank 128, preset " + std::to_string(options.drumKit) +
                                      "; the SoundFont's other kits (" + otherKits(font) +
                                      ") are not taken for the General MIDI drums");
        if (drums) {
            Sf2DrumKits kits;
            if (drumsAhead.valid()) {
                std::pair<bool, Sf2DrumKits> ahead = drumsAhead.get();
                kits = std::move(ahead.second);
                if (!presets.builtElsewhere(*drums, ahead.first, error, result.warnings)) return false;
            } else if (!presets.drumKits(*drums, kits, error, result.warnings)) {
                return false;
            }
            for (size_t k = 0; k < kits.kits.size(); ++k) {
                const std::string path = (fs::path(dir) / (prefix + "drums" + std::to_string(k + 1) + ".xi")).string();
                if (!writeXi(path, kits.kits[k], error)) return false;
                out.drumKits.push_back(path);
            }
            result.drumKits = int(kits.kits.size());
            result.drumNotes = kits.notesMapped;
            result.drumNotesDropped = kits.notesDropped;
            if (kits.notesDropped)
                result.warnings.push_back(std::to_string(kits.notesDropped) +
                                          " drum notes left out: six drum kits hold 90 sounds");
        }
    }
    if (result.programs == 0 && result.drumKits == 0) {
        error = sf2Path + ": nothing to import: no program and no drum kit has sample data";
        return false;
    }
    return true;
}

bool ImportSoundFont(const std::string& sf2Path, const std::string& outDir, const SoundFontImportOptions& options,
                     Settings& settings, SoundFontImportResult& result, std::string& error) {
    result = SoundFontImportResult{};
    SoundFontPresets presets; // read before anything is created
    if (!presets.open(sf2Path, error, result.warnings)) return false;
    std::error_code ec;
    fs::create_directories(outDir, ec);
    const fs::path dir = fs::absolute(fs::path(outDir), ec).lexically_normal();
    if (!fs::is_directory(dir, ec)) {
        error = "can't create the directory " + outDir;
        return false;
    }
    SoundFontInstruments imported;
    if (!ImportSoundFontInstruments(presets, dir.string(), "", options, result, imported, error)) return false;
    const std::string name = fs::path(sf2Path).stem().string();
    result.patchSetPath = (dir / ((name.empty() ? std::string("soundfont") : name) + ".kvp")).string();
    return writeImportedPatchSet(imported, result.patchSetPath, settings, error);
}

bool writeImportedPatchSet(const SoundFontInstruments& imported, const std::string& kvpPath, Settings& settings,
                           std::string& error) {
    clearPatchSetFields(settings);
    for (int p = 0; p < 128; ++p) {
        if (imported.paths[size_t(p)].empty()) continue;
        setText(settings.ProgramName[p], imported.names[size_t(p)], kMaxProgramName);
        setText(settings.ProgramInst[p], imported.paths[size_t(p)]);
        const Sf2KeyNotes& keys = imported.keyNotes[size_t(p)];
        if (keys.present) {
            std::copy(std::begin(keys.note), std::end(keys.note), settings.ProgramKeyNotes[p]);
            settings.ProgramHasKeyNotes[p] = 1;
        }
        settings.VelocityDepth[p] = imported.velocityDepths[size_t(p)];
    }
    for (size_t k = 0; k < imported.drumKits.size() && k < std::size(settings.DrumInst); ++k)
        setText(settings.DrumInst[k], imported.drumKits[k]);
    if (ReplaceStatus s = WritePatchSet(settings, kvpPath); s != ReplaceStatus::Ok) {
        error = "can't write " + kvpPath + ": " + replaceStatusText(s);
        return false;
    }
    setText(settings.PatchConfigFile, kvpPath);
    return true;
}

} // namespace korven
