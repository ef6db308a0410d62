// What a finished conversion tells the user: the MIDI file's figures, the
// module's figures, the programs and drum notes that had no instrument, and
// the notes lost with their reasons. The results dialog and the command
// line's summary show the same items.
#pragma once

#include <string>
#include <vector>

#include "ConversionStats.h"
#include "MidiFile.h"
#include "settings/Settings.h"

namespace korven {

struct UndefinedProgram {
    int program;        // 0..127
    std::string name;   // ProgramName of the program
    unsigned lost;      // notes lost for lack of its instrument file
};

struct UndefinedDrumNote {
    int note;           // 0..95
    unsigned count;     // drum notes found in no kit
};

// An instrument that the module holds otherwise than its file says.
struct InstrumentRemarkItem {
    std::string instrument;      // "%u : %s" with the program and its name, or "Drum kit %u"
    unsigned remappedNotes;      // notes that play the nearest written sample instead of a missing one
    unsigned unreadableSamples;  // samples the file does not hold, written empty
};

struct ConversionResults {
    MidiFileInfo midi;
    unsigned grid = 0;       // rows per whole note of the grid converted on (64, 32, 16); 0 = not known
    unsigned channels = 0;   // |Settings.Channels|
    unsigned songLength = 0;
    unsigned patterns = 0;
    unsigned instruments = 0;
    unsigned samples = 0;
    unsigned notes = 0;
    unsigned lostNoChannel = 0;
    unsigned lostNoInstrument = 0;
    unsigned lostDrums = 0;
    unsigned lostZeroVolume = 0;
    unsigned lostRange = 0;
    unsigned lostTotal = 0;  // the 16-bit sum of the five
    std::vector<UndefinedProgram> undefinedPrograms;
    std::vector<UndefinedDrumNote> undefinedDrums;
    std::vector<InstrumentRemarkItem> instrumentRemarks;
};

ConversionResults collectResults(const MidiFileInfo& midi, const ConversionStats& stats, const Settings& settings);

// The list items as the results dialog shows them: "  %u : %s (%u)" and
// "  %s (%u)" with the note name, or "  none" alone.
std::vector<std::string> undefinedProgramItems(const ConversionResults& results);
std::vector<std::string> undefinedDrumItems(const ConversionResults& results);
// One item per remark: "  %s: %u notes play the nearest written sample" and
// "%u samples could not be read", joined by ", "; nothing when there are none.
std::vector<std::string> instrumentRemarkItems(const ConversionResults& results);

} // namespace korven
