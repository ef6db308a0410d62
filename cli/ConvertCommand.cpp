#include "ConvertCommand.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

#include "ImportCommands.h"
#include "OutputInUse.h"
#include "Summary.h"
#include "engine/driver/ConversionDriver.h"
#include "engine/driver/ConversionErrorText.h"
#include "engine/midi/MidiFile.h"
#include "instruments/access/InstrumentFile.h"
#include "platform/FilesInUse.h"
#include "platform/TerminalProgress.h"
#include "settings/DefaultPatchSet.h"
#include "settings/PatchSetFile.h"
#include "settings/SettingsFile.h"

namespace korven::cli {

namespace fs = std::filesystem;

namespace {

void printMessage(const Message& m) { std::cerr << "korven-convert: " << m.title << ": " << m.text << "\n"; }

// One input of the run: a MIDI file named on the command line or found in a
// directory, or a name that is neither (error says why).
struct Input {
    std::string path;
    std::string error;
};

// The MIDI files named on the command line: files as given, directories
// searched (recursively) for convertible MIDI files, in name order. A name
// that does not exist stays an input with its error; a directory without
// MIDI files is named on stderr and gives none.
std::vector<Input> collectInputs(const std::vector<std::string>& names) {
    std::vector<Input> inputs;
    for (const std::string& name : names) {
        std::error_code ec;
        if (fs::is_directory(name, ec)) {
            std::vector<std::string> found;
            for (auto it = fs::recursive_directory_iterator(name, fs::directory_options::skip_permission_denied, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                if (it->is_regular_file(ec) && IsConvertibleMidiFile(it->path().string()))
                    found.push_back(it->path().string());
            }
            if (found.empty()) std::cerr << "korven-convert: " << name << ": no MIDI files found\n";
            std::sort(found.begin(), found.end());
            for (std::string& f : found) inputs.push_back({std::move(f), {}});
        } else if (fs::exists(name, ec)) {
            inputs.push_back({name, {}});
        } else {
            std::cerr << "korven-convert: " << name << ": no such file or directory\n";
            inputs.push_back({name, "no such file or directory"});
        }
    }
    return inputs;
}

// "-o -" writes the module to standard output: the path that names this
// process's descriptor 1, which the safe replace writes into.
constexpr const char* kStandardOutputPath = "/dev/stdout";

bool writesModuleToStandardOutput(const CliRequest& request) { return request.output && *request.output == "-"; }

// Where the summary goes: standard output, unless the module goes there.
std::ostream& reportStream(const CliRequest& request) {
    return writesModuleToStandardOutput(request) ? std::cerr : std::cout;
}

std::string modulePathFor(const CliRequest& request, const std::string& input) {
    if (writesModuleToStandardOutput(request)) return kStandardOutputPath;
    if (request.output) return *request.output;
    std::string beside = korven::modulePathFor(input);
    if (request.outputDir) return (fs::path(*request.outputDir) / fs::path(beside).filename()).string();
    return beside;
}

// Where an input's module goes, or why it may not be written.
struct ModuleTarget {
    std::string path;
    std::string refusal; // empty when the module may be written
};

// Marks every file the run reads as in use (FilesInUse.h), so that no module
// takes its place: the MIDI files, the settings file, the patch set, every
// instrument it names and the SoundFont.
void markFilesOfTheRun(const CliRequest& request, const Settings& settings, const std::vector<Input>& inputs) {
    for (const Input& input : inputs)
        if (input.error.empty()) markFileInUse(input.path, "the MIDI file");
    markSettingsFileInUse(request);
    markFileInUse(settings.PatchConfigFile, "the patch set");
    if (request.soundfont) markFileInUse(*request.soundfont, "the SoundFont");
    for (const auto& path : settings.ProgramInst) markFileInUse(path, "the instrument");
    for (const auto& path : settings.DrumInst) markFileInUse(path, "the drum kit");
}

// The module path of each input. A module must not replace another input's
// module (same names in different directories with --output-dir), nor any
// file the run reads (markFilesOfTheRun: a MIDI file named song.XM beside
// song.mid, -o naming an input, the patch set or an instrument): the files
// themselves are compared, so that links and other spellings of a path are
// caught.
std::vector<ModuleTarget> moduleTargets(const CliRequest& request, const std::vector<Input>& inputs) {
    std::vector<ModuleTarget> targets;
    std::map<std::string, size_t> seen;
    for (const Input& input : inputs) {
        ModuleTarget target{modulePathFor(request, input.path), {}};
        std::error_code ec;
        std::string key = fs::weakly_canonical(fs::absolute(target.path), ec).string();
        if (ec) key = target.path;
        if (!seen.emplace(key, targets.size()).second)
            target.refusal = "Another input is written to the same module path: " + target.path;
        if (const std::optional<std::string> used = fileInUse(target.path))
            target.refusal = "The module " + target.path + " would replace " + *used;
        targets.push_back(std::move(target));
    }
    return targets;
}

FileReport convertOne(const CliRequest& request, const Settings& base, const std::vector<Message>& runErrors,
                      const Input& input, const ModuleTarget& target) {
    FileReport report;
    report.input = input.path;
    if (!input.error.empty()) {
        report.inputMissing = true;
        report.messages.push_back({input.error, "File Error", false});
        return report;
    }
    // The run's own failures (a patch set that could not be loaded) keep
    // every file from being converted.
    if (!runErrors.empty()) {
        report.messages = runErrors;
        return report;
    }
    if (!target.refusal.empty() && !request.dryRun) {
        report.messages.push_back({target.refusal, "File Error", false});
        return report;
    }
    const std::string& module = target.path;
    if (input.path.size() >= sizeof base.MidiFile) {
        report.messages.push_back({"The path is too long: at most " + std::to_string(sizeof base.MidiFile - 1) +
                                       " characters can be converted",
                                   "MIDI File Error", false});
        return report;
    }
    // Each conversion has its own copy, on the heap: the record is large.
    auto own = std::make_unique<Settings>(base);
    Settings& settings = *own;
    setCurrentSettings(&settings);
    setText(settings.MidiFile, input.path);
    auto collect = [&report](const Message& m) { report.messages.push_back(m); };
    std::unique_ptr<Conversion> conversion = RunConvert(settings, collect);
    if (!conversion) {
        setCurrentSettings(nullptr);
        return report;
    }
    report.results = collectResults(conversion->midiInfo(), conversion->stats(), settings);
    report.results.grid = conversion->grid().rowsPerWholeNote();
    if (request.dryRun) {
        report.converted = true;
    } else {
        if (conversion->StreamAs(module, &report.moduleBytes)) {
            report.converted = true;
            report.module = module;
        } else {
            report.messages.push_back({ConversionErrorText(), "File Error", true});
        }
    }
    conversion.reset();
    setCurrentSettings(nullptr);
    return report;
}

// The message of a conversion that ended in an exception: memory that ran
// out (std::bad_alloc, or a size no container can hold) says so.
std::string exceptionMessage(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e))
        return "Can't allocate the required memory";
    return e.what();
}

// convertOne, with an exception (memory that runs out, above all) made an
// error of this file: the other files of the run go on, and the run ends as
// it would with any failed file. An exception must not leave a worker
// thread (that would abort).
FileReport convertOneGuarded(const CliRequest& request, const Settings& base, const std::vector<Message>& runErrors,
                             const Input& input, const ModuleTarget& target) {
    std::string failure;
    try {
        return convertOne(request, base, runErrors, input, target);
    } catch (const std::exception& e) { failure = exceptionMessage(e); }
    setCurrentSettings(nullptr);
    CloseInstrumentFile();
    FileReport report;
    report.input = input.path;
    report.messages.push_back({failure, "Conversion Error", false});
    return report;
}

// Prints the reports in input order as soon as each and those before it are done.
class OrderedPrinter {
public:
    OrderedPrinter(const CliRequest& request, size_t count) : request_(request), reports_(count), done_(count) {}

