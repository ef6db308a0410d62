// korven-gm-instruments: synthesises the bundled General MIDI instruments and
// drum kits as XI files and writes the default patch set gm.kvp beside them.
//
//   korven-gm-instruments --programs programs.tsv --out DIR
//       all instruments into DIR, and DIR/gm.kvp naming them
//   korven-gm-instruments --programs programs.tsv --patch-set FILE --instrument-dir DIR
//       only a patch set naming the instruments in DIR (used when installing)
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DefaultDrumKits.h"
#include "DefaultPatchSet.h"
#include "InstrumentBuilder.h"
#include "MelodicVoices.h"
#include "ProgramTable.h"

namespace {

using namespace korven::gm;

// Values from the command line. An empty string counts as an option that was not given.
struct Options {
    std::string programs;
    std::string outputDir;
    std::string patchSet;
    std::string instrumentDir;
};

constexpr const char* kUsage =
    "usage: korven-gm-instruments --programs FILE --out DIR\n"
    "       korven-gm-instruments --programs FILE --patch-set FILE --instrument-dir DIR\n";

// Each option name maps to the member that takes its value, so one loop handles them all and a
// repeated option keeps its last value. An unknown name, or a name with nothing after it, gives
// nullopt.
std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    const std::map<std::string, std::string*> valueOptions = {{"--programs", &options.programs},
                                                              {"--out", &options.outputDir},
                                                              {"--patch-set", &options.patchSet},
                                                              {"--instrument-dir", &options.instrumentDir}};
    for (int i = 1; i < argc; ++i) {
        auto option = valueOptions.find(argv[i]);
        if (option == valueOptions.end() || i + 1 >= argc) return std::nullopt;
        *option->second = argv[++i];
    }
    // Just one of the two modes must fit: --out without the other two, or --patch-set together
    // with --instrument-dir. Giving --out and --patch-set makes both flags false, so the options
    // are refused.
    const bool build = !options.outputDir.empty() && options.patchSet.empty() && options.instrumentDir.empty();
    const bool patchSetOnly = options.outputDir.empty() && !options.patchSet.empty() && !options.instrumentDir.empty();
    if (options.programs.empty() || !(build || patchSetOnly)) return std::nullopt;
    return options;
}

// Every instrument the table names must be one that is synthesised.
void checkInstrumentsExist(const std::vector<ProgramEntry>& programs) {
    // The table is in program order, so the message names the lowest program with an unknown
    // instrument.
    for (const ProgramEntry& entry : programs)
        if (!findMelodicVoice(entry.instrument))
            throw std::runtime_error("program " + std::to_string(entry.program) + " names the unknown instrument \"" +
                                     entry.instrument + "\"");
}

// Builds every melodic voice and drum kit and adds up the sizes of the files at the paths the
// builder returns. Each file must exist by the time its build call returns, since file_size throws
// otherwise.
uintmax_t buildAll(const std::string& outputDir) {
    std::filesystem::create_directories(outputDir);
    InstrumentBuilder builder(outputDir);
    uintmax_t bytes = 0;
    for (const MelodicVoice& voice : melodicVoices()) bytes += std::filesystem::file_size(builder.buildMelodic(voice));
    for (const DrumKitLayout& kit : defaultDrumKits()) bytes += std::filesystem::file_size(builder.buildDrumKit(kit));
    return bytes;
}

// Reads and checks the table first, so a bad one ends the run before any instrument is built or
// patch set written. With a patch set path it then writes only that file, naming instrumentDir;
// otherwise it builds everything into outputDir and writes gm.kvp last, so a failed build leaves
// no new patch set.
int run(const Options& options) {
    // A steady clock keeps the elapsed time right even if the system time is changed during the
    // run.
    const auto start = std::chrono::steady_clock::now();
    const std::vector<ProgramEntry> programs = readProgramTable(options.programs);
    checkInstrumentsExist(programs);
    if (!options.patchSet.empty()) {
        writeDefaultPatchSet(options.patchSet, programs, options.instrumentDir);
        return 0;
    }
    const uintmax_t bytes = buildAll(options.outputDir);
    const std::string patchSet = (std::filesystem::path(options.outputDir) / "gm.kvp").string();
    writeDefaultPatchSet(patchSet, programs, options.outputDir);
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("korven-gm-instruments: %zu instruments and %zu drum kits, %ju bytes, in %.2f s\n",
                melodicVoices().size(), defaultDrumKits().size(), bytes, elapsed);
    return 0;
}

} // namespace

// Exit status 2 means a bad command line, answered with the usage text; 1 means that the work
// threw an exception, whose message goes to stderr; 0 means success.
int main(int argc, char** argv) {
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        return run(*options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korven-gm-instruments: %s\n", e.what());
        return 1;
    }
}
