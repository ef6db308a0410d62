/*
 * Turns a finished conversion's counters into a record of its own and then into lines of text.
 * collectResults does all the lookups that need Settings, such as program names, so the item
 * functions work from the record alone. The counts stay Counter16 up to the formatting, where the
 * caller chooses between the wrapped field and the full figure.
 */
#include "ConversionResults.h"

#include <cstdlib>

#include "platform/NoteName.h"
#include "settings/GeneralMidiNames.h"

namespace korven {

namespace {

// Codes below kDrumKitCodeBase are a program plus 1, so code 1 is labelled as program 0; kits are
// numbered from 1, so the base code itself is "Drum kit 1".
std::string instrumentLabel(uint8_t code, const Settings& settings) {
    if (code >= kDrumKitCodeBase) return "Drum kit " + std::to_string(code - kDrumKitCodeBase + 1);
    const int program = code - 1;
    return std::to_string(program) + " : " + shownProgramName(settings, program);
}

} // namespace

ConversionResults collectResults(const MidiFileInfo& midi, const ConversionStats& stats, const Settings& settings) {
    ConversionResults r;
    r.midi = midi;
    // An automatic count is negative while the conversion lives: -8 is shown as 8.
    r.channels = unsigned(std::abs(int(settings.Channels)));
    r.songLength = stats.songLength;
    r.patterns = stats.patterns;
    r.instruments = stats.instruments;
    r.samples = stats.samples;
    r.notes = stats.notes;
    r.mergedNotes = stats.mergedNotes;
    r.lostNoChannel = stats.lostNoChannel;
    r.lostNoInstrument = stats.lostNoInstrument;
    r.lostDrums = stats.lostDrums;
    r.lostZeroVolume = stats.lostZeroVolume;
    r.lostRange = stats.lostRange;
    r.bendsLimited = stats.bendsLimited;
    r.lostTotal = stats.lostTotal();
    r.lostTotalFull = stats.lostTotalFull();
    // The full count is tested because the 16-bit field of exactly 65536 losses is 0, which would
    // drop the program from the list.
    for (int p = 0; p < 128; ++p)
        if (stats.lostPerProgram[p].full() != 0)
            r.undefinedPrograms.push_back({p, shownProgramName(settings, p), stats.lostPerProgram[p]});
    for (int n = 0; n < 96; ++n)
        if (stats.undefinedDrumNotes[n].full() != 0) r.undefinedDrums.push_back({n, stats.undefinedDrumNotes[n]});
    for (const InstrumentRemark& remark : stats.instrumentRemarks)
        r.instrumentRemarks.push_back(
            {instrumentLabel(remark.code, settings), remark.remappedNotes, remark.unreadableSamples});
    return r;
}

std::vector<std::string> instrumentRemarkItems(const ConversionResults& results) {
    std::vector<std::string> items;
    for (const InstrumentRemarkItem& remark : results.instrumentRemarks) {
        std::string text = "  " + remark.instrument + ":";
        // The comma is used only once the notes part has been written, so a remark about samples
        // alone follows the colon after one space.
        const char* separator = " ";
        if (remark.remappedNotes != 0) {
            text += separator + std::to_string(remark.remappedNotes) + " notes play the nearest written sample";
            separator = ", ";
        }
        if (remark.unreadableSamples != 0)
            text += separator + std::to_string(remark.unreadableSamples) + " samples could not be read";
        items.push_back(text);
    }
    return items;
}

namespace {

// For 70000 events Field16 gives 4464 (70000 - 65536) and Full gives 70000.
uint32_t figure(Counter16 c, Figures figures) { return figures == Figures::Full ? c.full() : c.value(); }

} // namespace

std::vector<std::string> undefinedProgramItems(const ConversionResults& results, Figures figures) {
    std::vector<std::string> items;
    for (const UndefinedProgram& u : results.undefinedPrograms)
        items.push_back("  " + std::to_string(u.program) + " : " + u.name + " (" +
                        std::to_string(figure(u.lost, figures)) + ")");
    // The list is never returned empty, unlike that of the instrument remarks.
    if (items.empty()) items.emplace_back("  none");
    return items;
}

std::vector<std::string> undefinedDrumItems(const ConversionResults& results, Figures figures) {
    std::vector<std::string> items;
    // Items keep the ascending note order in which collectResults found them.
    for (const UndefinedDrumNote& u : results.undefinedDrums)
        items.push_back(std::string("  ") + NoteName(int16_t(u.note)) + " (" +
                        std::to_string(figure(u.count, figures)) + ")");
    if (items.empty()) items.emplace_back("  none");
    return items;
}

} // namespace korven
