/*
 * Turns the argument words into a CliRequest or into the text of an error. One Parser walks the
 * words from left to right with a single cursor that its helpers also move when an option takes a
 * value. Each option is first checked against the subcommand's scope, then matched in the flag and
 * range tables, then by name. Choices that end up in Settings are not applied here: they are
 * queued as closures, so of two options that write the same field the later one wins. The first
 * failure ends the parse, and no partly filled request is handed out.
 */
#include "CliOptions.h"

#include <charconv>
#include <cstring>
#include <map>

#include "platform/NoteName.h"

namespace korven::cli {

namespace {

using Setter = std::function<void(Settings&)>;

// Succeeds only if the whole text is a number: "12x" stops before the end and is refused, as are
// empty text, leading blanks and a leading "+". A minus sign is accepted, so callers check the
// range themselves. After a failure value may still have changed ("12x" leaves 12).
bool parseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool parseHex32(const std::string& text, uint32_t& value) {
    // from_chars does not know the "0x" prefix and would stop at the "x", so it is cut off first.
    std::string t = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0 ? text.substr(2) : text;
    // Eight hex digits are exactly 32 bits, so a longer text is refused even if its extra digits
    // are zeros.
    if (t.empty() || t.size() > 8) return false;
    const char* end = t.data() + t.size();
    auto [ptr, ec] = std::from_chars(t.data(), end, value, 16);
    return ec == std::errc() && ptr == end;
}

// A comma-separated list of MIDI channels 1..16.
bool parseChannelList(const std::string& text, std::vector<int>& channels) {
    size_t pos = 0;
    // The test is <= so that a trailing comma is noticed: for "1," the second round starts at pos
    // 2, the text's size, finds an empty item and fails. Empty text fails in the same way on the
    // first round.
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        int c = 0;
        if (!parseInt(item, c) || c < 1 || c > 16) return false;
        // Items are appended as they are read, so a list that fails further on leaves the earlier
        // ones in channels.
        channels.push_back(c);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return !channels.empty();
}

// Expands numbers and ranges into single programs: "0-7,24" appends 0 to 7 and then 24, nine
// entries. It adds to what programs already holds, and a program named twice is entered twice.
bool parseProgramList(const std::string& text, std::vector<int>& programs) {
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t comma = text.find(',', pos);
        const std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        // The first dash splits the item, so "-5" has an empty low end, "5-" an empty high end and
        // "1-2-3" the high end "2-3"; parseInt refuses all three.
        const size_t dash = item.find('-');
        int low = 0, high = 0;
        if (dash == std::string::npos) {
            if (!parseInt(item, low)) return false;
            high = low;
        } else if (!parseInt(item.substr(0, dash), low) || !parseInt(item.substr(dash + 1), high)) {
            return false;
        }
        // A reversed range such as 7-0 is an error rather than an empty range.
        if (low < 0 || high > 127 || low > high) return false;
        for (int p = low; p <= high; ++p) programs.push_back(p);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return !programs.empty();
}

// The closure holds a pointer to the member, not to an object, so it can be made before the
// Settings it will change exists.
Setter setFlag(int16_t Settings::*field, int16_t value) {
    return [field, value](Settings& s) { s.*field = value; };
}

// Reads Optimization when the closure runs and changes only the given bit, so the other bits keep
// what the settings file or earlier options gave them.
Setter setOptimizationBit(int16_t bit, bool on) {
    return [bit, on](Settings& s) { s.Optimization = int16_t(on ? (s.Optimization | bit) : (s.Optimization & ~bit)); };
}

// A pair of opposite options without a value. Both closures are made in advance, and option()
// queues a copy of the one whose name matched.
struct FlagOption {
    const char* on;
    const char* off;
    Setter whenOn;
    Setter whenOff;
};

// Built on the first call and then shared by optionScope() and option(), so a new row is both
// recognised and limited to convert without further code.
const std::vector<FlagOption>& flagOptions() {
    static const std::vector<FlagOption> options = {
        {"--tempo", "--no-tempo", setFlag(&Settings::Tempo, 1), setFlag(&Settings::Tempo, 0)},
        {"--round-down", "--round-nearest", setFlag(&Settings::RoundDown, 1), setFlag(&Settings::RoundDown, 0)},
        {"--auto-quantize", "--no-auto-quantize", setFlag(&Settings::AutoQuantize, 1),
         setFlag(&Settings::AutoQuantize, 0)},
        {"--exact-tempo", "--no-exact-tempo", setFlag(&Settings::ExactTempo, 1), setFlag(&Settings::ExactTempo, 0)},
        {"--fit-range", "--no-fit-range", setFlag(&Settings::FitRange, 1), setFlag(&Settings::FitRange, 0)},
        {"--long-patterns", "--no-long-patterns", setFlag(&Settings::LongPatterns, 1),
         setFlag(&Settings::LongPatterns, 0)},
        {"--limit-bends", "--no-limit-bends", setFlag(&Settings::LimitBends, 1), setFlag(&Settings::LimitBends, 0)},
        {"--hold", "--no-hold", setFlag(&Settings::Hold, 1), setFlag(&Settings::Hold, 0)},
        {"--pan", "--no-pan", setFlag(&Settings::Pan, 1), setFlag(&Settings::Pan, 0)},
        {"--volume", "--no-volume", setFlag(&Settings::Volume, 1), setFlag(&Settings::Volume, 0)},
        {"--expression", "--no-expression", setFlag(&Settings::Expression, 1), setFlag(&Settings::Expression, 0)},
        {"--pitch", "--no-pitch", setFlag(&Settings::Pitch, 1), setFlag(&Settings::Pitch, 0)},
        {"--modulation", "--no-modulation", setFlag(&Settings::Modulation, 1), setFlag(&Settings::Modulation, 0)},
        {"--ignore-zero-volume", "--keep-zero-volume", setFlag(&Settings::IgnoreZeroVol, 1),
         setFlag(&Settings::IgnoreZeroVol, 0)},
        {"--auto-drum-duration", "--no-auto-drum-duration", setFlag(&Settings::HoldDrums, 1),
         setFlag(&Settings::HoldDrums, 0)},
        {"--remove-duplicates", "--keep-duplicates", setOptimizationBit(OptRemoveDuplicatePatterns, true),
         setOptimizationBit(OptRemoveDuplicatePatterns, false)},
        {"--remove-unused-drums", "--keep-unused-drums", setOptimizationBit(OptRemoveUnusedDrumSamples, true),
         setOptimizationBit(OptRemoveUnusedDrumSamples, false)},
        {"--8bit", "--no-8bit", setOptimizationBit(OptConvert16To8, true), setOptimizationBit(OptConvert16To8, false)},
        {"--prune-samples", "--no-prune-samples", setFlag(&Settings::PruneSamples, 1),
         setFlag(&Settings::PruneSamples, 0)},
    };
    return options;
}

// An option that takes a whole number from low to high, both included. The bounds must fit
// int16_t, because option() narrows the number to that type after checking it.
struct RangeOption {
    const char* name;
    int16_t Settings::*field;
    int low, high;
};

const std::vector<RangeOption>& rangeOptions() {
    static const std::vector<RangeOption> options = {
        {"--drum-channel", &Settings::DrumChan, 0, 16},
        {"--pitch-range", &Settings::PitchRange, 1, 12},
        {"--default-volume", &Settings::DefVolume, 1, 127},
        {"--default-expression", &Settings::DefExpression, 1, 127},
        {"--default-tempo", &Settings::DefTempo, 10, 300},
        {"--volume-boost", &Settings::VolumeBoost, 0, 100},
    };
    return options;
}

// Which subcommands take an option. The conversion options (flags, ranges,
// channels, grid, resampling) belong to convert; an option found neither
// here nor among them is taken by every subcommand (--help, --quiet).
enum CommandBit : unsigned {
    ForConvert = 1,
    ForWaveToXi = 2,
    ForInfo = 4,
    ForImportGus = 8,
    ForImportSf2 = 16,
    ForImportTimidity = 32,
    // The six bits above added up: 1 + 2 + 4 + 8 + 16 + 32. A further subcommand bit has to be
    // added here too, or options open to everyone would be refused for it.
    ForAll = 63
};

struct OptionScope {
    const char* name;
    unsigned commands;
};

// Searched before the flag and range tables, so a row here decides for an option that is also
// listed there, as with --drum-channel. An option handled by name in option() needs a row here to
// be limited to certain subcommands.
constexpr OptionScope kOptionScopes[] = {
    {"--json", ForConvert | ForInfo},
    {"--dry-run", ForConvert},
    {"-o", ForConvert},
    {"--output", ForConvert},
    {"--output-dir", ForConvert},
    {"-j", ForConvert},
    {"--jobs", ForConvert},
    {"--patches", ForConvert | ForImportGus},
    {"--no-patches", ForConvert | ForImportGus},
    {"--settings", ForConvert | ForImportGus},
    {"--no-settings", ForConvert | ForImportGus},
    {"--drum-channel", ForConvert | ForImportGus}, // a patch set's drum channel
    {"--key", ForWaveToXi},
    {"--start-level", ForWaveToXi},
    {"--end-level", ForWaveToXi},
    {"--maximize", ForWaveToXi},
    {"--loop", ForWaveToXi},
    {"--channels", ForConvert},
    {"--quantize", ForConvert},
    {"--resample", ForConvert},
    {"--no-resample", ForConvert},
    {"--channel-off", ForConvert},
    {"--channel-on", ForConvert},
    {"--channel-mask", ForConvert},
    {"--soundfont", ForConvert},
    {"--velocity-curve", ForConvert},
    {"--bank", ForImportSf2},
    {"--programs", ForImportSf2},
    {"--drum-kit", ForImportSf2},
};

// The parser's scope check passes the subcommand the line started with, which is never Help or
// Version; those two cases keep the switch complete.
unsigned commandBit(Command c) {
    switch (c) {
    case Command::Convert: return ForConvert;
    case Command::WaveToXi: return ForWaveToXi;
    case Command::Info: return ForInfo;
    case Command::ImportGus: return ForImportGus;
    case Command::ImportSf2: return ForImportSf2;
    case Command::ImportTimidity: return ForImportTimidity;
    case Command::Help:
    case Command::Version: break;
    }
    return ForAll;
}

struct Subcommand {
    const char* name;
    Command command;
};

// Read in both directions: from word to command by subcommandNamed(), and from command to word by
// commandName() for error texts. Help and Version are missing because they are reached through
// options.
constexpr Subcommand kSubcommands[] = {
    {"convert", Command::Convert},
    {"wave2xi", Command::WaveToXi},
    {"info", Command::Info},
    {"import-gus", Command::ImportGus},
    {"import-sf2", Command::ImportSf2},
    {"import-timidity", Command::ImportTimidity},
};

const char* commandName(Command c) {
    for (const Subcommand& s : kSubcommands)
        if (s.command == c) return s.name;
    return "convert";
}

// The order of the lookups matters: --drum-channel is found in kOptionScopes with convert and
// import-gus, while rangeOptions() alone would give it to convert only.
unsigned optionScope(const std::string& option) {
    for (const OptionScope& o : kOptionScopes)
        if (option == o.name) return o.commands;
    for (const FlagOption& f : flagOptions())
        if (option == f.on || option == f.off) return ForConvert;
    for (const RangeOption& r : rangeOptions())
        if (option == r.name) return ForConvert;
    // Misspelt options end here as well. They pass the scope check, so option() can report them as
    // unknown rather than as belonging to another subcommand.
    return ForAll;
}

// Good for one parse: the cursor, the request and the error text are never reset.
class Parser {
public:
    explicit Parser(const std::vector<std::string>& args) : args_(args) {}

