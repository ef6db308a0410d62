/*
 * Parses TiMidity++ configuration text into a TimidityConfig, resolving each file name at the
 * moment its line is read. ConfigReader splits the text into lines and words and hands them to
 * statement, which either changes the reader's state (directories, current section) or adds an
 * entry; a "source" line goes back into readFile one level deeper. SearchPath answers the name
 * lookups from directory listings taken when a directory is first added. Because names resolve at
 * once, a "dir" line affects only the lines after it. The starting directory is added before any
 * text is parsed, and finish comes last, as it reports the totals.
 */
#include "TimidityConfig.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <unordered_map>

#include "platform/RegularFile.h"

namespace fs = std::filesystem;

namespace korven {

namespace {

// The top file has depth 0, so a file may lie up to 16 levels below it; a "source" line found at
// depth 16 is refused.
constexpr int kMaxSourceDepth = 16;
// A file that sources itself several times would otherwise be read an
// exponential number of times within the depth limit.
constexpr int kMaxSourcedFiles = 64;
// Warnings kept one by one; the rest are counted.
constexpr size_t kMaxWarnings = 100;

// stat follows symbolic links, so a link to a regular file counts, while a directory, FIFO or
// device does not.
bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The words of a line: separated by blanks, a word in double quotes may
// hold blanks, and a word that begins with '#' starts a comment.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i >= line.size() || line[i] == '#') break;
        std::string w;
        // Quotes count only at the start of a word, and a missing closing quote takes the rest of
        // the line. The line dir "/a b" c#1 # x gives three words: dir, /a b and c#1.
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            const size_t stop = close == std::string::npos ? line.size() : close;
            w = line.substr(i + 1, stop - i - 1);
            i = stop == line.size() ? stop : stop + 1;
        } else {
            while (i < line.size() && !blank(line[i])) w += line[i++];
        }
        out.push_back(std::move(w));
    }
    return out;
}

// The whole text must be one decimal number. On "12x" the result is false although value has
// already become 12, so callers must test the result before they use value.
bool toInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// Relative paths count from the process's working directory, which an empty path also stands for.
// If the system can't tell that directory, the path comes back unchanged.
std::string absolutePath(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::absolute(fs::path(path.empty() ? "." : path), ec);
    return ec ? path : p.lexically_normal().string();
}

// The directories of "dir" lines, each listed once when first named, with
// an index from each entry name to the directories that hold it, so that
// finding a file costs the directories that hold its first name component
// rather than every directory.
class SearchPath {
public:
    // A directory named again moves to the front of the search.
    void add(const std::string& dir) {
        const std::string key = absolutePath(dir);
        // The id is the index the new directory is about to get in dirs_. Nothing is ever removed
        // from dirs_, so ids in idOf_ and holders_ stay valid.
        auto [it, added] = idOf_.try_emplace(key, dirs_.size());
        if (!added) {
            // Only the rank changes: the listing taken the first time is kept and not read again.
            dirs_[it->second].rank = ++rank_;
            return;
        }
        dirs_.push_back({key, ++rank_});
        // A directory that can't be listed adds no entries but stays in dirs_, where names
        // beginning with "." or ".." still try it.
        std::error_code ec;
        for (fs::directory_iterator entry(key, ec), end; !ec && entry != end; entry.increment(ec))
            holders_[entry->path().filename().string()].push_back(it->second);
    }

