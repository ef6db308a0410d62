// The instrument set imports of korven-convert: a SoundFont into XIs and a
// patch set (import-sf2), a TiMidity++ configuration into a patch set
// (import-timidity), and the cached SoundFont import behind --soundfont.
#pragma once

#include <optional>
#include <string>

#include "CliOptions.h"

namespace korven::cli {

int runImportSf2(const CliRequest& request);
int runImportTimidity(const CliRequest& request);

// The patch set of request.soundfont, imported into the cache on first use
// (with a progress bar on a terminal). Empty, with a message on stderr,
// when the import fails.
std::optional<std::string> soundFontPatchSet(const CliRequest& request, std::string& error);

} // namespace korven::cli
