#include "ConvertCommand.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "ImportCommands.h"
#include "Summary.h"
#include "engine/ConversionDriver.h"
#include "engine/ConversionErrorText.h"
#include "engine/MidiFile.h"
#include "platform/TerminalProgress.h"
#include "settings/DefaultPatchSet.h"
#include "settings/PatchSetFile.h"
#include "settings/SettingsFile.h"

namespace korven::cli {

namespace fs = std::filesystem;

namespace {

void printMessage(const Message& m) { std::cerr << "korven-convert: " << m.title << ": " << m.text << "\n"; }

// The MIDI files named on the command line: files as given, directories
// searched (recursively) for convertible MIDI files, in name order.
std::vector<std::string> collectInputs(const std::vector<std::string>& names, bool& missing) {
    std::vector<std::string> files;
    for (const std::string& name : names) {
        std::error_code ec;
        if (fs::is_directory(name, ec)) {
            std::vector<std::string> found;
            for (auto it = fs::recursive_directory_iterator(name, fs::directory_options::skip_permission_denied, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                if (it->is_regular_file(ec) && IsConvertibleMidiFile(it->path().string()))
                    found.push_back(it->path().string());
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::exists(name, ec)) {
            files.push_back(name);
        } else {
            std::cerr << "korven-convert: " << name << ": no such file or directory\n";
            missing = true;
        }
    }
    return files;
}

std::string modulePathFor(const CliRequest& request, const std::string& input) {
    if (request.output) return *request.output;
    std::string beside = korven::modulePathFor(input);
    if (request.outputDir) return (fs::path(*request.outputDir) / fs::path(beside).filename()).string();
    return beside;
}

// The module path of each input. Two inputs that would write the same module
// (same names in different directories with --output-dir) must not replace
// each other: the later one gets an empty path and is refused.
std::vector<std::string> modulePaths(const CliRequest& request, const std::vector<std::string>& inputs) {
    std::vector<std::string> paths;
    std::map<std::string, size_t> seen;
    for (const std::string& input : inputs) {
        std::string path = modulePathFor(request, input);
        std::error_code ec;
        std::string key = fs::weakly_canonical(fs::absolute(path), ec).string();
        if (ec) key = path;
        paths.push_back(seen.emplace(key, paths.size()).second ? path : std::string());
    }
    return paths;
}

FileReport convertOne(const CliRequest& request, const Settings& base, const std::string& input,
                      const std::string& module) {
    FileReport report;
    report.input = input;
    if (module.empty() && !request.dryRun) {
        report.messages.push_back({"Another input is written to the same module path: " +
                                       modulePathFor(request, input),
                                   "File Error", false});
        return report;
    }
    if (input.size() >= sizeof base.MidiFile) {
        report.messages.push_back({"The path is too long: at most " + std::to_string(sizeof base.MidiFile - 1) +
                                       " characters can be converted",
                                   "MIDI File Error", false});
        return report;
    }
    Settings settings = base; // each conversion has its own copy
    setCurrentSettings(&settings);
    setText(settings.MidiFile, input);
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
        if (conversion->Compile()) report.moduleBytes = conversion->image().size();
        if (conversion->SaveAs(module)) {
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

// Prints the reports in input order as soon as each and those before it are done.
class OrderedPrinter {
public:
    OrderedPrinter(const CliRequest& request, size_t count) : request_(request), reports_(count), done_(count) {}

    void finished(size_t index, FileReport report) {
        std::lock_guard<std::mutex> lock(mutex_);
        reports_[index] = std::move(report);
        done_[index] = true;
        while (next_ < reports_.size() && done_[next_]) {
            if (!request_.json && !request_.quiet) std::cout << textReport(reports_[next_]) << std::flush;
            if (request_.quiet && !reports_[next_].converted)
                for (const Message& m : reports_[next_].messages) printMessage(m);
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

} // namespace

bool prepareSettings(const CliRequest& request, Settings& settings) {
    if (request.noSettingsFile) {
        settings = defaultSettings();
    } else {
        settings = zeroSettings();
        if (request.settingsFile) {
            if (!fs::is_regular_file(*request.settingsFile)) {
                std::cerr << "korven-convert: settings file " << *request.settingsFile << " does not exist\n";
                return false;
            }
            LoadSettings(settings, *request.settingsFile);
        } else {
            LoadSettings(settings);
        }
    }
    if (request.soundfont) {
        const std::optional<std::string> patchSet = soundFontPatchSet(request);
        if (!patchSet || !LoadPatchSetFile(settings, *patchSet, printMessage)) return false;
    } else if (request.patches) {
        if (!LoadPatchSetFile(settings, *request.patches, printMessage)) return false;
    } else {
        useBundledPatchSetWhenAbsent(settings);
        StartupPatchLoad(settings, printMessage);
    }
    for (const auto& apply : request.overrides) apply(settings);
    return true;
}

int runConvert(const CliRequest& request) {
    Settings base{};
    if (!prepareSettings(request, base)) return kExitUsage;
    bool missing = false;
    const std::vector<std::string> inputs = collectInputs(request.inputs, missing);
    if (inputs.empty()) {
        if (!missing) std::cerr << "korven-convert: no MIDI files found\n";
        return missing ? kExitAllFailed : kExitUsage;
    }
    if (request.output && inputs.size() != 1) {
        std::cerr << "korven-convert: -o/--output takes exactly one MIDI file, and " << inputs.size()
                  << " were found\n";
        return kExitUsage;
    }
    const std::vector<std::string> modules = modulePaths(request, inputs);

    OrderedPrinter printer(request, inputs.size());
    const bool showBar = request.jobs == 1 && !request.quiet && !request.json && isatty(STDERR_FILENO);
    std::atomic<size_t> next{0};
    auto worker = [&] {
        TerminalProgress bar;
        ProgressSink* previous = showBar ? setProgressSink(&bar) : nullptr;
        for (size_t i = next++; i < inputs.size(); i = next++) printer.finished(i, convertOne(request, base, inputs[i], modules[i]));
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

    if (request.json) std::cout << jsonReports(printer.reports());
    const size_t ok = size_t(std::count_if(printer.reports().begin(), printer.reports().end(),
                                           [](const FileReport& r) { return r.converted; }));
    if (ok == inputs.size() && !missing) return kExitOk;
    return ok == 0 ? kExitAllFailed : kExitSomeFailed;
}

} // namespace korven::cli