    void finished(size_t index, FileReport report) {
        std::lock_guard<std::mutex> lock(mutex_);
        reports_[index] = std::move(report);
        done_[index] = true;
        while (next_ < reports_.size() && done_[next_]) {
            const FileReport& r = reports_[next_];
            // A name that does not exist was reported on stderr already.
            const bool missing = r.inputMissing;
            if (!request_.json && !request_.quiet && !missing) reportStream(request_) << textReport(r) << std::flush;
            if (request_.quiet && !r.converted && !missing)
                for (const Message& m : r.messages) printMessage(m);
            ++next_;
        }
    }
    const std::vector<FileReport>& reports() const { return reports_; }

private:
    const CliRequest& request_;
    std::mutex mutex_;
    std::vector<FileReport> reports_;
    std::vector<bool> done_;
    size_t next_ = 0;
};

// Loads the settings file that --settings names. One that is too large or
// can't be read is an error of the run (the message), not a run with the
// defaults: it was asked for by name.
std::optional<Message> loadNamedSettingsFile(Settings& settings, const std::string& path) {
    IniFile ini;
    const IniFile::LoadStatus status = ini.load(path);
    if (status == IniFile::LoadStatus::TooLarge)
        return Message{"The settings file - " + path + " - is larger than 1 MB and can't be read",
                       kSettingsFileErrorTitle, false};
    if (status == IniFile::LoadStatus::Unreadable)
        return Message{"The settings file - " + path + " - can't be read", kSettingsFileErrorTitle, false};
    LoadSettings(settings, ini);
    return std::nullopt;
}

} // namespace