    ParseResult run() {
        if (!args_.empty()) {
            // Only the first word can be a subcommand. An input file that is itself called "info"
            // can be given after "--".
            if (const std::optional<Command> named = subcommandNamed(args_[0])) {
                req_.command = *named;
                commandNamed_ = true;
                i_ = 1;
            }
            // Kept apart from req_.command, which --help and --version overwrite. In "wave2xi
            // --help --key 60" the --key is still checked against wave2xi.
            subcommand_ = req_.command;
        }
        // An option that takes a value leaves i_ on that value, so the increment here steps over
        // it and it is not read as an input.
        for (; i_ < args_.size(); ++i_) {
            const std::string& a = args_[i_];
            if (a == "--") {
                for (++i_; i_ < args_.size(); ++i_) req_.inputs.push_back(args_[i_]);
                break;
            }
            // A lone "-" or an empty word is not an option and goes to the inputs.
            if (a.size() > 1 && a[0] == '-') {
                if (!option(a)) return fail();
            } else {
                req_.inputs.push_back(a);
            }
        }
        // Help and version need no inputs, so they return before the checks below. The whole line
        // has been parsed by then, so a wrong option beside --help is still an error.
        if (req_.command == Command::Help || req_.command == Command::Version) return {req_, {}};
        if (req_.inputs.empty()) return fail("no input files given");
        // Counts the names as given. A directory is one name here but may hold several MIDI files,
        // which is why runConvert() counts again after searching it.
        if (req_.output && req_.inputs.size() != 1) return fail("-o/--output takes exactly one input file");
        if (req_.command == Command::ImportGus && req_.inputs.size() != 2)
            return fail("import-gus takes the ULTRAMID.INI or ULTRASND.INI file and the .kvp file to write");
        if (req_.command == Command::ImportSf2 && req_.inputs.size() != 2)
            return fail("import-sf2 takes the SoundFont and the directory to write the instruments into");
        if (req_.command == Command::ImportTimidity && req_.inputs.size() != 2)
            return fail("import-timidity takes the TiMidity++ configuration and the .kvp file to write");
        return {req_, {}};
    }

private:
    // Without a message it returns the error_ that option() or one of its helpers has set.
    ParseResult fail(std::string message = {}) {
        if (!message.empty()) error_ = std::move(message);
        return {std::nullopt, error_};
    }

