// The help of korven-convert: each subcommand answers --help with its own
// text, that text names the subcommand's options, and every option that the
// help texts and the README's command-line reference name is one that the
// parser takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "cli/CliOptions.h"
#include "cli/HelpText.h"
#include "fixtures/TempDir.h"

using namespace korven;
using namespace korven::test;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The long options a text names; "--[no-]pan" counts as --pan and --no-pan.
std::set<std::string> optionsNamedIn(const std::string& text) {
    // The hyphen belongs to a name, so "--output-dir" is read whole; a space, '=', ']' or an
    // upper-case letter ends it.
    auto nameChar = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; };
    std::set<std::string> options;
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        size_t begin = at + 2;
        // For "--[no-]pan" the name starts after the bracket, at 'p', and both spellings are
        // entered below.
        const bool negatable = text.compare(begin, 5, "[no-]") == 0;
        if (negatable) begin += 5;
        size_t end = begin;
        while (end < text.size() && nameChar(text[end])) ++end;
        // Drops a bare "--" and longer runs of hyphens such as table rules, which name no option.
        // The search then goes on two characters further.
        if (end == begin || text[begin] == '-') continue;
        const std::string name = text.substr(begin, end - begin);
        options.insert("--" + name);
        if (negatable) options.insert("--no-" + name);
        // The loop adds 2 before it searches again, so this makes it continue exactly at the end
        // of the name.
        at = end - 2;
    }
    return options;
}

// True when the parser knows `option` after `subcommand` (a missing or bad
// value is another complaint than an unknown option).
bool parserTakes(const std::string& subcommand, const std::string& option) {
    std::vector<std::string> args;
    // An empty subcommand leaves the option as the first argument, the form in which convert is
    // implied.
    if (!subcommand.empty()) args.push_back(subcommand);
    args.push_back(option);
    const cli::ParseResult parsed = cli::parseCommandLine(args);
    // Only the wording of the error tells an unknown option from one that lacks its value, so
    // "--key" alone counts as taken. If the parser's message changes, this text has to change with
    // it, or every option would seem to be known.
    return parsed.request || !contains(parsed.error, "unknown option");
}

// The options list holds any text the help must contain, so besides option names it has defaults
// and phrases such as "(default 64)" and "cue point".
struct HelpCase {
    const char* subcommand;
    const char* firstLine;
    std::vector<const char*> options;
};

class SubcommandHelp : public ::testing::TestWithParam<HelpCase> {};

// Runs the real executable once for each spelling of the flag, so both must give the same first
// line, an empty error stream and exit code 0.
TEST_P(SubcommandHelp, PrintsItsOwnHelpNamingEveryOption) {
    const HelpCase& c = GetParam();
    TempDir dir;
    for (const char* flag : {"--help", "-h"}) {
        const CliResult r = runCli({c.subcommand, flag}, dir.path());
        EXPECT_EQ(r.exitCode, 0) << flag;
        EXPECT_EQ(r.err, "") << flag;
        // Compares up to the first line break; without one, find gives npos and the whole output
        // is compared.
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.firstLine) << flag;
        for (const char* option : c.options) EXPECT_TRUE(contains(r.out, option)) << option << " in\n" << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Subcommands, SubcommandHelp,
    ::testing::Values(
        HelpCase{"convert",
                 "Usage: korven-convert [convert] [OPTIONS] MIDI-FILE|DIRECTORY...",
                 {"--patches",
                  "--settings",
                  "--no-settings",
                  "--output",
                  "--output-dir",
                  "--dry-run",
                  "--jobs",
                  "--json",
                  "--quiet",
                  "--channels",
                  "--channel-off",
                  "--channel-on",
                  "--channel-mask",
                  "--drum-channel",
                  "--no-tempo",
                  "--no-pan",
                  "--no-volume",
                  "--no-expression",
                  "--no-pitch",
                  "--no-modulation",
                  "--no-hold",
                  "--keep-zero-volume",
                  "--no-auto-drum-duration",
                  "--pitch-range",
                  "--default-volume",
                  "--default-expression",
                  "--default-tempo",
                  "--volume-boost",
                  "--quantize 64|32|16",
                  "(default 64)",
                  "--round-nearest",
                  "--keep-duplicates",
                  "--keep-unused-drums",
                  "--no-8bit",
                  "--no-resample",
                  "--exact-tempo",
                  "within half a row",
                  "44.1 kHz",
                  "--long-patterns | --no-long-patterns",
                  "--fit-range | --no-fit-range",
                  "--limit-bends | --no-limit-bends",
                  "--auto-quantize",
                  "--soundfont FILE.sf2",
                  "Exit status:"}},
        HelpCase{"wave2xi",
                 "Usage: korven-convert wave2xi [OPTIONS] WAVE...",
                 {"--key NOTE", "A-4", "C#5", "(default 48, C4)", "--start-level PCT", "--end-level PCT",
                  "(default 0: no trimming)", "--maximize", "--loop", "cue point", "--quiet"}},
        HelpCase{"info", "Usage: korven-convert info [OPTIONS] INSTRUMENT-FILE...", {"--json", "XI, PAT, SMP or IST"}},
        HelpCase{"import-gus",
                 "Usage: korven-convert import-gus ULTRAMID.INI|ULTRASND.INI OUT.kvp [OPTIONS]",
                 {"--patches BASE.kvp", "--settings", "--no-settings"}},
        HelpCase{"import-sf2",
                 "Usage: korven-convert import-sf2 FILE.sf2 OUTDIR [OPTIONS]",
                 {"--bank N", "(default 0)", "--programs LIST", "0-7,24,40", "--quiet"}},
        HelpCase{"import-timidity",
                 "Usage: korven-convert import-timidity FILE.cfg OUT.kvp [OPTIONS]",
                 {"dir and source", "--quiet"}}),
    [](const ::testing::TestParamInfo<HelpCase>& param) {
        // Test names may not contain hyphens, so "import-gus" becomes "importgus". The shortened
        // names must still differ from each other.
        std::string name = param.param.subcommand;
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

// Bad usage points at the help of the subcommand it was meant for.
TEST(Help, BadUsageNamesTheHelpToRead) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        const char* hint;
    };
    // The first case has no subcommand, so its hint names the program alone. "--channels 3" is bad
    // usage here, although channelCountSetting raises the same odd number from a settings file to
    // 4.
    const Case cases[] = {{{"--quantize", "7", "a.mid"}, "Try 'korven-convert --help'.\n"},
                          {{"convert", "--channels", "3", "a.mid"}, "Try 'korven-convert convert --help'.\n"},
                          {{"wave2xi", "--key", "H4", "a.wav"}, "Try 'korven-convert wave2xi --help'.\n"},
                          {{"info"}, "Try 'korven-convert info --help'.\n"},
                          {{"import-gus", "ULTRAMID.INI"}, "Try 'korven-convert import-gus --help'.\n"},
                          {{"import-sf2", "a.sf2"}, "Try 'korven-convert import-sf2 --help'.\n"},
                          {{"import-timidity", "--bank", "1"}, "Try 'korven-convert import-timidity --help'.\n"}};
    for (const Case& c : cases) {
        const CliResult r = runCli(c.args, dir.path());
        EXPECT_EQ(r.exitCode, 2) << c.hint;
        const std::string hint = c.hint;
        // The hint has to be the very end of the error output; what precedes it is free. The size
        // is compared first because the subtraction is unsigned and would wrap when the output is
        // shorter than the hint.
        EXPECT_TRUE(r.err.size() >= hint.size() && r.err.compare(r.err.size() - hint.size(), hint.size(), hint) == 0)
            << r.err;
    }
}