    // The file a relative name is in the directories, the one added last
    // first; empty when none holds it.
    std::string find(const std::string& name) const {
        // The listings hold only direct entries, so "Tone_000/piano.pat" is looked up as
        // "Tone_000"; a name without a slash is used whole.
        const std::string first = name.substr(0, name.find('/'));
        std::vector<size_t> ids;
        if (first == "." || first == ".." || first.empty()) { // not in any listing: every directory is tried
            for (size_t id = 0; id < dirs_.size(); ++id) ids.push_back(id);
        } else if (const auto it = holders_.find(first); it != holders_.end()) {
            ids = it->second;
        }
        // The highest rank is the directory named most recently. The sort is needed because ids
        // follow the order of first naming, which a repeated "dir" line does not change.
        std::sort(ids.begin(), ids.end(), [&](size_t a, size_t b) { return dirs_[a].rank > dirs_[b].rank; });
        for (size_t id : ids) {
            const std::string candidate = (fs::path(dirs_[id].path) / name).lexically_normal().string();
            // Holding the first component does not prove that the rest of the path exists there.
            if (isFile(candidate)) return candidate;
        }
        return {};
    }

private:
    struct Dir {
        std::string path;
        // The value of rank_ when the directory was last named; a higher one is searched earlier.
        uint64_t rank;
    };
    std::vector<Dir> dirs_;
    std::unordered_map<std::string, size_t> idOf_;
    std::unordered_map<std::string, std::vector<size_t>> holders_;
    uint64_t rank_ = 0;
};

// Section, bank, directories and limits belong to the reader and not to a file, so whatever a
// sourced file sets is still in force when the file that sourced it goes on.
class ConfigReader {
public:
    explicit ConfigReader(TimidityConfig& out) : out_(out) {}

    void addDirectory(const std::string& dir) { search_.add(dir); }

    bool readFile(const std::string& path, int depth, std::string* why) {
        std::string text;
        // The smaller of the limit for one file and what is left of the total: after 14 MiB read,
        // the next file may have 2 MiB instead of 4.
        const uint64_t limit = std::min(kMaxTimidityFileBytes, kMaxTimidityTotalBytes - bytesRead_);
        const RegularFileStatus status = readRegularFile(path, limit, text);
        if (status != RegularFileStatus::Ok) {
            // A file too large for a reduced limit failed on the shared total, so the message
            // names the total and not the file's own size limit.
            if (why)
                *why = status == RegularFileStatus::TooLarge && limit < kMaxTimidityFileBytes
                           ? "the configuration's files together are larger than " +
                                 std::to_string(kMaxTimidityTotalBytes) + " bytes"
                           : regularFileStatusText(status, limit);
            return false;
        }
        // Counted before parsing, so that files sourced from this text already find the total
        // reduced.
        bytesRead_ += text.size();
        parse(text, depth);
        return true;
    }

    void parse(const std::string& text, int depth) {
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::vector<std::string> w = words(text.substr(at, end - at));
            if (!w.empty()) statement(w, depth);
            // Steps over the newline; for a last line without one this passes the size and ends
            // the loop.
            at = end + 1;
        }
    }

    void finish() {
        // This summary goes through warn and may itself be dropped, so the count of dropped
        // warnings must come after it. That count is pushed directly, which lets the list reach
        // kMaxWarnings + 1 entries.
        if (unknownLines_)
            warn(std::to_string(unknownLines_) +
                 " lines of a kind this import does not use were left out (the first: \"" + firstUnknown_ + "\")");
        if (droppedWarnings_) out_.warnings.push_back("and " + std::to_string(droppedWarnings_) + " more warnings");
    }