    // Takes the next word whatever it looks like, even one that starts with a dash; "-o -" depends
    // on this.
    bool value(const std::string& name, std::string& out) {
        if (i_ + 1 >= args_.size()) {
            error_ = name + " needs a value";
            return false;
        }
        out = args_[++i_];
        return true;
    }

    // May write out before the range check refuses the number, so "-j 500" does reach req_.jobs.
    // That has no effect, since a false result makes run() drop the request.
    bool intValue(const std::string& name, int low, int high, int& out) {
        std::string text;
        if (!value(name, text)) return false;
        if (!parseInt(text, out) || out < low || out > high) {
            error_ = name + " takes a number from " + std::to_string(low) + " to " + std::to_string(high) +
                     ", not '" + text + "'";
            return false;
        }
        return true;
    }

    // Handles one option together with its value. Every path that returns false has set error_
    // first, because run() then calls fail() without a message.
    bool option(const std::string& a) {
        // An option is allowed if the two masks share a bit. For info (4), --json has 1 | 4 = 5
        // and passes, while --tempo has 1 and is refused.
        if ((optionScope(a) & commandBit(subcommand_)) == 0) {
            error_ = "'" + a + "' is not an option of " + commandName(subcommand_);
            return false;
        }
        if (a == "-h" || a == "--help") {
            // The topic must be read before the next line overwrites the command. Since the
            // command is Convert by default, commandNamed_ is what tells "convert --help" from a
            // bare "--help".
            req_.helpTopic = commandNamed_ ? req_.command : Command::Help;
            req_.command = Command::Help;
            return true;
        }
        if (a == "--version") { req_.command = Command::Version; return true; }
        if (a == "--json") { req_.json = true; return true; }
        if (a == "-q" || a == "--quiet") { req_.quiet = true; return true; }
        if (a == "--dry-run") { req_.dryRun = true; return true; }
        if (a == "--no-settings") { req_.noSettingsFile = true; return true; }
        if (a == "--no-patches") {
            req_.noPatches = true;
            return true;
        }
        if (a == "--maximize") { req_.maximize = true; return true; }
        if (a == "--loop") { req_.useLoop = true; return true; }
        for (const FlagOption& f : flagOptions()) {
            if (a == f.on) { req_.overrides.push_back(f.whenOn); return true; }
            if (a == f.off) { req_.overrides.push_back(f.whenOff); return true; }
        }
        for (const RangeOption& r : rangeOptions()) {
            if (a != r.name) continue;
            int v = 0;
            if (!intValue(a, r.low, r.high, v)) return false;
            // Copied out of the table row so that the closure holds the member pointer itself.
            auto field = r.field;
            req_.overrides.push_back([field, v](Settings& s) { s.*field = int16_t(v); });
            return true;
        }
        std::string text;
        // The comma expression stores the text only when value() succeeded, and turns the
        // assignment into the true that option() returns.
        if (a == "--patches") return value(a, text) && (req_.patches = text, true);
        if (a == "--settings") return value(a, text) && (req_.settingsFile = text, true);
        if (a == "-o" || a == "--output") return value(a, text) && (req_.output = text, true);
        if (a == "--output-dir") return value(a, text) && (req_.outputDir = text, true);
        if (a == "-j" || a == "--jobs") return intValue(a, 1, 256, req_.jobs);
        if (a == "--key") return key();
        if (a == "--start-level") return intValue(a, 0, 100, req_.startLevel);
        if (a == "--end-level") return intValue(a, 0, 100, req_.endLevel);
        if (a == "--channels") return channels();
        if (a == "--quantize") return quantize();
        if (a == "--resample") return resample();
        // Clears only the bit; the number in Settings::Resample stays as it was.
        if (a == "--no-resample") { req_.overrides.push_back(setOptimizationBit(OptResample, false)); return true; }
        if (a == "--channel-off" || a == "--channel-on") return channelSwitch(a, a == "--channel-off");
        if (a == "--channel-mask") return channelMask();
        // Goes one beyond the 127 of --drum-kit because SoundFonts keep their percussion presets
        // in bank 128.
        if (a == "--bank") return intValue(a, 0, 128, req_.bank);
        if (a == "--programs") return programList();
        if (a == "--drum-kit") return intValue(a, 0, 127, req_.drumKit);
        if (a == "--soundfont") return value(a, text) && (req_.soundfont = text, true);
        if (a == "--velocity-curve") return velocityCurve();
        error_ = "unknown option '" + a + "'";
        return false;
    }

