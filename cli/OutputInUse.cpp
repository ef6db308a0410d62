/*
 * Guards the files a run reads against being overwritten: inputs are marked first, and an output
 * is then checked against the marks before writing.
 */
#include "OutputInUse.h"

#include <iostream>
#include <optional>

#include "platform/FilesInUse.h"
#include "settings/SettingsFile.h"

namespace korven::cli {

void markSettingsFileInUse(const CliRequest& request) {
    // A named settings file takes precedence, so no search is made for it.
    if (request.settingsFile) markFileInUse(*request.settingsFile, "the settings file");
    else if (!request.noSettingsFile)
        if (const std::optional<std::string> found = findSettingsFile()) markFileInUse(*found, "the settings file");
}

bool refuseOutputInUse(const std::string& output, const std::string& what) {
    const std::optional<std::string> used = fileInUse(output);
    if (!used) return false;
    std::cerr << "korven-convert: " << what << " " << output << " would replace " << *used << "\n";
    return true;
}

} // namespace korven::cli
