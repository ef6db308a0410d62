/*
 * Sorts an instrument set by its file extension to the SoundFont or the TiMidity importer; either
 * one yields the path of a patch set or an error text. LoadPatchSetFile then reads that path into
 * the settings.
 */
#include "InstrumentSetImport.h"

#include <filesystem>
#include <optional>

#include "platform/PathCase.h"
#include "sets/SoundFontCache.h"
#include "settings/PatchSetFile.h"

namespace korven::ui {

namespace {

std::string extensionOf(const std::string& path) {
    return asciiLower(std::filesystem::path(path).extension().string());
}

bool isSoundFont(const std::string& path) {
    const std::string ext = extensionOf(path);
    return ext == ".sf2" || ext == ".sf3";
}

} // namespace

bool isInstrumentSetFile(const std::string& path) {
    const std::string ext = extensionOf(path);
    return isSoundFont(path) || ext == ".cfg";
}

bool ImportInstrumentSet(Settings& settings, const std::string& path, const MessageCallback& report) {
    std::string error;
    // Whatever is not .sf2 or .sf3 goes to the TiMidity importer; the extension is not checked
    // again here.
    const std::optional<std::string> patchSet =
        isSoundFont(path) ? cachedSoundFontPatchSet(path, error) : cachedTimidityPatchSet(path, error);
    if (!patchSet) {
        if (report) report({error, kInstrumentSetImportErrorTitle, false});
        return false;
    }
    return LoadPatchSetFile(settings, *patchSet, report);
}

} // namespace korven::ui
