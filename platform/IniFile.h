// Private-profile (INI) files with the Windows reading and writing rules.
//
// The file is loaded once into an in-memory document, queried and changed
// there, and saved once, so that writing many keys costs one read and one
// write of the file. The document keeps the file's bytes once and eight
// bytes of bookkeeping per line (plus an index entry per section and key),
// and files larger than any real profile (kMaxIniFileBytes) are not read.
//
// Reading rules:
// - "[name]" starts a section; section and key names compare ignoring ASCII
//   case (bytes above 127 compare exactly), white space around them ignored.
// - "key=value": the value is everything after the first "=", with white
//   space at both ends removed. Quotes are part of the value.
// - The first section of a name is the section: keys in a later section of
//   the same name are not seen. Within it the first key of a name wins.
// - Lines before the first section, lines starting with ";", lines without
//   "=" and malformed headers are kept but never match a key.
// - Lines end with CR LF or LF; a UTF-8 byte order mark is skipped.
// Nothing depends on the C or C++ locale.
//
// Writing keeps every byte of the lines it does not change: unknown lines,
// sections, keys and comments stay as they were. A key that exists gets its
// new value in place of the old one (the text before it is kept); a new
// key goes after the last non-blank line of its section; a new section goes
// at the end of the file, after a blank line. Added lines use the file's line
// ending (that of its first line); a new file uses CR LF, as Windows does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "SafeReplace.h"

namespace korven {

// The integer that a profile value holds: the value of its leading decimal
// digits, 0 when it does not start with a digit. A leading sign is not a
// digit, so "-5" and "+5" read as 0 (values are only ever written as
// non-negative numbers by this program's settings and patch sets, and the
// Windows rule is that a negative value reads as 0). The digits are taken
// modulo 2^32 and returned as a two's complement int32_t, so converting the
// result to int16_t keeps the low 16 bits as a 16-bit profile read did.
int32_t parseProfileInt(std::string_view value);

// The largest file load() reads: a settings file or a patch set is a few
// kilobytes, so anything beyond this is not a profile.
inline constexpr uint64_t kMaxIniFileBytes = 1u << 20;

class IniFile {
public:
    enum class LoadStatus {
        Loaded,     // the file was read
        Absent,     // no such file: the document is empty
        Unreadable, // it exists but could not be read: the document is empty
        TooLarge,   // it is larger than kMaxIniFileBytes and was not read: the document is empty
    };

    IniFile() = default;
    // A document from the bytes of a file.
    static IniFile fromText(std::string_view bytes);

    // Replaces the document with the file's content.
    LoadStatus load(const std::string& path);
    // The bytes of the document as a file.
    std::string text() const;
    // Replaces (or creates) the file with text(), safely (SafeReplace).
    ReplaceStatus save(const std::string& path) const;

    bool hasSection(std::string_view section) const;
    // The trimmed value of the key, nullopt when the section or key is absent.
    // The view is valid until the document changes.
    std::optional<std::string_view> value(std::string_view section, std::string_view key) const;
    // The value without one pair of surrounding quotes, cut to maxChars
    // characters; fallback (also cut) when absent.
    std::string getString(std::string_view section, std::string_view key, std::string_view fallback,
                          size_t maxChars) const;
    // parseProfileInt of the value; fallback when the key is absent (a key
    // that is present with an empty value reads as 0).
    int32_t getInt(std::string_view section, std::string_view key, int32_t fallback) const;

    // Sets the key's value, adding the key and the section when absent.
    // Refuses (false, nothing changed) names or values that would change the
    // file's structure: line breaks or NUL anywhere, "=" in a key, "]" in a
    // section name, an empty key, or a key starting with ";" or "[". Blanks
    // around a value are written, and trimmed when it is read, as Windows does.
    // A value that starts and ends with the same quote is written in one more
    // pair of double quotes, so that getString() gives it back as it was.
    bool setString(std::string_view section, std::string_view key, std::string_view value);
    // Writes the number as signed decimal.
    bool setInt(std::string_view section, std::string_view key, int32_t value);

    // The line ending of added lines: "\r\n" or "\n".
    const std::string& lineEnding() const { return eol_; }

private:
    // A line of the document: its body (without the line ending) is
    // store_[begin, begin + size); changed and added lines are appended to
    // store_. Kept to eight bytes, as a file of blank lines has one per byte.
    enum Eol : uint32_t { EolNone = 0, EolLf = 1, EolCrLf = 2 };
    struct Line {
        uint32_t begin = 0;
        uint32_t sizeAndEol = 0; // size << 2 | Eol
        uint32_t size() const { return sizeAndEol >> 2; }
        Eol eol() const { return Eol(sizeAndEol & 3u); }
    };
    struct Section {
        std::vector<Line> lines; // lines[0] is the header, except in the preamble
        std::unordered_map<std::string, uint32_t> keys; // folded key -> first line
    };

    static Eol eolOf(std::string_view eol);
    std::string_view body(const Line& line) const;
    std::string_view valueOf(const Line& line) const;
    Line storeLine(std::string_view body, Eol eol);
    void addLine(uint32_t begin, uint32_t size, Eol eol);
    void parseStore(size_t from);
    const Line* findKey(std::string_view section, std::string_view key) const;
    Section& sectionForWrite(std::string_view section);
    void terminateLastLine();

    std::string store_;
    std::string bom_;
    // sections_[0] holds the lines before the first header.
    std::vector<Section> sections_{1};
    std::unordered_map<std::string, size_t> sectionIndex_; // folded name -> first section
    std::string eol_ = "\r\n";
    Eol eolKind_ = EolCrLf;
};

} // namespace korven
