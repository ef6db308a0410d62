/*
 * Holds a profile as one byte buffer and, per section, small line records that point into it, with
 * indexes from folded names to the first section and first key of each name. Loading cuts the
 * buffer into lines and parseLine() sorts them into headers, keys and the rest; a lookup goes
 * through the indexes and parses the found line again for its value. A change appends the new text
 * to the buffer and redirects or inserts line records, which is why untouched lines come out of
 * text() byte for byte. Appending can move the buffer, so views into it must not be used after a
 * change.
 */
#include "IniFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>

#include "BinaryFile.h"

namespace korven {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// White space as the C locale defines it; a line's own LF never reaches here.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The form in which names are compared: trimmed, ASCII lower case.
std::string fold(std::string_view name) {
    std::string_view t = trim(name);
    std::string out(t);
    for (char& c : out) c = foldAscii(c);
    return out;
}

bool isBlankLine(std::string_view body) { return trim(body).empty(); }

enum class LineKind { Other, Header, Key };

// The name is a view into the parsed body and the value a pair of offsets from the body's start. A
// line that is no key keeps both offsets at 0, an empty value.
struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;               // section or key name, trimmed
    size_t valueBegin = 0, valueEnd = 0; // trimmed value within the body
};

ParsedLine parseHeader(std::string_view body, size_t open) {
    ParsedLine p;
    // The first "]" ends the name and the text behind it is ignored: "[ A ] x" is section "A".
    // "[]" is a header with an empty name.
    size_t close = body.find(']', open + 1);
    if (close == std::string_view::npos) return p; // kept as an unknown line
    p.kind = LineKind::Header;
    p.name = trim(body.substr(open + 1, close - open - 1));
    return p;
}

ParsedLine parseKey(std::string_view body, size_t start) {
    ParsedLine p;
    size_t eq = body.find('=', start);
    if (eq == std::string_view::npos) return p;
    std::string_view key = trim(body.substr(start, eq - start));
    if (key.empty()) return p;
    p.kind = LineKind::Key;
    p.name = key;
    // For " k = v " the "=" is at 3, and trimming narrows 4..7 to 5..6, the "v". An empty or blank
    // value ends with both offsets at the body's end.
    size_t b = eq + 1, e = body.size();
    while (b < e && isBlank(body[b])) ++b;
    while (e > b && isBlank(body[e - 1])) --e;
    p.valueBegin = b;
    p.valueEnd = e;
    return p;
}

ParsedLine parseLine(std::string_view body) {
    size_t start = 0;
    while (start < body.size() && isBlank(body[start])) ++start;
    // Blanks are skipped first, so an indented ";" still makes a comment.
    if (start == body.size() || body[start] == ';') return {};
    if (body[start] == '[') return parseHeader(body, start);
    return parseKey(body, start);
}

// A value in a pair of double or single quotes loses them on reading.
std::string_view withoutQuotes(std::string_view v) {
    // The length test keeps a value that is a single quote character from being taken for a pair.
    const bool quoted = v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'');
    return quoted ? v.substr(1, v.size() - 2) : v;
}

// The length is given because the set contains a NUL, at which a plain literal would end.
bool hasLineBreakOrNul(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos; }

} // namespace

int32_t parseProfileInt(std::string_view value) {
    uint32_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') break;
        // "12ab" stops at 'a' and gives 12; "4294967297" wraps to 1, and "4294967295" comes back
        // as -1.
        n = n * 10u + uint32_t(c - '0'); // wraps modulo 2^32 by design
    }
    return int32_t(n);
}

IniFile IniFile::fromText(std::string_view bytes) {
    IniFile ini;
    ini.store_.assign(bytes);
    ini.parseStore(0);
    return ini;
}

IniFile::Eol IniFile::eolOf(std::string_view eol) {
    if (eol == "\r\n") return EolCrLf;
    return eol.empty() ? EolNone : EolLf;
}

// Lines store offsets, not pointers, so they stay right when store_ grows; the view returned here
// does not outlive that.
std::string_view IniFile::body(const Line& line) const {
    return std::string_view(store_).substr(line.begin, line.size());
}

std::string_view IniFile::valueOf(const Line& line) const {
    std::string_view b = body(line);
    ParsedLine p = parseLine(b);
    return b.substr(p.valueBegin, p.valueEnd - p.valueBegin);
}

