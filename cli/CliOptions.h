// The command line of korven-convert: the command, its inputs and the
// conversion options, which are applied over the settings file's values.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/Settings.h"

namespace korven::cli {

enum class Command { Convert, WaveToXi, Info, ImportGus, ImportSf2, ImportTimidity, Help, Version };

struct CliRequest {
    Command command = Command::Convert;
    // With Command::Help: the subcommand named before --help, or Help for
    // none (the overview).
    Command helpTopic = Command::Help;
    std::vector<std::string> inputs;
    // Changes to Settings, in the order given, applied after the settings
    // file and the patch set were read.
    std::vector<std::function<void(Settings&)>> overrides;
    std::optional<std::string> patches;       // --patches FILE.kvp
    std::optional<std::string> settingsFile;  // --settings FILE
    bool noSettingsFile = false;              // --no-settings
    bool noPatches = false;                   // --no-patches: convert without a patch set
    std::optional<std::string> output;        // -o FILE (one input only)
    std::optional<std::string> outputDir;     // --output-dir DIR
    bool dryRun = false;                      // convert, but write no module
    bool json = false;
    bool quiet = false;
    int jobs = 1;
    // wave2xi
    int key = 48; // --key NOTE: a number or a note name
    int startLevel = 0, endLevel = 0;
    bool maximize = false, useLoop = false;
    // import-sf2, and --soundfont for conversions
    int bank = 0;                         // --bank N
    std::vector<int> programs;            // --programs LIST (empty: all)
    std::optional<std::string> soundfont; // --soundfont FILE.sf2
    int drumKit = 0;                      // --drum-kit N: the bank-128 preset taken as the drum kit
};

struct ParseResult {
    std::optional<CliRequest> request;
    std::string error; // set when request is empty
};

ParseResult parseCommandLine(const std::vector<std::string>& args);

// The subcommand a word names ("wave2xi"), if it names one.
std::optional<Command> subcommandNamed(const std::string& word);

} // namespace korven::cli
