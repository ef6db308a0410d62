/*
 * Turns the file reports of a run into the text or JSON summary, returned as strings for the
 * caller to print. Both forms take their figures from the same ConversionResults, read only for
 * converted files. Strings in the JSON pass through jsonEscape, which relies on utf8SequenceAt to
 * tell UTF-8 from other bytes, so the output is valid UTF-8 whatever bytes a file name holds.
 * Paths that are not UTF-8 also get their exact bytes in hex.
 */
#include "Summary.h"

#include <cstdio>
#include <sstream>

#include "platform/NoteName.h"

namespace korven::cli {

namespace {

// The length of the well-formed UTF-8 sequence at text[i], 0 when the byte
// there starts none (overlong forms, surrogates and values above U+10FFFF
// are not well-formed).
size_t utf8SequenceAt(const std::string& text, size_t i) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the
    // comparisons below.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    size_t n = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // After 0xE0 a second byte below 0xA0 would encode a value under U+0800, which fits in two
        // bytes. After 0xED one above 0x9F would reach the surrogates from U+D800.
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        // The same idea for four bytes: 0xF0 needs at least 0x90 to reach U+10000, and 0xF4 at
        // most 0x8F to stay within U+10FFFF.
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must precede the reads below: a sequence cut off by the end of the text counts as malformed.
    if (i + n > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return n;
}

} // namespace

// Steps from sequence to sequence and stops at the first malformed one. An empty text is valid.
bool isValidUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = utf8SequenceAt(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Gives two lowercase digits a byte, high half first: the bytes C3 A9 become c3a9. The unsigned
// loop variable keeps the index within 0..15.
std::string hexBytes(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Returns the text without surrounding quotes; quoted adds them.
std::string jsonEscape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = utf8SequenceAt(text, i);
        if (n > 1) { // well-formed UTF-8 as it stands
            out.append(text, i, n);
            i += n;
            continue;
        }
        ++i;
        // Here c is at least 0x80 and becomes a two-byte sequence. 0xE9 gives 0xC0 | 3 = 0xC3 and
        // 0x80 | 0x29 = 0xA9, the UTF-8 form of U+00E9.
        if (n == 0) { // a byte of an 8-bit character set: taken as Latin-1
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out;
}

// The escaped form alone can be ambiguous: a Latin-1 E9 and a UTF-8 C3 A9 come out alike. The Raw
// field tells them apart. The name is written unescaped, so it must be a plain key.
std::string jsonPathFields(const std::string& name, const std::string& path) {
    std::string out = "\"" + name + "\":\"" + jsonEscape(path) + "\"";
    if (!isValidUtf8(path)) out += ",\"" + name + "Raw\":\"" + hexBytes(path) + "\"";
    return out;
}

namespace {

std::string quoted(const std::string& text) { return "\"" + jsonEscape(text) + "\""; }

void textResults(std::ostringstream& o, const ConversionResults& r) {
    const MidiFileInfo& m = r.midi;
    o << "  MIDI file    format " << m.format << ", " << m.tracks << " tracks, " << m.channels << " channels, "
      << m.bars << " bars\n";
    o << "  Events       notes " << m.notes.full() << ", pan " << m.pan.full() << ", volume " << m.volume.full()
      << ", expression " << m.expression.full() << ", modulation " << m.modulation.full() << ", pitch "
      << m.pitch.full() << ", tempo " << m.tempo.full() << ", hold " << m.hold.full() << "\n";
    // A grid of 0 means there is none to name, and the line is left out.
    if (r.grid) o << "  Quantization 1/" << r.grid << "\n";
    o << "  XM module    " << r.channels << " channels, length " << r.songLength << ", " << r.patterns << " patterns, "
      << r.instruments << " instruments (" << r.samples << " samples), " << r.notes.full() << " notes\n";
    o << "  Pitch wheel  " << r.bendsLimited.full() << " bends limited\n";
    o << "  Lost notes   channels " << r.lostNoChannel.full() << ", instruments " << r.lostNoInstrument.full()
      << ", drums " << r.lostDrums.full() << ", 0 volume " << r.lostZeroVolume.full() << ", range "
      << r.lostRange.full() << ", total " << r.lostTotalFull << "\n";
    o << "  Merged notes " << r.mergedNotes.full() << " (struck again at their pitch and channel in one row)\n";
    o << "  Undefined instruments:";
    for (const std::string& item : undefinedProgramItems(r, Figures::Full)) o << "\n  " << item;
    o << "\n  Undefined drums:";
    for (const std::string& item : undefinedDrumItems(r, Figures::Full)) o << "\n  " << item;
    const std::vector<std::string> remarks = instrumentRemarkItems(r);
    // This heading appears only with entries, unlike the two undefined lists, whose headings are
    // always printed.
    if (!remarks.empty()) {
        o << "\n  Instruments:";
        for (const std::string& item : remarks) o << "\n  " << item;
    }
    o << "\n";
}

// The full figures: the 16-bit fields of the records wrap at 65 536.
void jsonResults(std::ostringstream& o, const ConversionResults& r) {
    // Writes bare members without the enclosing braces, which jsonReports supplies. Each part ends
    // in its own comma, so the optional grid can drop out without leaving a stray one.
    const MidiFileInfo& m = r.midi;
    o << "\"midi\":{\"format\":" << m.format << ",\"tracks\":" << m.tracks << ",\"channels\":" << m.channels
      << ",\"bars\":" << m.bars << ",\"notes\":" << m.notes.full() << ",\"pan\":" << m.pan.full()
      << ",\"volume\":" << m.volume.full() << ",\"expression\":" << m.expression.full()
      << ",\"modulation\":" << m.modulation.full() << ",\"pitch\":" << m.pitch.full() << ",\"tempo\":" << m.tempo.full()
      << ",\"hold\":" << m.hold.full() << "},";
    if (r.grid) o << "\"grid\":\"1/" << r.grid << "\",";
    o << "\"xm\":{\"channels\":" << r.channels << ",\"length\":" << r.songLength << ",\"patterns\":" << r.patterns
      << ",\"instruments\":" << r.instruments << ",\"samples\":" << r.samples << ",\"notes\":" << r.notes.full()
      << "},";
    o << "\"bendsLimited\":" << r.bendsLimited.full() << ",";
    o << "\"lost\":{\"channels\":" << r.lostNoChannel.full() << ",\"instruments\":" << r.lostNoInstrument.full()
      << ",\"drums\":" << r.lostDrums.full() << ",\"zeroVolume\":" << r.lostZeroVolume.full()
      << ",\"range\":" << r.lostRange.full() << ",\"total\":" << r.lostTotalFull << "},";
    o << "\"mergedNotes\":" << r.mergedNotes.full() << ",";
    o << "\"undefinedPrograms\":[";
    // The comma goes before each entry but the first, so an empty list gives [] and no entry
    // leaves one trailing.
    for (size_t i = 0; i < r.undefinedPrograms.size(); ++i) {
        const UndefinedProgram& u = r.undefinedPrograms[i];
        o << (i ? "," : "") << "{\"program\":" << u.program << ",\"name\":" << quoted(u.name)
          << ",\"lostNotes\":" << u.lost.full() << "}";
    }
    o << "],\"undefinedDrums\":[";
    for (size_t i = 0; i < r.undefinedDrums.size(); ++i) {
        const UndefinedDrumNote& u = r.undefinedDrums[i];
        o << (i ? "," : "") << "{\"note\":" << u.note << ",\"name\":" << quoted(NoteName(int16_t(u.note)))
          << ",\"count\":" << u.count.full() << "}";
    }
    o << "],\"instrumentRemarks\":[";
    for (size_t i = 0; i < r.instrumentRemarks.size(); ++i) {
        const InstrumentRemarkItem& u = r.instrumentRemarks[i];
        o << (i ? "," : "") << "{\"instrument\":" << quoted(u.instrument) << ",\"remappedNotes\":" << u.remappedNotes
          << ",\"unreadableSamples\":" << u.unreadableSamples << "}";
    }
    o << "]";
}

} // namespace

// Messages are printed for failed files too, since they tell why there is no module.
std::string textReport(const FileReport& report) {
    std::ostringstream o;
    o << report.input << (report.converted ? "" : ": not converted") << "\n";
    for (const Message& m : report.messages) o << "  " << m.title << ": " << m.text << "\n";
    if (report.converted) {
        textResults(o, report.results);
        // An empty module path means nothing was written, as in a dry run.
        if (!report.module.empty()) o << "  Written      " << report.module << " (" << report.moduleBytes << " bytes)\n";
    }
    return o.str();
}

// Without reports the result is an opening and a closing bracket on two lines, still a valid empty
// array.
std::string jsonReports(const std::vector<FileReport>& reports) {
    std::ostringstream o;
    o << "[";
    for (size_t i = 0; i < reports.size(); ++i) {
        const FileReport& r = reports[i];
        o << (i ? ",\n " : "\n ") << "{" << jsonPathFields("input", r.input)
          << ",\"converted\":" << (r.converted ? "true" : "false");
        if (!r.module.empty()) o << "," << jsonPathFields("module", r.module) << ",\"moduleBytes\":" << r.moduleBytes;
        o << ",\"messages\":[";
        for (size_t k = 0; k < r.messages.size(); ++k)
            o << (k ? "," : "") << "{\"title\":" << quoted(r.messages[k].title) << ",\"text\":" << quoted(r.messages[k].text)
              << "}";
        o << "]";
        // The comma belongs here because jsonResults starts directly with a member; a file that
        // failed ends after its messages.
        if (r.converted) {
            o << ",";
            jsonResults(o, r.results);
        }
        o << "}";
    }
    o << "\n]\n";
    return o.str();
}

} // namespace korven::cli