// Splits store_ from offset `from` (the start of the file's bytes) into lines.
void IniFile::parseStore(size_t from) {
    std::string_view bytes = std::string_view(store_).substr(from);
    size_t offset = from;
    // The mark is moved to bom_ and stepped over, or it would become part of the first line and
    // hide a header there.
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        bom_ = kUtf8Bom;
        bytes.remove_prefix(kUtf8Bom.size());
        offset += kUtf8Bom.size();
    }
    bool eolKnown = false;
    while (!bytes.empty()) {
        size_t nl = bytes.find('\n');
        size_t size = nl == bytes.npos ? bytes.size() : nl;
        Eol eol = EolNone;
        if (nl != bytes.npos) {
            const bool crlf = size > 0 && bytes[size - 1] == '\r';
            if (crlf) --size;
            eol = crlf ? EolCrLf : EolLf;
            // The first line that has an ending decides for all added lines. A file without one
            // leaves the CR LF default.
            if (!eolKnown) {
                eol_ = crlf ? "\r\n" : "\n";
                eolKind_ = eol;
                eolKnown = true;
            }
        }
        // For "a\r\nb" this adds begin 0, size 1 with CR LF, then begin 3, size 1 with no ending.
        addLine(uint32_t(offset), uint32_t(size), eol);
        const size_t used = nl == bytes.npos ? bytes.size() : nl + 1;
        bytes.remove_prefix(used);
        offset += used;
    }
}

IniFile::Line IniFile::storeLine(std::string_view text, Eol eol) {
    Line l;
    // Taken before the append, when the buffer's size is the offset at which the new text will
    // start. The bytes of a replaced line stay in the buffer, but no line record refers to them,
    // so text() leaves them out.
    l.begin = uint32_t(store_.size());
    // Five characters with CR LF give 5 << 2 | 2 = 22, which size() and eol() split into 5 and 2
    // again.
    l.sizeAndEol = uint32_t(text.size()) << 2 | eol;
    store_ += text;
    return l;
}

void IniFile::addLine(uint32_t begin, uint32_t size, Eol eol) {
    Line line{begin, size << 2 | eol};
    ParsedLine p = parseLine(body(line));
    if (p.kind == LineKind::Header) {
        // try_emplace keeps an existing entry, so the first section of a name stays the one found.
        // The index is read before the section is added: the first header gets 1, as 0 is the
        // preamble.
        sectionIndex_.try_emplace(fold(p.name), uint32_t(sections_.size()));
        sections_.emplace_back();
    }
    Section& s = sections_.back();
    // The line count before the push is this line's own index. Keys in the preamble are not
    // indexed, and so can't be found.
    if (p.kind == LineKind::Key && sections_.size() > 1) s.keys.try_emplace(fold(p.name), uint32_t(s.lines.size()));
    s.lines.push_back(line);
}