    bool channels() {
        std::string text;
        if (!value("--channels", text)) return false;
        int n = 0;
        // Auto is stored as 0. A typed 0 does not mean the same: it fails the n < 2 test, as 7
        // fails the test for an even number.
        if (text == "auto") n = 0;
        else if (!parseInt(text, n) || n < 2 || n > 32 || n % 2 != 0) {
            error_ = "--channels takes auto or an even number from 2 to 32, not '" + text + "'";
            return false;
        }
        req_.overrides.push_back([n](Settings& s) { s.Channels = int16_t(n); });
        return true;
    }

    // A note number 0..95 or a note name such as C4, A-4 or C#5.
    bool key() {
        std::string text;
        if (!value("--key", text)) return false;
        int number = 0;
        // A number outside the range is not refused at once but goes on to ParseNoteName() like
        // any other text. Both forms cover the same notes: counted from C0 as 0, B7 is 7 * 12 + 11
        // = 95.
        if (parseInt(text, number) && number >= 0 && number <= 95) {
            req_.key = number;
            return true;
        }
        if (auto note = ParseNoteName(text)) {
            req_.key = *note;
            return true;
        }
        error_ =
            "--key takes a note number from 0 to 95 or a note name from C0 to B7 (C4, A-4, C#5), not '" + text + "'";
        return false;
    }

