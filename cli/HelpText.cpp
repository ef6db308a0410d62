/*
 * Supplies the help text of each subcommand as a C string and prints nothing itself. helpText maps
 * a Command to the function holding that subcommand's text, with the overview for what has no text
 * of its own. The overview and the convert help share one block of option text, joined to
 * different heads on first use and kept in function-local statics, while the other functions
 * return string literals. Callers therefore get pointers that outlive the call and must not be
 * freed. helpCommandFor works apart from these: it looks at raw arguments and names the command
 * line that shows the fitting help.
 */
#include "HelpText.h"

#include <string>

namespace korven::cli {

namespace {

// A raw string keeps line breaks and leading spaces as typed, so the layout here is what the user
// sees. The text starts right after the opening parenthesis, which avoids a blank first line. It
// ends in a newline and kConvertOptions begins with one, so the two joined have exactly one blank
// line between them. A closing parenthesis followed directly by a double quote would end the
// literal early.
constexpr const char* kUsageLines = R"(Usage:
  korven-convert [convert] [OPTIONS] MIDI-FILE|DIRECTORY...
  korven-convert wave2xi [--key NOTE] [--start-level PCT] [--end-level PCT] [--maximize] [--loop] WAVE...
  korven-convert info [--json] INSTRUMENT-FILE...
  korven-convert import-gus ULTRAMID.INI|ULTRASND.INI OUT.kvp [--patches BASE.kvp]
  korven-convert import-sf2 FILE.sf2 OUTDIR [--bank N] [--programs LIST] [--drum-kit N]
  korven-convert import-timidity FILE.cfg OUT.kvp
  korven-convert SUBCOMMAND --help
)";

// The options of convert. The defaults are those of --no-settings; a settings
// file's values take their place.
constexpr const char* kConvertOptions = R"(
Converts Standard MIDI Files (formats 0 and 1) into XM modules, each written
beside its MIDI file under its name with the extension .XM. Directories are
searched recursively for convertible MIDI files.

Every conversion option starts from the settings file KORVEN.INI, looked for
in the current directory, $XDG_CONFIG_HOME/korven (~/.config/korven),
/etc/xdg/korven, the program's directory and the PATH; the defaults below
are those of a key the file lacks, and of --no-settings. The options override
the file, and the command line never writes it.

Files and output:
  --patches FILE.kvp     patch set to use (default: the settings' PatchConfigFile,
                         gm.kvp; when there is no gm.kvp in the current directory,
                         the bundled one); a patch set that can't be read is an error
                         of the run, and nothing is converted
  --no-patches           convert without a patch set (no instruments)
  --soundfont FILE.sf2   use a SoundFont's instruments instead of a patch set: imported
                         once into $XDG_CACHE_HOME/korven (~/.cache/korven) and reused
                         while the file is unchanged
  --settings FILE        read this settings file instead of searching for KORVEN.INI
  --no-settings          read no settings file: the built-in defaults
  -o, --output FILE      write the module to FILE (one MIDI file only); - writes it to
                         standard output (the summary then goes to stderr); a device or
                         FIFO is written into, never replaced
  --output-dir DIR       write the modules into DIR (default: beside each MIDI file)
  --dry-run              convert and report, write no module
  -j, --jobs N           convert N files at once, 1..256 (default 1)
  --json                 print the summary as JSON (default: text)
  -q, --quiet            print errors only
Channels:
  --channels auto|N      XM channel count: auto (as many as the file needs) or an
                         even number 2..32 (default auto)
  --channel-off LIST     switch MIDI channels off, 1..16 separated by commas, e.g. 3,4
                         (default: every channel on)
  --channel-on LIST      switch MIDI channels on again
  --channel-mask CH=HEX  the XM channels that MIDI channel CH (1..16) may use, a hex
                         mask of up to 8 digits, bit i = XM channel i, e.g. 10=0000ffff
                         (default ffffffff: all)
  --drum-channel N       MIDI channel of the drums, 0..16, 0 = none (default 10)
Events (which MIDI events are converted):
  --tempo | --no-tempo                 tempo changes (default on)
  --pan | --no-pan                     pan (default on)
  --volume | --no-volume               channel volume (default on)
  --expression | --no-expression       expression (default on)
  --pitch | --no-pitch                 pitch wheel (default on)
  --modulation | --no-modulation       modulation wheel (default on)
  --hold | --no-hold                   hold pedal (default off)
  --ignore-zero-volume | --keep-zero-volume
                         drop notes whose volume comes out as 0 (default: keep them)
  --auto-drum-duration | --no-auto-drum-duration
                         automatic drum note duration (default off)
  --pitch-range N        pitch wheel range in semitones before the file sets one,
                         1..12 (default 2)
  --default-volume N     channel volume before the file sets one, 1..127 (default 90)
  --default-expression N expression before the file sets one, 1..127 (default 127)
  --default-tempo BPM    tempo before the file sets one, 10..300 (default 120)
  --volume-boost PCT     volume boost in percent, 0..100 (default 20)
  --velocity-curve gm|linear
                         how velocity, volume and expression set a note's volume:
                         gm, the General MIDI curve of SoundFont players (40 log10,
                         velocity 64 is 12 dB down), or linear (default gm)
Quantization:
  --quantize 64|32|16|auto
                         rows per whole note, also written 1/64, 1/32, 1/16: the finest
                         grid wanted (default 64); auto is 64 with --auto-quantize
  --auto-quantize | --no-auto-quantize
                         a file refused for too fast a tempo or over 256 patterns is
                         converted again on the next coarser grid, down to 16; the
                         summary names the grid used (default on)
  --exact-tempo | --no-exact-tempo
                         BPM commands keep every row within half a row of the MIDI
                         tempo map in players mixing at 48 kHz and at 44.1 kHz and by
                         the XM formula, against the drift of whole speed and BPM
                         values; not for tempos that no speed puts between two of the
                         BPMs 50, 75, 125, 150, 250, which every player plays alike
                         (with pitch: 187.6 to 191 per minute at 1/64) (default on)
  --long-patterns | --no-long-patterns
                         a song of more than 255 blocks of 64 rows is written in
                         patterns of 128, 192 or 256 rows, up to 1024 blocks, instead
                         of a coarser grid (default on)
  --round-down | --round-nearest
                         event times go to the row before them, or to the nearest
                         row (default: nearest)
Notes:
  --fit-range | --no-fit-range
                         an instrument that plays above B-7 is moved down by whole
                         octaves in the patterns and up in its samples, so that its
                         notes play at their pitch (default on)
  --limit-bends | --no-limit-bends
                         a bend beyond one effect parameter a tick slides at the
                         largest step, and the summary counts it, instead of refusing
                         the file (default on)
Optimization:
  --remove-duplicates | --keep-duplicates
                         remove duplicate patterns (default: remove)
  --remove-unused-drums | --keep-unused-drums
                         remove drum samples that no note plays (default: remove)
  --8bit | --no-8bit     write 16-bit samples as 8-bit (default: no)
  --prune-samples | --no-prune-samples
                         leave out the samples of an instrument that no note of
                         the song plays (default: prune)
  --resample PCT | --no-resample
                         resample every sample to PCT percent of its rate, 25..100
                         (default: no resampling)
Other:
  -h, --help             print this help; korven-convert SUBCOMMAND --help for another
  --version              print the version

Options of one subcommand are refused by the others.
Exit status: 0 all files converted, 1 some failed, 3 all failed, 2 bad usage,
4 nothing to convert (the directories given hold no MIDI file).
)";