IniFile::LoadStatus IniFile::load(const std::string& path) {
    *this = IniFile();
    struct stat st;
    // A missing file, or a path that leads through something that is no directory, is Absent;
    // another failure, such as a denied permission, is Unreadable.
    if (::stat(path.c_str(), &st) != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? LoadStatus::Absent : LoadStatus::Unreadable;
    // A directory or device is never read as a profile (its size is meaningless).
    if (!S_ISREG(st.st_mode)) return LoadStatus::Unreadable;
    // Checked before the buffer is sized, so that a huge file costs no memory.
    if (uint64_t(st.st_size) > kMaxIniFileBytes) return LoadStatus::TooLarge;
    BinaryFile f;
    if (!f.open(path, BinaryFile::Mode::Read)) return LoadStatus::Unreadable;
    store_.resize(size_t(st.st_size));
    // A short read, as when the file shrinks after stat(), must not leave half a profile behind.
    if (f.read(store_.data(), store_.size()) != store_.size()) {
        store_.clear();
        return LoadStatus::Unreadable;
    }
    parseStore(0);
    return LoadStatus::Loaded;
}

std::string IniFile::text() const {
    // The Eol values 0, 1 and 2 are also the lengths of the endings in bytes, which is why eol()
    // can be added to the total.
    size_t total = bom_.size();
    for (const Section& s : sections_)
        for (const Line& l : s.lines) total += l.size() + l.eol();
    std::string out;
    out.reserve(total);
    out += bom_;
    for (const Section& s : sections_) {
        for (const Line& l : s.lines) {
            out += body(l);
            if (l.eol() == EolCrLf) out += "\r\n";
            else if (l.eol() == EolLf) out += '\n';
        }
    }
    return out;
}

ReplaceStatus IniFile::save(const std::string& path) const { return writeFileSafely(path, text()); }

bool IniFile::hasSection(std::string_view section) const { return sectionIndex_.count(fold(section)) != 0; }

// The pointer leads into the section's line vector and is good only until a line is inserted
// there.
const IniFile::Line* IniFile::findKey(std::string_view section, std::string_view key) const {
    auto sec = sectionIndex_.find(fold(section));
    if (sec == sectionIndex_.end()) return nullptr;
    const Section& s = sections_[sec->second];
    auto k = s.keys.find(fold(key));
    return k == s.keys.end() ? nullptr : &s.lines[k->second];
}

std::optional<std::string_view> IniFile::value(std::string_view section, std::string_view key) const {
    const Line* l = findKey(section, key);
    if (!l) return std::nullopt;
    return valueOf(*l);
}

std::string IniFile::getString(std::string_view section, std::string_view key, std::string_view fallback,
                               size_t maxChars) const {
    std::optional<std::string_view> v = value(section, key);
    // Quotes come off before the cut, so "abc" in quotes with maxChars 2 gives ab. The fallback
    // keeps its quotes.
    std::string_view text = v ? withoutQuotes(*v) : fallback;
    return std::string(text.substr(0, maxChars));
}

int32_t IniFile::getInt(std::string_view section, std::string_view key, int32_t fallback) const {
    std::optional<std::string_view> v = value(section, key);
    return v ? parseProfileInt(*v) : fallback;
}

void IniFile::terminateLastLine() {
    for (auto s = sections_.rbegin(); s != sections_.rend(); ++s) {
        if (s->lines.empty()) continue;
        Line& last = s->lines.back();
        // EolNone is 0, so OR sets the ending without touching the size. Without it, a header
        // added after a final "k=1" would be written as "k=1[name]".
        if (last.eol() == EolNone) last.sizeAndEol |= eolKind_;
        return;
    }
}

IniFile::Section& IniFile::sectionForWrite(std::string_view section) {
    auto found = sectionIndex_.find(fold(section));
    if (found != sectionIndex_.end()) return sections_[found->second];
    terminateLastLine();
    // Only an empty file has a last section without lines (a header line
    // starts every other section).
    Section& last = sections_.back();
    // Adds the separating blank line, unless the file already ends in one.
    if (!last.lines.empty() && !isBlankLine(body(last.lines.back()))) last.lines.push_back(storeLine("", eolKind_));
    const Line header = storeLine("[" + std::string(section) + "]", eolKind_);
    // Goes through the same path as loading, which opens the section and indexes it. That relies
    // on setString() having refused "]" and line breaks, so that the text parses as a header.
    addLine(header.begin, header.size(), eolKind_);
    return sections_.back();
}

bool IniFile::setString(std::string_view section, std::string_view key, std::string_view value) {
    std::string_view k = trim(key);
    if (k.empty() || k.front() == ';' || k.front() == '[' || k.find('=') != k.npos) return false;
    if (section.find(']') != section.npos) return false;
    if (hasLineBreakOrNul(section) || hasLineBreakOrNul(key) || hasLineBreakOrNul(value)) return false;

    // Reading drops one pair of surrounding quotes: give such a value one more.
    const std::string_view trimmed = trim(value);
    // This is a copy made before anything is appended to store_, so value may itself be a view
    // that value() returned.
    const std::string stored =
        withoutQuotes(trimmed).size() != trimmed.size() ? "\"" + std::string(trimmed) + "\"" : std::string(value);
    // This may add the section, so the refusals all have to come before it.
    Section& s = sectionForWrite(section);
    std::string folded = fold(key);
    auto existing = s.keys.find(folded);
    if (existing != s.keys.end()) {
        Line& l = s.lines[existing->second];
        // An equal value leaves the line as it is, trailing blanks included.
        if (valueOf(l) == stored) return true;
        // Keep the text before the value, and the spacing after "=" that the
        // old value had.
        const std::string_view old = body(l);
        const ParsedLine p = parseLine(old);
        // "k = 1" keeps "k = ", four characters. With an empty value there is no spacing to copy,
        // so "k =  " is cut right after the "=".
        const size_t keep = p.valueBegin < p.valueEnd ? p.valueBegin : old.find('=') + 1;
        const std::string changed = std::string(old.substr(0, keep)) + stored;
        // The text is built as a separate string first because old views store_, which this call
        // may move. The line keeps its own ending, even where the file mixes them.
        l = storeLine(changed, l.eol());
        return true;
    }
    // After the section's last non-blank line, so that blank lines that
    // separate it from the next section stay after it.
    size_t pos = s.lines.size();
    while (pos > 0 && isBlankLine(body(s.lines[pos - 1]))) --pos;
    // The last line of a file may lack an ending, and the new key would run on in the same line.
    if (pos > 0 && s.lines[pos - 1].eol() == EolNone) s.lines[pos - 1].sizeAndEol |= eolKind_;
    const Line line = storeLine(std::string(k) + "=" + stored, eolKind_);
    s.lines.insert(s.lines.begin() + std::ptrdiff_t(pos), line);
    // Only blank lines follow pos, so no indexed key moved.
    s.keys.emplace(std::move(folded), uint32_t(pos));
    return true;
}

bool IniFile::setInt(std::string_view section, std::string_view key, int32_t value) {
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), value);
    (void)ec; // 16 characters always hold an int32_t
    // The sign is written too, but getInt() reads a value such as "-5" back as 0.
    return setString(section, key, std::string_view(buf, size_t(end - buf)));
}

} // namespace korven
