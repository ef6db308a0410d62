#include "Summary.h"

#include <cstdio>
#include <sstream>

#include "platform/NoteName.h"

namespace korven::cli {

std::string jsonEscape(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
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

namespace {

std::string quoted(const std::string& text) { return "\"" + jsonEscape(text) + "\""; }

void textResults(std::ostringstream& o, const ConversionResults& r) {
    const MidiFileInfo& m = r.midi;
    o << "  MIDI file    format " << m.format << ", " << m.tracks << " tracks, " << m.channels << " channels, "
      << m.bars << " bars\n";
    o << "  Events       notes " << m.notes << ", pan " << m.pan << ", volume " << m.volume << ", expression "
      << m.expression << ", modulation " << m.modulation << ", pitch " << m.pitch << ", tempo " << m.tempo
      << ", hold " << m.hold << "\n";
    if (r.grid) o << "  Quantization 1/" << r.grid << "\n";
    o << "  XM module    " << r.channels << " channels, length " << r.songLength << ", " << r.patterns
      << " patterns, " << r.instruments << " instruments (" << r.samples << " samples), " << r.notes << " notes\n";
    o << "  Lost notes   channels " << r.lostNoChannel << ", instruments " << r.lostNoInstrument << ", drums "
      << r.lostDrums << ", 0 volume " << r.lostZeroVolume << ", range " << r.lostRange << ", total " << r.lostTotal
      << "\n";
    o << "  Undefined instruments:";
    for (const std::string& item : undefinedProgramItems(r)) o << "\n  " << item;
    o << "\n  Undefined drums:";
    for (const std::string& item : undefinedDrumItems(r)) o << "\n  " << item;
    const std::vector<std::string> remarks = instrumentRemarkItems(r);
    if (!remarks.empty()) {
        o << "\n  Instruments:";
        for (const std::string& item : remarks) o << "\n  " << item;
    }
    o << "\n";
}

void jsonResults(std::ostringstream& o, const ConversionResults& r) {
    const MidiFileInfo& m = r.midi;
    o << "\"midi\":{\"format\":" << m.format << ",\"tracks\":" << m.tracks << ",\"channels\":" << m.channels
      << ",\"bars\":" << m.bars << ",\"notes\":" << m.notes << ",\"pan\":" << m.pan << ",\"volume\":" << m.volume
      << ",\"expression\":" << m.expression << ",\"modulation\":" << m.modulation << ",\"pitch\":" << m.pitch
      << ",\"tempo\":" << m.tempo << ",\"hold\":" << m.hold << "},";
    if (r.grid) o << "\"grid\":\"1/" << r.grid << "\",";
    o << "\"xm\":{\"channels\":" << r.channels << ",\"length\":" << r.songLength << ",\"patterns\":" << r.patterns
      << ",\"instruments\":" << r.instruments << ",\"samples\":" << r.samples << ",\"notes\":" << r.notes << "},";
    o << "\"lost\":{\"channels\":" << r.lostNoChannel << ",\"instruments\":" << r.lostNoInstrument
      << ",\"drums\":" << r.lostDrums << ",\"zeroVolume\":" << r.lostZeroVolume << ",\"range\":" << r.lostRange
      << ",\"total\":" << r.lostTotal << "},";
    o << "\"undefinedPrograms\":[";
    for (size_t i = 0; i < r.undefinedPrograms.size(); ++i) {
        const UndefinedProgram& u = r.undefinedPrograms[i];
        o << (i ? "," : "") << "{\"program\":" << u.program << ",\"name\":" << quoted(u.name)
          << ",\"lostNotes\":" << u.lost << "}";
    }
    o << "],\"undefinedDrums\":[";
    for (size_t i = 0; i < r.undefinedDrums.size(); ++i) {
        const UndefinedDrumNote& u = r.undefinedDrums[i];
        o << (i ? "," : "") << "{\"note\":" << u.note << ",\"name\":" << quoted(NoteName(int16_t(u.note)))
          << ",\"count\":" << u.count << "}";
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

std::string textReport(const FileReport& report) {
    std::ostringstream o;
    o << report.input << (report.converted ? "" : ": not converted") << "\n";
    for (const Message& m : report.messages) o << "  " << m.title << ": " << m.text << "\n";
    if (report.converted) {
        textResults(o, report.results);
        if (!report.module.empty()) o << "  Written      " << report.module << " (" << report.moduleBytes << " bytes)\n";
    }
    return o.str();
}

std::string jsonReports(const std::vector<FileReport>& reports) {
    std::ostringstream o;
    o << "[";
    for (size_t i = 0; i < reports.size(); ++i) {
        const FileReport& r = reports[i];
        o << (i ? ",\n " : "\n ") << "{\"input\":" << quoted(r.input) << ",\"converted\":" << (r.converted ? "true" : "false");
        if (!r.module.empty()) o << ",\"module\":" << quoted(r.module) << ",\"moduleBytes\":" << r.moduleBytes;
        o << ",\"messages\":[";
        for (size_t k = 0; k < r.messages.size(); ++k)
            o << (k ? "," : "") << "{\"title\":" << quoted(r.messages[k].title) << ",\"text\":" << quoted(r.messages[k].text)
              << "}";
        o << "]";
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