    bool quantize() {
        std::string text;
        if (!value("--quantize", text)) return false;
        // The stored value is a step, not a row count: 0 is the finest grid and each step halves
        // the rows, 64, 32, 16.
        static const std::map<std::string, int> grids = {{"64", 0}, {"1/64", 0}, {"32", 1}, {"1/32", 1},
                                                         {"16", 2}, {"1/16", 2}};
        // auto: the finest grid, and a coarser one where the file needs it.
        if (text == "auto") {
            // Auto sets both fields, so it works whatever the settings file says. A fixed grid,
            // further down, writes only Quantize and leaves AutoQuantize as it is.
            req_.overrides.push_back([](Settings& s) {
                s.Quantize = 0;
                s.AutoQuantize = 1;
            });
            return true;
        }
        auto it = grids.find(text);
        if (it == grids.end()) {
            error_ = "--quantize takes 64, 32, 16 (rows per whole note) or auto, not '" + text + "'";
            return false;
        }
        int q = it->second;
        req_.overrides.push_back([q](Settings& s) { s.Quantize = int16_t(q); });
        return true;
    }

    bool velocityCurve() {
        std::string text;
        if (!value("--velocity-curve", text)) return false;
        if (text != "gm" && text != "linear") {
            error_ = "--velocity-curve takes gm or linear, not '" + text + "'";
            return false;
        }
        // The text is one of the two names by now, so whatever is not gm is linear.
        const int16_t curve = text == "gm" ? 1 : 0;
        req_.overrides.push_back(setFlag(&Settings::VelocityCurve, curve));
        return true;
    }