// The first operand has to become a std::string, because two const char pointers can't be added.
// Both arguments must be null-terminated and not null.
std::string joined(const char* first, const char* second) { return std::string(first) + second; }

} // namespace

// Puts the usage lines of the subcommands ahead of the same option text that convertHelp shows, so
// an edit to kConvertOptions changes both helps.
const char* overviewHelp() {
    // The static keeps the joined text alive after the return; with a plain local, c_str() would
    // point into a destroyed string. The join runs on the first call only, and the language makes
    // that initialization happen once even when threads race to it.
    static const std::string text = joined(kUsageLines, kConvertOptions);
    // The pointer holds as long as the string is neither changed nor destroyed. The const rules
    // out the first, and the second comes with static destruction at program exit, so destructors
    // of other static objects should not rely on it.
    return text.c_str();
}

// Differs from the overview in its head alone: one usage line for convert in place of the list of
// subcommands.
const char* convertHelp() {
    // The usage line repeats the first entry of kUsageLines, so a change to convert's syntax has
    // to be made in both places. Its single newline and the one that opens kConvertOptions make
    // the blank line after it.
    static const std::string text =
        joined("Usage: korven-convert [convert] [OPTIONS] MIDI-FILE|DIRECTORY...\n", kConvertOptions);
    // As in overviewHelp, repeated calls return the same pointer, owned by the static string.
    return text.c_str();
}

