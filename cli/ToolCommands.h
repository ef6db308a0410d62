// The commands of korven-convert besides conversion: WAVE to XI, instrument
// file information and the UltraSound patch-set import.
#pragma once

#include "CliOptions.h"

namespace korven::cli {

int runWaveToXi(const CliRequest& request);
int runInfo(const CliRequest& request);
int runImportGus(const CliRequest& request);

} // namespace korven::cli