// Since convert can be left out on the command line, the general help has to show its options too;
// "--quantize 64|32|16" stands for them here.
TEST(Help, WithoutASubcommandShowsEverySubcommandAndTheConvertOptions) {
    TempDir dir;
    const CliResult r = runCli({"--help"}, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    for (const char* line :
         {"korven-convert wave2xi", "korven-convert info", "korven-convert import-gus", "korven-convert import-sf2",
          "korven-convert import-timidity", "korven-convert SUBCOMMAND --help", "--quantize 64|32|16"})
        EXPECT_TRUE(contains(r.out, line)) << line;
}

TEST(Help, EveryOptionTheTextsNameIsOneTheParserTakes) {
    struct Text {
        const char* subcommand;
        const char* text;
    };
    // The texts come straight from the functions, not from the executable, so the check runs
    // without starting a process.
    const Text texts[] = {{"convert", cli::convertHelp()},
                          {"wave2xi", cli::waveToXiHelp()},
                          {"info", cli::infoHelp()},
                          {"import-gus", cli::importGusHelp()},
                          {"import-sf2", cli::importSf2Help()},
                          {"import-timidity", cli::importTimidityHelp()}};
    for (const Text& t : texts) {
        const std::set<std::string> options = optionsNamedIn(t.text);
        // A floor on the count: if the scan found nothing, the loop below would pass without
        // having checked a single option.
        EXPECT_GE(options.size(), 2u) << t.subcommand;
        for (const std::string& option : options)
            EXPECT_TRUE(parserTakes(t.subcommand, option)) << t.subcommand << " " << option;
    }
}

// The README's command-line reference names only options that exist, and
// the help names each of them too.
TEST(Help, TheReadmeReferenceNamesOptionsThatExist) {
    // The macro has to expand to a string literal, since it is joined with the file name at
    // compile time.
    std::ifstream readme(KORVEN_SOURCE_DIR "/README.md");
    ASSERT_TRUE(readme) << "README.md";
    std::stringstream all;
    all << readme.rdbuf();
    const std::string text = all.str();
    // The leading line break ties the match to the start of a line, so the same words inside a
    // paragraph are not taken for the heading.
    const size_t start = text.find("\n## Command line");
    ASSERT_NE(start, std::string::npos);
    // Starting one character later keeps the search from finding the heading it has just found.
    const size_t end = text.find("\n## ", start + 1);
    // When no further heading follows, end is npos and the length is larger than what is left, so
    // substr runs to the end of the file.
    const std::set<std::string> options = optionsNamedIn(text.substr(start, end - start));
    // Guards against a section that was cut short or moved: the scan must still find at least 40
    // distinct options, counting both forms of a "[no-]" entry.
    EXPECT_GE(options.size(), 40u);
    // The general help stands for convert in this joined text. An option that the README takes
    // from another subcommand has to appear in one of these four texts.
    const std::string help =
        std::string(cli::overviewHelp()) + cli::waveToXiHelp() + cli::importGusHelp() + cli::importSf2Help();
    for (const std::string& option : options) {
        // The README section mixes the options of several subcommands, so it is enough that one of
        // these three parsers knows the name.
        EXPECT_TRUE(parserTakes("", option) || parserTakes("wave2xi", option) || parserTakes("import-sf2", option))
            << option;
        EXPECT_TRUE(contains(help, option)) << option;
    }
}

} // namespace