// The text needs no joining, so the literal is returned as it is. Literals live as long as the
// program, which is why no static string is needed here or in the functions below.
const char* waveToXiHelp() {
    // The note numbers count semitones from C0 = 0, twelve to the octave: C4 is 4 * 12 = 48, C#5
    // is 5 * 12 + 1 = 61, and B7 is 7 * 12 + 11 = 95, the upper limit. The quotes around the chunk
    // name need no backslashes in a raw string. The options are also spelled out one by one in
    // kUsageLines, so a new one belongs in both.
    return R"(Usage: korven-convert wave2xi [OPTIONS] WAVE...

Turns each mono RIFF WAVE file (8- or 16-bit PCM) into an XI instrument with
one sample, written beside it under its name with the extension .xi
(drums/kick.wav gives drums/kick.xi; an existing XI is replaced, the WAVE
itself never).

Options:
  --key NOTE          the note at which the sample plays at its recorded pitch: a
                      number 0..95 or a note name C0..B7, such as C4, C-4, A-4 or
                      C#5 (default 48, C4)
  --start-level PCT   trim the quiet lead-in: the sample starts at the first value
                      whose size reaches PCT percent of full scale, 0..100
                      (default 0: no trimming)
  --end-level PCT     trim the quiet tail: the sample ends at the last value whose
                      size reaches PCT percent of full scale, 0..100
                      (default 0: no trimming)
  --maximize          scale the volume so that the loudest value of the sample
                      reaches full scale (default: the volume is kept)
  --loop              loop the sample forward from the first to the last cue point
                      of the file's "cue " chunk (default: no loop; the file's cue
                      points are ignored, and one cue point gives no loop)
  -q, --quiet         print errors only
  -h, --help          print this help

With --start-level, --end-level or --maximize the bytes cut at either end and
the volume scale are printed.

Exit status: 0 all files converted, 1 some failed, 3 all failed, 2 bad usage.
)";
}

// The info text offers --json, as the convert text does, but lists no --quiet, since printing is
// the whole purpose of the subcommand.
const char* infoHelp() {
    // The status numbers are typed by hand here and in the other texts. They have to agree with
    // the kExit constants in ConvertCommand.h, where 0 is kExitOk, 1 kExitSomeFailed, 2 kExitUsage
    // and 3 kExitAllFailed; nothing ties the two together at compile time.
    return R"(Usage: korven-convert info [OPTIONS] INSTRUMENT-FILE...

Prints what an instrument file holds: its format (XI, PAT, SMP or IST), its
name, and per sample the name, width, length, loop, volume, relative note
and finetune.

Options:
  --json              print the information as JSON, with the sample headers'
                      byte figures and the note map (default: text)
  -h, --help          print this help

Exit status: 0 all files read, 1 some could not be read, 3 none, 2 bad usage.
)";
}

// An import has a single result, so its text lists no status 1 for a partial success: it is 0 when
// imported, 3 when failed and 2 for bad usage. The same goes for the two imports below.
const char* importGusHelp() {
    // Of the three import texts this is the one with settings and base patch set options. The
    // SoundFont and TiMidity++ imports start from defaultSettings() in ImportCommands.cpp, so
    // offering --settings or --patches there would promise something those functions do not read.
    return R"(Usage: korven-convert import-gus ULTRAMID.INI|ULTRASND.INI OUT.kvp [OPTIONS]

Imports a Gravis UltraSound patch set: the programs and drums that the
ULTRAMID.INI or ULTRASND.INI file maps to .PAT files are written to the
patch set file OUT.kvp (.kvp is added when the path has no dot).

Options:
  --patches BASE.kvp  the patch set the import starts from (default: the settings'
                      patch set, found as convert finds it)
  --no-patches        start from an empty patch set
  --drum-channel N    the drum channel stored in the patch set, 0..16 (default:
                      the settings' drum channel, 10)
  --settings FILE     read this settings file instead of searching for KORVEN.INI
  --no-settings       read no settings file
  -q, --quiet         print errors only
  -h, --help          print this help

Exit status: 0 imported, 3 failed, 2 bad usage.
)";
}

