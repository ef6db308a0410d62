// The options that korven answers on the terminal, before any window or
// display connection exists: --help and --version. Everything else on the
// command line is left to Qt.
#pragma once

#include <optional>
#include <ostream>

namespace korven::ui {

// When argv asks for the help or the version, writes it to `out` and returns
// the exit status; otherwise nothing is written and the result is empty.
std::optional<int> answerTerminalOptions(int argc, const char* const* argv, std::ostream& out);

// The help text of `korven --help`.
const char* korvenUsageText();

} // namespace korven::ui
