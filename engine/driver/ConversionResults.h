// What a finished conversion tells the user: the MIDI file's figures, the
// module's figures, the programs and drum notes that had no instrument, and
// the notes lost with their reasons. The results dialog and the command
// line's summary show the same items.
#pragma once

#include <string>
#include <vector>

#include "engine/midi/MidiFile.h"
#include "engine/module/ConversionStats.h"
#include "settings/Settings.h"

namespace korven {

// The counters are Counter16: the results dialog shows their 16-bit fields,
// the command line's summary their full figures.
struct UndefinedProgram {
    int program;      // 0..127
    std::string name; // ProgramName of the program, or its General MIDI name when that is empty
    Counter16 lost;   // notes lost for lack of its instrument file
};

struct UndefinedDrumNote {
    int note;        // 0..95
    Counter16 count; // drum notes found in no kit
};

// An instrument that the module holds otherwise than its file says.
struct InstrumentRemarkItem {
    std::string instrument;     // "%u : %s" with the program and its name, or "Drum kit %u"
    unsigned remappedNotes;     // notes that play the nearest written sample instead of a missing one
    unsigned unreadableSamples; // samples the file does not hold, written empty
};

struct ConversionResults {
    MidiFileInfo midi;
    unsigned grid = 0;     // rows per whole note of the grid converted on (64, 32, 16); 0 = not known
    unsigned channels = 0; // |Settings.Channels|
    unsigned songLength = 0;
    unsigned patterns = 0;
    unsigned instruments = 0;
    unsigned samples = 0;
    Counter16 notes;
    Counter16 mergedNotes; // struck again in their row: notes + lost + merged = the MIDI file's notes
    Counter16 lostNoChannel;
    Counter16 lostNoInstrument;
    Counter16 lostDrums;
    Counter16 lostZeroVolume;
    Counter16 lostRange;
    Counter16 bendsLimited;     // bends slid at the largest step instead of refusing the song (LimitBends)
    unsigned lostTotal = 0;     // the 16-bit sum of the five
    uint32_t lostTotalFull = 0; // the sum in full
    std::vector<UndefinedProgram> undefinedPrograms;
    std::vector<UndefinedDrumNote> undefinedDrums;
    std::vector<InstrumentRemarkItem> instrumentRemarks;
};

ConversionResults collectResults(const MidiFileInfo& midi, const ConversionStats& stats, const Settings& settings);

// The list items as the results dialog shows them: "  %u : %s (%u)" and
// "  %s (%u)" with the note name, or "  none" alone. The counts are the
// 16-bit fields, or the full figures with Figures::Full.
enum class Figures { Field16, Full };
std::vector<std::string> undefinedProgramItems(const ConversionResults& results, Figures figures = Figures::Field16);
std::vector<std::string> undefinedDrumItems(const ConversionResults& results, Figures figures = Figures::Field16);
// One item per remark: "  %s: %u notes play the nearest written sample" and
// "%u samples could not be read", joined by ", "; nothing when there are none.
std::vector<std::string> instrumentRemarkItems(const ConversionResults& results);

} // namespace korven