// The values of --bank, --programs and --drum-kit reach the import through runImportSf2, which
// copies them from the request into SoundFontImportOptions.
const char* importSf2Help() {
    // The list 0-7,24,40 names ten programs, eight from the range and two single ones. With at
    // most 15 sounds in a kit XI, a kit of 47 sounds needs at least four of them. The name of the
    // .kvp file comes from soundFontPatchSetPath, so this description has to follow any change
    // made there.
    return R"(Usage: korven-convert import-sf2 FILE.sf2 OUTDIR [OPTIONS]

Imports a SoundFont (SF2, or SF3 with Ogg Vorbis samples): one XI instrument
per General MIDI program of the bank, drum kit XIs (at most 15 sounds each)
from the General MIDI kit (bank 128, preset 0), and OUTDIR/NAME.kvp, a patch
set that maps all of them, named after the SoundFont. A SoundFont without
bank 0 gives each program from the lowest bank that has it. OUTDIR is created
when missing; files in it are replaced. An import that gives no program and
no drum kit fails.

Options:
  --bank N            the bank of the programs, 0..128 (default 0); programs the
                      bank lacks are taken from bank 0
  --programs LIST     only these programs, 0..127 as a list such as 0-7,24,40
                      (default: every program the SoundFont has)
  --drum-kit N        the bank-128 preset taken as the drum kit (default 0)
  -q, --quiet         print errors only
  -h, --help          print this help

Exit status: 0 imported, 3 failed, 2 bad usage.
)";
}

// The two positional arguments of the usage line are request.inputs[0] and request.inputs[1] in
// runImportTimidity, in this order.
const char* importTimidityHelp() {
    // The percent sign in front of font is plain text. That holds only while the help is written
    // out as data: passed as a printf format, it would be read as a conversion.
    return R"(Usage: korven-convert import-timidity FILE.cfg OUT.kvp [OPTIONS]

Imports a TiMidity++ configuration: tone bank 0's programs are mapped to their
.pat files, found through the file's dir and source lines as TiMidity++ finds
them; %font lines become XIs of their SoundFont preset and soundfont lines
import the SoundFont's programs and drum kit; drumset 0's sounds become drum
kit XIs. Every XI is written beside OUT.kvp. For example
/etc/timidity/freepats.cfg or /etc/timidity/timidity.cfg becomes a complete
patch set. A configuration that gives no program and no drum kit fails.

Options:
  -q, --quiet         print errors only
  -h, --help          print this help

Exit status: 0 imported, 3 failed, 2 bad usage.
)";
}

// Takes the raw arguments instead of a CliRequest, so it can be used when no request could be made
// of them. Only the first argument counts: "-q info" gives the general help command although a
// subcommand follows.
std::string helpCommandFor(const std::vector<std::string>& args) {
    // The test for an empty list has to come first, since args[0] of an empty vector is undefined
    // behaviour. No arguments and an unknown first word both end up as an empty optional.
    const std::optional<Command> named = args.empty() ? std::nullopt : subcommandNamed(args[0]);
    // The optional serves only as a yes or no; the word itself is taken from args[0] as typed.
    // With "wave2xi" in front the result is "korven-convert wave2xi --help".
    return named ? "korven-convert " + args[0] + " --help" : "korven-convert --help";
}

// Returns a usable string for any topic, never null, so the result can be printed without a check.
const char* helpText(Command topic) {
    // The switch has no default on purpose of coverage: compilers that warn about unhandled
    // enumerators can then point here when a Command is added. Until it gets a case, such a value
    // leaves the switch and shows the overview.
    switch (topic) {
    case Command::Convert: return convertHelp();
    case Command::WaveToXi: return waveToXiHelp();
    case Command::Info: return infoHelp();
    case Command::ImportGus: return importGusHelp();
    case Command::ImportSf2: return importSf2Help();
    case Command::ImportTimidity: return importTimidityHelp();
    // These two are not subcommands with options of their own, so they leave the switch for the
    // overview.
    case Command::Help:
    case Command::Version: break;
    }
    // Also catches a value outside the enumerators; without this return the function could run off
    // its end, which is undefined behaviour.
    return overviewHelp();
}

} // namespace korven::cli
