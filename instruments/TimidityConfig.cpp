/*
 * Reads a configuration line by line, splitting each into words and acting on the first one. A
 * single ConfigReader serves the top file and the files it sources, which are parsed recursively
 * at the point of their "source" line. They therefore share the directory list, the current
 * section and the count of sourced files, and a change made in a sourced file still holds when its
 * parent goes on. Problems below the top file become warnings and do not stop the reading.
 */
#include "TimidityConfig.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace korven {

namespace {

// The top file has depth 0, so a file at depth 16 is still parsed but its own "source" lines are
// refused.
constexpr int kMaxSourceDepth = 16;
// A file that sources itself several times would otherwise be read an
// exponential number of times within the depth limit.
constexpr int kMaxSourcedFiles = 64;

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        // Only a '#' that starts a word begins a comment; "a#b" stays one word.
        if (w[0] == '#') break;
        out.push_back(w);
    }
    return out;
}

// The whole text must be a number: "12x" is refused, though value may already hold 12 then, so
// callers must check the result first.
bool toInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

class ConfigReader {
public:
    explicit ConfigReader(TimidityConfig& out) : out_(out) {}

    // A directory named again moves to the front of the search, once.
    void addDirectory(const std::string& dir) {
        // The back of dirs_ is the front of the search. Adding a, b, a leaves b, a, and a is tried
        // first.
        dirs_.erase(std::remove(dirs_.begin(), dirs_.end(), dir), dirs_.end());
        dirs_.push_back(dir);
    }

    bool readFile(const std::string& path, int depth) {
        std::ifstream in(path);
        if (!in) return false;
        std::stringstream text;
        text << in.rdbuf();
        parse(text.str(), depth);
        return true;
    }

    void parse(const std::string& text, int depth) {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            const std::vector<std::string> w = words(line);
            if (!w.empty()) statement(w, depth);
        }
    }

private:
    // Where TiMidity++ finds a file: absolute as given; otherwise in the
    // directories, the last added first, with and without ".pat".
    std::string resolve(const std::string& name, bool addPat) const {
        std::vector<std::string> tries{name};
        if (addPat && (name.size() < 4 || name.compare(name.size() - 4, 4, ".pat") != 0))
            tries.push_back(name + ".pat");
        // The name is the outer loop, so the name as written, found in any directory, wins over
        // the ".pat" form in a directory added later. After the directories each form is also
        // tried as it stands, relative to the working directory.
        for (const std::string& t : tries) {
            if (!t.empty() && t[0] == '/') {
                if (isFile(t)) return t;
                continue;
            }
            for (auto d = dirs_.rbegin(); d != dirs_.rend(); ++d) {
                const std::string candidate = (fs::path(*d) / t).string();
                if (isFile(candidate)) return candidate;
            }
            if (isFile(t)) return t;
        }
        return {};
    }

    void statement(const std::vector<std::string>& w, int depth) {
        const std::string& head = w[0];
        if (head == "dir" && w.size() >= 2) {
            for (size_t i = 1; i < w.size(); ++i) addDirectory(w[i]);
        } else if (head == "source" && w.size() >= 2) {
            for (size_t i = 1; i < w.size(); ++i) source(w[i], depth);
        } else if (head == "bank" && w.size() >= 2) {
            int n = 0;
            // Only number 0 is collected. Other numbers, and names that are no number, select
            // Other, so that their patch lines are skipped instead of landing in bank 0.
            section_ = toInt(w[1], n) ? (n == 0 ? Section::Tones : Section::Other) : Section::Other;
        } else if (head == "drumset" && w.size() >= 2) {
            int n = 0;
            section_ = toInt(w[1], n) ? (n == 0 ? Section::Drums : Section::Other) : Section::Other;
        } else {
            int number = 0;
            // Lines with an unknown keyword fail toInt here and are ignored without a warning.
            if (w.size() >= 2 && toInt(head, number) && number >= 0 && number <= 127) patch(number, w);
        }
    }

    void source(const std::string& name, int depth) {
        if (depth >= kMaxSourceDepth || sourced_ >= kMaxSourcedFiles) {
            out_.warnings.push_back(name + ": sourced too deeply or too often (a loop?)");
            return;
        }
        // Counted before the file is looked up, so failed attempts use up the limit too, and never
        // reset during a run.
        ++sourced_;
        const std::string path = resolve(name, false);
        if (path.empty() || !readFile(path, depth + 1)) out_.warnings.push_back(name + ": can't read the sourced file");
    }

    void patch(int number, const std::vector<std::string>& w) {
        if (section_ == Section::Other) return;
        TimidityPatch p;
        p.number = number;
        p.name = w[1];
        for (size_t i = 2; i < w.size(); ++i) {
            int amp = 0;
            // Of several valid amp= options the last one counts; a negative or malformed one
            // leaves the value as it was.
            if (w[i].rfind("amp=", 0) == 0 && toInt(w[i].substr(4), amp) && amp >= 0) p.amplification = amp;
        }
        p.path = resolve(p.name, true);
        // The entry is kept with an empty path, so it still replaces an earlier line for the same
        // number.
        if (p.path.empty()) out_.warnings.push_back(p.name + ": no such patch in the directories");
        auto& list = section_ == Section::Tones ? out_.programs : out_.drums;
        // A later line for the same number replaces the earlier one.
        for (TimidityPatch& old : list)
            if (old.number == number) {
                // Replacing in place keeps each number unique in its list, at the position of its
                // first line.
                old = p;
                return;
            }
        list.push_back(p);
    }

    enum class Section { Tones, Drums, Other };
    TimidityConfig& out_;
    std::vector<std::string> dirs_;
    Section section_ = Section::Tones;
    int sourced_ = 0;
};

} // namespace

bool ReadTimidityConfig(const std::string& path, TimidityConfig& out) {
    out = TimidityConfig{};
    ConfigReader reader(out);
    // For a bare file name the parent path is empty, and names then resolve against the working
    // directory.
    reader.addDirectory(fs::path(path).parent_path().string());
    return reader.readFile(path, 0);
}

void ParseTimidityConfig(const std::string& text, const std::string& dir, TimidityConfig& out) {
    out = TimidityConfig{};
    ConfigReader reader(out);
    reader.addDirectory(dir);
    reader.parse(text, 0);
}

} // namespace korven
