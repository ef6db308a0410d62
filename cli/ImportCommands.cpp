/*
 * Runs the SoundFont and TiMidity++ imports for the command line and turns their outcome into
 * messages and a status or path. Each function first marks its input as in use, then runs the
 * import inside guarded with an ImportProgress alive around it, and reports once the bar is gone.
 * Marking has to come first, because the refusal to overwrite recognizes only marked files.
 * Warnings and errors go to stderr; the two subcommands print their summary on stdout, while
 * soundFontPatchSet keeps to stderr.
 */
#include "ImportCommands.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>

#include "ConvertCommand.h"
#include "OutputInUse.h"
#include "platform/FilesInUse.h"
#include "platform/TerminalProgress.h"
#include "sets/SoundFontCache.h"
#include "sets/SoundFontImport.h"
#include "sets/TimidityImport.h"
#include "settings/PatchSetFile.h"

namespace korven::cli {

namespace {

// A terminal progress bar for the length of one import (nothing on a pipe).
class ImportProgress {
public:
    // Members are initialized in declaration order, so bar_ exists before its address is handed
    // out and show_ is set before previous_ depends on it. Reordering the fields would break this.
    explicit ImportProgress(const CliRequest& request)
        : show_(!request.quiet && !request.json && isatty(STDERR_FILENO)),
          previous_(show_ ? setProgressSink(&bar_) : nullptr) {}
    // Puts the earlier sink back while bar_ still exists, so no pointer to a destroyed bar stays
    // registered. When no bar was shown, the sink was never changed and is left alone.
    ~ImportProgress() {
        if (show_) setProgressSink(previous_);
    }
    // A copy would restore the sink a second time, and the registered address belongs to one
    // object only.
    ImportProgress(const ImportProgress&) = delete;
    ImportProgress& operator=(const ImportProgress&) = delete;

private:
    TerminalProgress bar_;
    bool show_;
    ProgressSink* previous_;
};

// The steady clock is not moved by changes to the system time, so the duration can't come out
// negative.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The patch set import-sf2 writes: OUTDIR/NAME.kvp, NAME the SoundFont's
// file name without its extension (SoundFontImport.h).
std::string soundFontPatchSetPath(const std::string& sf2Path, const std::string& outDir) {
    // stem() drops only the last extension: banks/my.set.sf2 gives my.set, and so
    // OUTDIR/my.set.kvp.
    const std::string name = std::filesystem::path(sf2Path).stem().string();
    return (std::filesystem::path(outDir) / ((name.empty() ? std::string("soundfont") : name) + ".kvp")).string();
}

// Runs an import; memory running out anywhere in it is an error of the run
// (a crafted file must never abort the program).
template <typename Import>
bool guarded(Import&& import, std::string& error) {
    // Only these two exceptions become an error message; others pass through. length_error belongs
    // here because a container asked for more than its maximum size throws it instead of
    // bad_alloc.
    try {
        return import();
    } catch (const std::bad_alloc&) { error = "out of memory during the import"; } catch (const std::length_error&) {
        error = "out of memory during the import";
    }
    return false;
}

} // namespace

// Expects the SoundFont in inputs[0] and the output directory in inputs[1], and indexes both
// without a check.
int runImportSf2(const CliRequest& request) {
    // The SoundFont is read while its instruments are written: no XI and no
    // patch set may take its place (the XIs are refused as they come, the
    // patch set before anything is written).
    markFileInUse(request.inputs[0], "the SoundFont");
    if (refuseOutputInUse(soundFontPatchSetPath(request.inputs[0], request.inputs[1]), "the patch set"))
        return kExitAllFailed;
    // The import fills a fresh default Settings, held on the heap; the user's settings file plays
    // no part.
    auto owned = std::make_unique<Settings>(defaultSettings());
    Settings& settings = *owned;
    SoundFontImportOptions options;
    options.bank = request.bank;
    options.programs = request.programs;
    options.drumKit = request.drumKit;
    SoundFontImportResult result;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    {
        // The inner scope ends the progress bar before the warnings and the summary are printed.
        ImportProgress progress(request);
        ok = guarded(
            [&] { return ImportSoundFont(request.inputs[0], request.inputs[1], options, settings, result, error); },
            error);
    }
    // Warnings appear even with --quiet and even when the import failed.
    for (const std::string& w : result.warnings) std::cerr << "korven-convert: " << w << "\n";
    if (!ok) {
        std::cerr << "korven-convert: " << error << "\n";
        return kExitAllFailed;
    }
    if (!request.quiet) {
        std::cout << result.patchSetPath << ": " << result.programs << " of 128 programs";
        if (result.fromBankZero) std::cout << " (" << result.fromBankZero << " from bank 0)";
        if (result.fromOtherBanks) std::cout << " (" << result.fromOtherBanks << " from other banks)";
        std::cout << ", " << result.drumKits << " drum kits for " << result.drumNotes << " drum notes, in "
                  << secondsSince(start) << " s\n";
    }
    return kExitOk;
}

// The same sequence as runImportSf2, except that the output is a patch set path, so patchSavePath
// gives the name to check.
int runImportTimidity(const CliRequest& request) {
    markFileInUse(request.inputs[0], "the TiMidity++ configuration");
    if (refuseOutputInUse(patchSavePath(request.inputs[1]), "the patch set")) return kExitAllFailed;
    auto owned = std::make_unique<Settings>(defaultSettings());
    Settings& settings = *owned;
    TimidityImportResult result;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    {
        ImportProgress progress(request);
        ok = guarded([&] { return ImportTimidity(request.inputs[0], request.inputs[1], settings, result, error); },
                     error);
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

// request.soundfont must hold a value. The caller gets the error text as well, though it has
// already been printed here.
std::optional<std::string> soundFontPatchSet(const CliRequest& request, std::string& error) {
    // No cache entry the import writes may take the SoundFont's place.
    markFileInUse(*request.soundfont, "the SoundFont");
    bool imported = false;
    std::optional<std::string> patchSet;
    std::vector<std::string> warnings;
    {
        ImportProgress progress(request);
        // The return value can be ignored: if the import throws, the assignment never happens and
        // patchSet stays empty.
        guarded(
            [&] {
                patchSet = cachedSoundFontPatchSet(*request.soundfont, error, &imported, &warnings);
                return bool(patchSet);
            },
            error);
    }
    for (const std::string& w : warnings) std::cerr << "korven-convert: " << w << "\n";
    // The notice goes to stderr because stdout may carry the module or the JSON summary.
    if (!patchSet) std::cerr << "korven-convert: " << error << "\n";
    else if (imported && !request.quiet)
        std::cerr << "korven-convert: imported " << *request.soundfont << " into " << *patchSet << "\n";
    return patchSet;
}

} // namespace korven::cli
