/*
 * Answers the help and version options from the raw argument list, before Qt sees it. The first
 * such option decides: its text goes to the given stream and status 0 is returned, while an empty
 * result tells the caller to go on starting.
 */
#include "TerminalOptions.h"

#include <string_view>

#include "player/VantirLoader.h"

#ifndef KORVEN_VERSION
// Stands in when the build defines no version; it must be a string literal, because it is joined
// to the texts around it.
#define KORVEN_VERSION "0"
#endif

namespace korven::ui {

namespace {

// The version, and which player library the XM playback would load: the
// first thing to know when playback does not start.
void writeVersion(std::ostream& out) {
    out << "korven " KORVEN_VERSION "\n";
    vantir::VantirLibrary library;
    // The library is really loaded, so the file named is the one that worked. Its version is
    // printed in hexadecimal, 16 as 0x10, and the stream flags are then reset because the stream
    // belongs to the caller.
    if (library.Load().ok())
        out << "player library: " << library.loadedFile() << " (version " << std::hex << std::showbase
            << unsigned(library.GetInfo().version) << std::dec << std::noshowbase << ")\n";
    else out << "player library: not found (" << library.loadError() << ")\n";
}

} // namespace

const char* korvenUsageText() {
    return R"(Usage: korven [QT-OPTIONS] [MIDI-FILE]
       korven --help | --version

Opens the main window of KORVEN, the MIDI to XM module converter: choose a
MIDI file, set how its channels, events and timing are converted, map the
General MIDI programs to instruments, and CONVERT. A MIDI-FILE given is the
file to convert, in place of the one the settings name. korven-convert
converts from the command line.

The settings are read from KORVEN.INI, looked for in the current directory,
$XDG_CONFIG_HOME/korven (~/.config/korven), /etc/xdg/korven, the program's
directory and the PATH, and written to KORVEN.INI in the current directory
on exit. The patch set is the settings' PatchConfigFile (default gm.kvp, the
bundled patch set when there is none in the current directory).

Options:
  -h, --help     print this help and exit (no window is opened)
  --version      print the version and the player library found, and exit
  Qt's own options (-platform NAME, -style NAME, ...) are passed to Qt.

Environment:
  KORVEN_DATA_DIR        directory of the bundled gm.kvp, tried first
  KORVEN_VANTIR_LIBRARY  the player library file to load instead of searching
  XDG_CONFIG_HOME, HOME, PATH   where KORVEN.INI is looked for
  QT_QPA_PLATFORM, SDL_AUDIODRIVER   Qt's window system, SDL's audio output
)";
}

std::optional<int> answerTerminalOptions(int argc, const char* const* argv, std::ostream& out) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // What follows "--" is no option: "korven -- --help" prints nothing here.
        if (arg == "--") break;
        if (arg == "-h" || arg == "--help") {
            out << korvenUsageText();
            return 0;
        }
        if (arg == "--version") {
            writeVersion(out);
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace korven::ui
