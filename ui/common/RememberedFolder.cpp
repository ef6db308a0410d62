/*
 * A stored folder is checked when read, not when written, so one deleted since then yields the
 * fallback.
 */
#include "RememberedFolder.h"

#include <filesystem>

namespace korven::ui {

namespace fs = std::filesystem;

std::string rememberedFolder(const char* field, const std::string& fallback) {
    std::error_code error;
    if (field[0] != '\0' && fs::is_directory(field, error)) return field;
    return fallback;
}

void rememberFolderOf(char (&field)[kPathFieldSize], const std::string& file) {
    if (file.empty()) return;
    // "/a/b.mid" gives "/a"; a bare "b.mid" gives an empty folder, which leaves the field
    // unchanged.
    std::string folder = fs::path(file).parent_path().string();
    if (folder.empty()) return;
    if (folder.size() > kMaxPathChars) return;
    setText(field, folder);
}

} // namespace korven::ui