bool prepareSettings(const CliRequest& request, Settings& settings, std::vector<Message>* runErrors) {
    if (request.noSettingsFile) {
        settings = defaultSettings();
    } else {
        settings = zeroSettings();
        if (request.settingsFile) {
            if (!fs::is_regular_file(*request.settingsFile)) {
                std::cerr << "korven-convert: settings file " << *request.settingsFile << " does not exist\n";
                return false;
            }
            if (const std::optional<Message> error = loadNamedSettingsFile(settings, *request.settingsFile)) {
                printMessage(*error);
                if (runErrors) runErrors->push_back(*error);
            }
        } else {
            LoadSettings(settings, printMessage);
        }
    }
    auto patchError = [runErrors](const Message& m) {
        printMessage(m);
        if (runErrors) runErrors->push_back(m);
    };
    if (request.noPatches) {
        settings.PatchConfigFile[0] = '\0';
    } else if (request.soundfont) {
        // An import that fails is an error of the run, as a patch set that
        // can't be read is: every input reports it.
        std::string importError;
        const std::optional<std::string> patchSet = soundFontPatchSet(request, importError);
        if (patchSet) LoadPatchSetFile(settings, *patchSet, patchError);
        else if (runErrors) runErrors->push_back(Message{importError, "SoundFont import"});
    } else if (request.patches) {
        LoadPatchSetFile(settings, *request.patches, patchError);
    } else {
        useBundledPatchSetWhenAbsent(settings);
        StartupPatchLoad(settings, patchError);
    }
    for (const auto& apply : request.overrides) apply(settings);
    return true;
}

int runConvert(const CliRequest& request) {
    auto base = std::make_unique<Settings>();
    std::vector<Message> runErrors;
    if (!prepareSettings(request, *base, &runErrors)) return kExitUsage;
    const std::vector<Input> inputs = collectInputs(request.inputs);
    if (inputs.empty()) {
        std::cerr << "korven-convert: nothing to convert\n";
        if (request.json) std::cout << jsonReports({});
        return kExitNothingToConvert;
    }
    const size_t files =
        size_t(std::count_if(inputs.begin(), inputs.end(), [](const Input& i) { return i.error.empty(); }));
    if (request.output && files > 1) {
        std::cerr << "korven-convert: -o/--output takes exactly one MIDI file, and " << files << " were found\n";
        return kExitUsage;
    }
    markFilesOfTheRun(request, *base, inputs);
    // A dry run writes nothing: its inputs need no module paths, and finding
    // them (every path resolved, every module looked up) is work done on
    // one thread before the conversions start.
    const std::vector<ModuleTarget> modules =
        request.dryRun ? std::vector<ModuleTarget>(inputs.size()) : moduleTargets(request, inputs);

    OrderedPrinter printer(request, inputs.size());
    const bool showBar = request.jobs == 1 && !request.quiet && !request.json && isatty(STDERR_FILENO);
    std::atomic<size_t> next{0};
    auto worker = [&] {
        TerminalProgress bar;
        ProgressSink* previous = showBar ? setProgressSink(&bar) : nullptr;
        for (size_t i = next++; i < inputs.size(); i = next++)
            printer.finished(i, convertOneGuarded(request, *base, runErrors, inputs[i], modules[i]));
        if (showBar) setProgressSink(previous);
    };
    const size_t threads = std::min<size_t>(size_t(request.jobs), inputs.size());
    if (threads <= 1) {
        worker();
    } else {
        std::vector<std::thread> pool;
        for (size_t t = 0; t < threads; ++t) pool.emplace_back(worker);
        for (auto& th : pool) th.join();
    }

    if (request.json) reportStream(request) << jsonReports(printer.reports());
    const size_t ok = size_t(std::count_if(printer.reports().begin(), printer.reports().end(),
                                           [](const FileReport& r) { return r.converted; }));
    if (ok == inputs.size()) return kExitOk;
    return ok == 0 ? kExitAllFailed : kExitSomeFailed;
}

} // namespace korven::cli
