/*
 * Runs three subcommands on instrument and patch-set files: turning WAVE files into XI, printing
 * what instrument files hold, and importing an UltraSound configuration. The first two take their
 * inputs one at a time, report a failure and carry on, then fold the success count into one exit
 * status; the import is a single job that stops at its first failure. The commands that write mark
 * the files they read as in use before they check the output path, and that order must stay.
 * Errors go to standard error, so the JSON on standard output stays parseable.
 */
#include "ToolCommands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

#include "ConvertCommand.h"
#include "OutputInUse.h"
#include "Summary.h"
#include "instruments/access/InstrumentFile.h"
#include "instruments/xi/WaveToXi.h"
#include "platform/FilesInUse.h"
#include "platform/NoteName.h"
#include "sets/UltraSoundImport.h"
#include "settings/PatchSetFile.h"

namespace korven::cli {

namespace {

// The full-success test comes first, so 0 of 0 counts as success. With 3 inputs, 3 done give
// kExitOk, 1 or 2 give kExitSomeFailed and 0 gives kExitAllFailed.
int statusFor(size_t ok, size_t total) {
    if (ok == total) return kExitOk;
    return ok == 0 ? kExitAllFailed : kExitSomeFailed;
}

// Holds copies of what the reader calls return, so it can be printed after the file guard is gone.
struct InstrumentInfo {
    std::string format;
    std::string name;
    struct Sample {
        std::string name;
        SampleHeader header;
    };
    std::vector<Sample> samples;
    uint8_t noteMap[96] = {};
};

// The reader calls below take no file argument, so the guard must stay alive until the last of
// them. On false, error has the reason and info may be partly filled; use info only after true.
bool readInstrumentInfo(const std::string& path, InstrumentInfo& info, std::string& error) {
    const InstrumentFileGuard file(path);
    if (!file.opened()) {
        error = "can't open the file";
        return false;
    }
    if (DetectInstrumentFormat() == 0) {
        error = "not an instrument file of a supported format (XI, PAT, SMP, IST)";
        return false;
    }
    info.format = InstrumentFormatName();
    // Zeroed and larger than the length of 22 passed on, so a name that uses its full length still
    // ends in a null.
    char name[64] = {};
    GetInstrumentName(name, 22);
    info.name = name;
    InstrumentHeader ih{};
    GetInstrumentHeader(ih);
    std::copy(std::begin(ih.body.noteMap), std::end(ih.body.noteMap), info.noteMap);
    const int count = GetSampleCount();
    for (int s = 0; s < count; ++s) {
        InstrumentInfo::Sample sample{};
        char sname[64] = {};
        GetSampleName(sname, 22, s);
        sample.name = sname;
        if (GetSampleHeader(sample.header, s) == 0) {
            // Shown as a sample, the zeroed record would look like an empty one.
            error = "can't read the header of sample " + std::to_string(s) + " (or the file does not hold its data)";
            return false;
        }
        info.samples.push_back(sample);
    }
    return true;
}

// The type byte also carries the 16-bit flag, so only the loop bits are compared. A loop value
// that is neither forward nor ping-pong reads as "none".
std::string loopKind(uint8_t type) {
    switch (type & SampleLoopMask) {
    case SampleLoopForward: return "forward";
    case SampleLoopPingPong: return "ping-pong";
    default: return "none";
    }
}

std::string textInfo(const std::string& path, const InstrumentInfo& info) {
    std::ostringstream o;
    o << path << "\n  " << info.format << ", \"" << info.name << "\", " << info.samples.size() << " samples\n";
    for (size_t s = 0; s < info.samples.size(); ++s) {
        const SampleHeader& h = info.samples[s].header;
        const bool is16 = (h.type & Sample16Bit) != 0;
        // The header gives the length in bytes, so it is halved for 16-bit data: 1000 bytes show
        // as 500 samples, but as 1000 for an 8-bit sample. The JSON form prints the bytes
        // unchanged.
        o << "  " << s << ": \"" << info.samples[s].name << "\" " << (is16 ? 16 : 8) << "-bit, "
          << (h.length.get() >> (is16 ? 1 : 0)) << " samples, loop " << loopKind(h.type) << ", volume "
          << int(h.volume) << ", relative note " << int(h.relativeNote) << ", finetune " << int(h.finetune) << "\n";
    }
    return o.str();
}

// Names come from the file and can hold quotes or bytes that are not UTF-8, so they go through
// jsonEscape; loopKind returns fixed words that need no escaping.
std::string jsonInfo(const std::string& path, const InstrumentInfo& info) {
    std::ostringstream o;
    o << "{" << jsonPathFields("file", path) << ",\"format\":\"" << jsonEscape(info.format) << "\",\"name\":\""
      << jsonEscape(info.name) << "\",\"samples\":[";
    for (size_t s = 0; s < info.samples.size(); ++s) {
        const SampleHeader& h = info.samples[s].header;
        o << (s ? "," : "") << "{\"name\":\"" << jsonEscape(info.samples[s].name) << "\",\"bits\":"
          << ((h.type & Sample16Bit) ? 16 : 8) << ",\"lengthBytes\":" << h.length.get() << ",\"loop\":\""
          << loopKind(h.type) << "\",\"loopStart\":" << h.loopStart.get() << ",\"loopLength\":" << h.loopLength.get()
          << ",\"volume\":" << int(h.volume) << ",\"relativeNote\":" << int(h.relativeNote)
          << ",\"finetune\":" << int(h.finetune) << "}";
    }
    o << "],\"noteMap\":[";
    // Without int() the uint8_t entries would be streamed as characters instead of numbers.
    for (int n = 0; n < 96; ++n) o << (n ? "," : "") << int(info.noteMap[n]);
    o << "]}";
    return o.str();
}

} // namespace

int runWaveToXi(const CliRequest& request) {
    WaveReadOptions options;
    options.startLevel = int16_t(request.startLevel);
    options.endLevel = int16_t(request.endLevel);
    options.maximize = request.maximize;
    options.useLoop = request.useLoop;
    // No XI may take the place of a WAVE of the run, this one's or another's.
    for (const std::string& wave : request.inputs) markFileInUse(wave, "the WAVE file");
    size_t ok = 0;
    // This has to be a second loop: if marking and converting shared one, an early XI could
    // replace a later WAVE that was not marked yet.
    for (const std::string& wave : request.inputs) {
        // A refused output is not added to ok, so it affects the exit status just as a failed
        // conversion does.
        if (refuseOutputInUse(xiPathForWave(wave), "the XI file")) continue;
        WaveToXiReport report;
        // Capturing wave by reference is enough, as report lives for one turn of the loop only.
        // Messages are printed even when quiet is set; the figures and the success line are not.
        report.message = [&wave](const std::string& text, const std::string& title) {
            std::cerr << "korven-convert: " << wave << ": " << title << ": " << text << "\n";
        };
        report.figures = [&request](const SampleConvFigures& f) {
            if (!request.quiet)
                std::cout << "  cut " << f.cutStart << " bytes at the start, " << f.cutEnd << " at the end; volume "
                          << f.scaleText << "\n";
        };
        if (ConvertWaveToXi(wave, options, int16_t(request.key), report)) {
            ++ok;
            if (!request.quiet)
                std::cout << wave << " -> " << xiPathForWave(wave) << " (key " << NoteName(int16_t(request.key))
                          << ")\n";
        }
    }
    return statusFor(ok, request.inputs.size());
}

// Text is printed as each file is read, while JSON objects are gathered and written at the end as
// one array. A file that fails still adds an object, with "error" in place of the format and
// samples, so the array has one entry per input, in input order.
int runInfo(const CliRequest& request) {
    size_t ok = 0;
    std::vector<std::string> json;
    for (const std::string& path : request.inputs) {
        InstrumentInfo info;
        std::string error;
        if (!readInstrumentInfo(path, info, error)) {
            std::cerr << "korven-convert: " << path << ": " << error << "\n";
            if (request.json)
                json.push_back("{" + jsonPathFields("file", path) + ",\"error\":\"" + jsonEscape(error) + "\"}");
            continue;
        }
        ++ok;
        if (request.json) json.push_back(jsonInfo(path, info));
        else std::cout << textInfo(path, info);
    }
    if (request.json) {
        std::cout << "[";
        for (size_t i = 0; i < json.size(); ++i) std::cout << (i ? ",\n " : "\n ") << json[i];
        std::cout << "\n]\n";
    }
    return statusFor(ok, request.inputs.size());
}

// Expects two inputs: the configuration to read, then the patch set to write. The import works on
// the loaded settings in memory, and WritePatchSet is reached only once it reports Imported.
int runImportGus(const CliRequest& request) {
    auto own = std::make_unique<Settings>();
    Settings& settings = *own;
    std::vector<Message> baseErrors; // a base patch set that could not be loaded
    // baseErrors collects load failures that do not make prepareSettings itself fail; the two
    // tests that follow decide which of them end the import.
    if (!prepareSettings(request, settings, &baseErrors)) return kExitUsage;
    // The base named by --patches must load; without it the import starts
    // from whatever patch set the settings name, as the desktop application does.
    if (!baseErrors.empty() && request.patches) return kExitAllFailed;
    // Nor does it go on with the defaults when the named settings file can't be read.
    if (std::any_of(baseErrors.begin(), baseErrors.end(),
                    [](const Message& m) { return m.title == kSettingsFileErrorTitle; }))
        return kExitAllFailed;
    const std::string& ini = request.inputs[0];
    const std::string& out = request.inputs[1];
    // The patch set written must not take the place of what the import
    // reads: the UltraSound file, the base patch set, the settings file.
    markFileInUse(ini, "the UltraSound configuration");
    // Taken from the settings as loaded, before the import works on the same object.
    markFileInUse(settings.PatchConfigFile, "the base patch set");
    markSettingsFileInUse(request);
    // The in-use check and the write both take this derived path. Checking the name as given could
    // pass while a different file gets written.
    const std::string path = patchSavePath(out);
    if (refuseOutputInUse(path, "the patch set")) return kExitAllFailed;
    auto print = [](const Message& m) { std::cerr << "korven-convert: " << m.title << ": " << m.text << "\n"; };
    if (ImportUltraSound(settings, ini, print) != ImportResult::Imported) return kExitAllFailed;
    const ReplaceStatus status = WritePatchSet(settings, path);
    if (status != ReplaceStatus::Ok) {
        // Saved at once, since the output calls below may change errno. Zero leaves out the
        // bracketed system reason.
        const int reason = errno;
        std::cerr << "korven-convert: can't write " << path << ": " << replaceStatusText(status);
        if (reason != 0) std::cerr << " (" << std::strerror(reason) << ")";
        std::cerr << "\n";
        return kExitAllFailed;
    }
    int mapped = 0;
    // Counts each program whose path is not empty, whether the import set it or it was there
    // before.
    for (int p = 0; p < 128; ++p) mapped += settings.ProgramInst[p][0] != '\0';
    if (!request.quiet) std::cout << path << ": " << mapped << " of 128 programs mapped\n";
    return kExitOk;
}

} // namespace korven::cli
