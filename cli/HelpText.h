// The help texts of korven-convert: one per subcommand, each naming every
// option of that subcommand with its accepted values and its default.
#pragma once

#include <string>
#include <vector>

#include "CliOptions.h"

namespace korven::cli {

// `korven-convert --help`: every subcommand's usage, then the options of
// convert, the default subcommand.
const char* overviewHelp();
const char* convertHelp();
const char* waveToXiHelp();
const char* infoHelp();
const char* importGusHelp();
const char* importSf2Help();
const char* importTimidityHelp();

// The help of `topic` (Command::Help: the overview).
const char* helpText(Command topic);

// The command that shows the help for a command line: "korven-convert
// wave2xi --help" when it starts with a subcommand, else the overview's.
std::string helpCommandFor(const std::vector<std::string>& args);

} // namespace korven::cli
