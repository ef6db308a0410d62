// korven-convert: converts Standard MIDI Files into XM modules with the same
// engine, settings file and patch sets as the desktop application.
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "AllocatorTuning.h"
#include "CliOptions.h"
#include "ConvertCommand.h"
#include "HelpText.h"
#include "ImportCommands.h"
#include "ToolCommands.h"

#ifndef KORVEN_VERSION
// It must expand to a quoted string, because the --version text is joined to it as adjacent
// literals.
#define KORVEN_VERSION "0"
#endif

namespace {

int runCommand(int argc, char** argv) {
    using namespace korven::cli;
    tuneAllocatorForBatches();
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult parsed = parseCommandLine(args);
    if (!parsed.request) {
        std::cerr << "korven-convert: " << parsed.error << "\nTry '" << helpCommandFor(args) << "'.\n";
        return kExitUsage;
    }
    const CliRequest& request = *parsed.request;
    switch (request.command) {
    case Command::Help: std::cout << helpText(request.helpTopic); return kExitOk;
    case Command::Version: std::cout << "korven-convert " KORVEN_VERSION "\n"; return kExitOk;
    case Command::WaveToXi: return runWaveToXi(request);
    case Command::Info: return runInfo(request);
    case Command::ImportGus: return runImportGus(request);
    case Command::ImportSf2: return runImportSf2(request);
    case Command::ImportTimidity: return runImportTimidity(request);
    case Command::Convert: break;
    }
    return runConvert(request);
}

} // namespace

// Memory that runs out anywhere in a subcommand (an input that asks for more
// than the machine has) ends the run with an error, never with an abort. The
// convert workers catch it per file (ConvertCommand.cpp); this is for the
// rest.
int main(int argc, char** argv) {
    try {
        return runCommand(argc, argv);
    } catch (const std::exception& e) {
        const bool noMemory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
        std::cerr << "korven-convert: " << (noMemory ? "out of memory" : e.what()) << "\n";
    }
    return korven::cli::kExitAllFailed;
}
