/*
 * Locates the bundled patch set and puts its path into the settings when the default file is
 * absent. candidateDirectories lists places in order of preference without checking them, and
 * bundledPatchSetPath returns the first that holds the file. Only useBundledPatchSetWhenAbsent
 * changes the settings.
 */
#include "DefaultPatchSet.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/ConfigSearch.h"
#include "settings/PatchSetFile.h"

#ifndef KORVEN_INSTALL_DATA_DIR
#define KORVEN_INSTALL_DATA_DIR ""
#endif

namespace korven {

namespace {

std::vector<std::filesystem::path> candidateDirectories() {
    namespace fs = std::filesystem;
    std::vector<fs::path> dirs;
    if (const char* env = std::getenv("KORVEN_DATA_DIR"); env && *env) dirs.emplace_back(env);
    const fs::path exe = ConfigSearchEnvironment::fromProcess().executableDir;
    if (!exe.empty()) {
        dirs.push_back(exe.parent_path() / "share" / "korven");   // <prefix>/bin -> <prefix>/share/korven
        dirs.push_back(exe.parent_path() / "resources" / "gm");  // <build>/cli -> <build>/resources/gm
        dirs.push_back(exe / "resources" / "gm");
    }
    if (std::strlen(KORVEN_INSTALL_DATA_DIR) > 0) dirs.emplace_back(KORVEN_INSTALL_DATA_DIR);
    return dirs;
}

} // namespace

std::optional<std::string> bundledPatchSetPath() {
    std::error_code ec;
    for (const auto& dir : candidateDirectories()) {
        auto file = dir / kDefaultPatchFile;
        // The error-code overload does not throw, so a directory that cannot be examined just
        // passes the turn to the next.
        if (std::filesystem::is_regular_file(file, ec)) return file.string();
    }
    return std::nullopt;
}

void useBundledPatchSetWhenAbsent(Settings& settings) {
    // Any name other than the exact default counts as a choice and is kept, even if its file is
    // missing.
    if (std::strcmp(settings.PatchConfigFile, kDefaultPatchFile) != 0) return;
    std::error_code ec;
    if (std::filesystem::exists(kDefaultPatchFile, ec)) return;
    auto bundled = bundledPatchSetPath();
    // A path the field can't hold whole would name another file: keep the default then.
    if (bundled && bundled->size() < sizeof settings.PatchConfigFile) setText(settings.PatchConfigFile, *bundled);
}

} // namespace korven
