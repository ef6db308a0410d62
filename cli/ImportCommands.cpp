/*
 * Runs the instrument set imports a parsed request asks for and tells the user how they went. The
 * two import commands follow one course: default settings, the import under a progress bar,
 * warnings on stderr, then either an error with a failing exit code or a one-line summary on
 * stdout. The --soundfont path instead returns a patch set path from the cache and leaves the exit
 * code to its caller. Each import runs in an inner block with its progress bar, so the earlier
 * progress sink is back before any text is printed.
 */
#include "ImportCommands.h"

#include <unistd.h>

#include <chrono>
#include <iostream>

#include "ConvertCommand.h"
#include "instruments/SoundFontCache.h"
#include "instruments/SoundFontImport.h"
#include "instruments/TimidityImport.h"
#include "platform/TerminalProgress.h"

namespace korven::cli {

namespace {

// A terminal progress bar for the length of one import (nothing on a pipe).
class ImportProgress {
public:
    explicit ImportProgress(const CliRequest& request)
        : show_(!request.quiet && !request.json && isatty(STDERR_FILENO)),
          previous_(show_ ? setProgressSink(&bar_) : nullptr) {}
    ~ImportProgress() {
        if (show_) setProgressSink(previous_);
    }
    // A copy would put the previous sink back a second time, and the installed pointer refers to
    // this object's own bar_.
    ImportProgress(const ImportProgress&) = delete;
    ImportProgress& operator=(const ImportProgress&) = delete;

private:
    // The order of these members matters: they are initialized from top to bottom, so bar_ exists
    // before its address is handed out and show_ is set before previous_ tests it.
    TerminalProgress bar_;
    bool show_;
    ProgressSink* previous_;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    // The steady clock doesn't follow changes of the system time, so a clock adjustment during a
    // long import can't distort the figure.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int runImportSf2(const CliRequest& request) {
    Settings settings = defaultSettings();
    SoundFontImportOptions options;
    options.bank = request.bank;
    options.programs = request.programs;
    SoundFontImportResult result;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    {
        ImportProgress progress(request);
        ok = ImportSoundFont(request.inputs[0], request.inputs[1], options, settings, result, error);
    }
    // Warnings are printed before the result is tested, so a failed import shows them too, ahead
    // of its error.
    for (const std::string& w : result.warnings) std::cerr << "korven-convert: " << w << "\n";
    if (!ok) {
        std::cerr << "korven-convert: " << error << "\n";
        return kExitAllFailed;
    }
    if (!request.quiet) {
        std::cout << result.patchSetPath << ": " << result.programs << " of 128 programs";
        if (result.fromBankZero) std::cout << " (" << result.fromBankZero << " from bank 0)";
        std::cout << ", " << result.drumKits << " drum kits for " << result.drumNotes << " drum notes, in "
                  << secondsSince(start) << " s\n";
    }
    return kExitOk;
}

int runImportTimidity(const CliRequest& request) {
    Settings settings = defaultSettings();
    TimidityImportResult result;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    {
        ImportProgress progress(request);
        ok = ImportTimidity(request.inputs[0], request.inputs[1], settings, result, error);
    }
    for (const std::string& w : result.warnings) std::cerr << "korven-convert: " << w << "\n";
    if (!ok) {
        std::cerr << "korven-convert: " << error << "\n";
        return kExitAllFailed;
    }
    if (!request.quiet)
        std::cout << result.patchSetPath << ": " << result.programs << " of 128 programs, " << result.drumKits
                  << " drum kits for " << result.drumNotes << " drum notes, in " << secondsSince(start) << " s\n";
    return kExitOk;
}

std::optional<std::string> soundFontPatchSet(const CliRequest& request, std::string& error) {
    bool imported = false;
    std::optional<std::string> patchSet;
    {
        ImportProgress progress(request);
        patchSet = cachedSoundFontPatchSet(*request.soundfont, error, &imported);
    }
    // Both messages go to stderr, which keeps stdout free for the caller's own output. The notice
    // appears only when this call did the import, not when the cache already held the set.
    if (!patchSet) std::cerr << "korven-convert: " << error << "\n";
    else if (imported && !request.quiet)
        std::cerr << "korven-convert: imported " << *request.soundfont << " into " << *patchSet << "\n";
    return patchSet;
}

} // namespace korven::cli