    bool resample() {
        int p = 0;
        if (!intValue("--resample", 25, 100, p)) return false;
        // The number and the bit that turns resampling on are set together, so --resample works
        // even if the settings file or an earlier --no-resample left the bit off.
        req_.overrides.push_back([p](Settings& s) {
            s.Resample = int16_t(p);
            s.Optimization = int16_t(s.Optimization | OptResample);
        });
        return true;
    }

    bool channelSwitch(const std::string& name, bool off) {
        std::string text;
        if (!value(name, text)) return false;
        // Collected in a local list, so a bad item anywhere means that no override is queued.
        std::vector<int> list;
        if (!parseChannelList(text, list)) {
            error_ = name + " takes MIDI channels 1 to 16 separated by commas, not '" + text + "'";
            return false;
        }
        // The list is captured by value because the closure runs long after this function has
        // returned. Only the listed channels change: "--channel-off 1,2 --channel-on 2" ends with
        // 1 off and 2 on. parseChannelList() has limited c to 1..16, which keeps the index within
        // 0..15.
        req_.overrides.push_back([list, off](Settings& s) {
            for (int c : list) s.ChanOff[c - 1] = off ? 1 : 0;
        });
        return true;
    }

    bool channelMask() {
        std::string text;
        if (!value("--channel-mask", text)) return false;
        size_t eq = text.find('=');
        int c = 0;
        uint32_t mask = 0;
        // The missing "=" has to be tested first, since the substr() calls rely on a real
        // position. For "10=0000ffff" eq is 2, c becomes 10 and the mask 0xffff, which the closure
        // stores in ChanMask[9].
        if (eq == std::string::npos || !parseInt(text.substr(0, eq), c) || c < 1 || c > 16 ||
            !parseHex32(text.substr(eq + 1), mask)) {
            error_ = "--channel-mask takes CHANNEL=HEXMASK (e.g. 10=0000ffff), not '" + text + "'";
            return false;
        }
        // Replaces the channel's whole mask; masks given twice for one channel are not combined.
        req_.overrides.push_back([c, mask](Settings& s) { s.ChanMask[c - 1] = mask; });
        return true;
    }

    // Programs 0..127 as a comma-separated list of numbers and ranges (0-7,24).
    bool programList() {
        std::string text;
        if (!value("--programs", text)) return false;
        // Parsed straight into the request, so a repeated --programs adds to the list: "--programs
        // 0-7 --programs 24" selects both.
        if (!parseProgramList(text, req_.programs)) {
            error_ = "--programs takes programs 0 to 127 as a list such as 0-7,24,40, not '" + text + "'";
            return false;
        }
        return true;
    }

    // Only a reference, so the caller's vector must outlive the parser.
    const std::vector<std::string>& args_;
    // Index of the word being handled, shared by run() and value().
    size_t i_ = 0;
    CliRequest req_;
    bool commandNamed_ = false;
    // Stays Convert when the line names no subcommand, so its options are then checked as those of
    // convert.
    Command subcommand_ = Command::Convert;
    std::string error_;
};

} // namespace

// The temporary Parser lives until run() has returned. The result holds copies, and the closures
// capture by value, so nothing in it refers back to args.
ParseResult parseCommandLine(const std::vector<std::string>& args) { return Parser(args).run(); }

// Compares the whole word and its case, so "Info" or "inf" gives nothing and is treated by run()
// as an input.
std::optional<Command> subcommandNamed(const std::string& word) {
    for (const Subcommand& s : kSubcommands)
        if (word == s.name) return s.command;
    return std::nullopt;
}

} // namespace korven::cli
