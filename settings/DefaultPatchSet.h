// The patch set that comes with the program. The default PatchConfigFile,
// "gm.kvp", is looked for in the current directory first, as any relative
// name is; when it is not there, the bundled default patch set is used, so
// that a first start converts with instruments.
#pragma once

#include <optional>
#include <string>

#include "settings/Settings.h"

namespace korven {

// The bundled gm.kvp: beside the executable's data directory once installed
// (<prefix>/share/korven), or in the build tree (<build>/resources/gm); the
// environment variable KORVEN_DATA_DIR, when set, is tried first.
std::optional<std::string> bundledPatchSetPath();

// When PatchConfigFile is the default name and no such file is in the
// current directory, points it at the bundled patch set (when there is one).
void useBundledPatchSetWhenAbsent(Settings& settings);

} // namespace korven