private:
    void warn(std::string text) {
        if (out_.warnings.size() < kMaxWarnings) out_.warnings.push_back(std::move(text));
        else ++droppedWarnings_;
    }

    // Where TiMidity++ finds a file: absolute as given; otherwise in the
    // directories, the last added first, with and without ".pat".
    std::string resolve(const std::string& name, bool addPat) const {
        // Each spelling is tried everywhere before the next one: "piano" in the working directory
        // wins over "piano.pat" in a listed directory.
        std::vector<std::string> tries{name};
        if (addPat && (name.size() < 4 || name.compare(name.size() - 4, 4, ".pat") != 0))
            tries.push_back(name + ".pat");
        for (const std::string& t : tries) {
            if (t.empty()) continue;
            if (t[0] == '/') {
                if (isFile(t)) return fs::path(t).lexically_normal().string();
                // An absolute name is not looked for in the directories; only its ".pat" spelling
                // is left to try.
                continue;
            }
            if (std::string found = search_.find(t); !found.empty()) return found;
            // The working directory is the last resort for a relative name.
            if (isFile(t)) return absolutePath(t);
        }
        return {};
    }

    void statement(const std::vector<std::string>& w, int depth) {
        const std::string& head = w[0];
        int number = 0;
        if (head == "dir" && w.size() >= 2) {
            for (size_t i = 1; i < w.size(); ++i) addDirectory(w[i]);
        } else if (head == "source" && w.size() >= 2) {
            for (size_t i = 1; i < w.size(); ++i) source(w[i], depth);
        } else if (head == "bank" && w.size() >= 2) {
            // "bank 0" selects Tones and "bank 8" OtherTones with bank_ 8. A bank that is no
            // number selects Other, whose patch lines are skipped until the next section line.
            section_ = !toInt(w[1], number) ? Section::Other : number == 0 ? Section::Tones : Section::OtherTones;
            bank_ = number;
        } else if (head == "drumset" && w.size() >= 2) {
            section_ = toInt(w[1], number) && number == 0 ? Section::Drums : Section::Other;
        } else if (head == "soundfont" && w.size() >= 2) {
            soundFont(w);
        } else if (toInt(head, number)) {
            // A number alone, or one outside 0..127, is passed over without being counted as
            // unknown. The range check also lets the importer use the number as an array index.
            if (w.size() >= 2 && number >= 0 && number <= 127) patch(number, w);
        } else if (!ignored(head)) {
            // Only the first unknown word is kept, as an example for the summary in finish.
            if (unknownLines_++ == 0) firstUnknown_ = head;
        }
    }

    // Statements of TiMidity++ that name nothing this import takes.
    static bool ignored(const std::string& head) {
        static const char* const kKnown[] = {"opt",   "comm",       "progbase",    "map",    "altassign", "font",
                                             "undef", "copybank",   "copydrumset", "if",     "elseif",    "else",
                                             "endif", "#extension", "#define",     "#undef", "timeout",   "default"};
        return std::find(std::begin(kKnown), std::end(kKnown), head) != std::end(kKnown);
    }

    void source(const std::string& name, int depth) {
        // The depth stops a chain of files; sourced_ counts over the whole configuration and stops
        // wide repetition that stays shallow.
        if (depth >= kMaxSourceDepth || sourced_ >= kMaxSourcedFiles) {
            warn(name + ": sourced too deeply or too often (a loop?)");
            return;
        }
        // Counted before the lookup, so a name that can't be found uses up one of the allowed
        // files too.
        ++sourced_;
        const std::string path = resolve(name, false);
        std::string why;
        if (path.empty()) warn(name + ": can't find the sourced file");
        else if (!readFile(path, depth + 1, &why)) warn(path + ": can't read the sourced file: " + why);
    }

    // "soundfont FILE [order=N] [other options]".
    void soundFont(const std::vector<std::string>& w) {
        TimiditySoundFont font;
        font.name = w[1];
        for (size_t i = 2; i < w.size(); ++i) {
            int order = 0;
            // Any number other than 1 counts as order 0, and a value that is no number leaves the
            // order as it was.
            if (w[i].rfind("order=", 0) == 0 && toInt(w[i].substr(6), order)) font.order = order == 1 ? 1 : 0;
            if (w[i] == "remove") font.order = -1;
        }
        if (font.order < 0) { // "remove" takes the SoundFont out again
            // Matches the name as written, not the resolved path, and reaches only the lines read
            // so far; a later line may add the SoundFont again.
            std::erase_if(out_.soundFonts, [&](const TimiditySoundFont& f) { return f.name == font.name; });
            return;
        }
        font.path = resolve(font.name, false);
        if (font.path.empty()) warn(font.name + ": no such SoundFont in the directories");
        // Added even when no file was found; the importer skips entries with an empty path.
        out_.soundFonts.push_back(font);
    }

    // Options after the patch: amp=N and pan=N (or left, right, center).
    static void options(const std::vector<std::string>& w, size_t first, TimidityPatch& p) {
        for (size_t i = first; i < w.size(); ++i) {
            int value = 0;
            // Unknown options and bad values change nothing, so an earlier valid value or the
            // default stands.
            if (w[i].rfind("amp=", 0) == 0 && toInt(w[i].substr(4), value) && value >= 0) p.amplification = value;
            if (w[i].rfind("pan=", 0) == 0) {
                const std::string v = w[i].substr(4);
                if (v == "left") value = -100;
                else if (v == "right") value = 100;
                else if (v == "center") value = 0;
                else if (!toInt(v, value) || value < -100 || value > 100) continue;
                p.hasPan = true;
                p.pan = value;
            }
        }
    }

    void patch(int number, const std::vector<std::string>& w) {
        if (section_ == Section::Other) return;
        const bool other = section_ == Section::OtherTones;
        TimidityPatch p;
        p.number = number;
        // Programs and drums keep bank 0, which lets the replacement test below compare number and
        // bank in all three lists.
        p.bank = other ? bank_ : 0;
        if (w[1] == "%font") {
            // NUMBER %font FILE BANK PROGRAM [KEY] [options]
            int bank = 0, program = 0, key = 0;
            // Bank 128 is allowed because SoundFonts keep their percussion presets there.
            if (w.size() < 5 || !toInt(w[3], bank) || !toInt(w[4], program) || bank < 0 || bank > 128 || program < 0 ||
                program > 127) {
                if (!other) warn("%font line for " + std::to_string(number) + ": needs FILE BANK PROGRAM");
                return;
            }
            size_t next = 5;
            // KEY is optional: a sixth word that is not a number in 0..127 is read as an option
            // instead. In "36 %font kit.sf2 128 0 38 amp=80" the key is 38 and the options start
            // at word 6.
            if (w.size() > 5 && toInt(w[5], key) && key >= 0 && key <= 127) {
                p.fontKey = key;
                next = 6;
            }
            p.soundFont = true;
            p.name = w[2];
            p.fontBank = bank;
            p.fontProgram = program;
            options(w, next, p);
            p.path = resolve(p.name, false);
            if (p.path.empty() && !other) warn(p.name + ": no such SoundFont in the directories");
        } else {
            p.name = w[1];
            options(w, 2, p);
            p.path = resolve(p.name, true);
            if (p.path.empty() && !other) warn(p.name + ": no such patch in the directories");
        }
        // Leaving before the replacement below keeps an earlier line of that bank whose file was
        // found.
        if (other && p.path.empty()) return; // other banks only stand in for a missing bank 0
        auto& list = other ? out_.otherBanks : section_ == Section::Tones ? out_.programs : out_.drums;
        // A later line for the same number (and bank) replaces the earlier one.
        for (TimidityPatch& old : list)
            if (old.number == number && old.bank == p.bank) {
                // The new entry takes the old one's place in the list, so each number occurs once
                // per bank. For bank 0 and drums this holds even if the new line's file was not
                // found.
                old = p;
                return;
            }
        list.push_back(p);
    }

    enum class Section { Tones, OtherTones, Drums, Other };
    TimidityConfig& out_;
    SearchPath search_;
    Section section_ = Section::Tones;
    // Meaningful only while section_ is OtherTones.
    int bank_ = 0;
    int sourced_ = 0;
    uint64_t bytesRead_ = 0;
    size_t unknownLines_ = 0, droppedWarnings_ = 0;
    std::string firstUnknown_;
};

} // namespace

bool ReadTimidityConfig(const std::string& path, TimidityConfig& out, std::string* why) {
    out = TimidityConfig{};
    ConfigReader reader(out);
    // The configuration's own directory goes in first, so every directory named by a "dir" line is
    // searched before it. A bare file name has an empty parent, which stands for the working
    // directory.
    reader.addDirectory(fs::path(path).parent_path().string());
    if (!reader.readFile(path, 0, why)) return false;
    reader.finish();
    return true;
}

// Only the top text comes from memory: its "source" lines still read files, under the same limits.
void ParseTimidityConfig(const std::string& text, const std::string& dir, TimidityConfig& out) {
    out = TimidityConfig{};
    ConfigReader reader(out);
    reader.addDirectory(dir);
    reader.parse(text, 0);
    reader.finish();
}

} // namespace korven
