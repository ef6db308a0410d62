// Drum kit XIs built from one instrument file per drum note (the GUS
// patches of a TiMidity++ drumset, say): each note gets the sample that
// its file plays for that note, read through the instrument access layer,
// and the kits hold at most 15 such sounds each (sample 0 silent).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "instruments/xi/XiInstrument.h"

namespace korven {

struct DrumNoteFile {
    int note = 0;            // 0..95
    std::string path;        // any instrument format the access layer reads
    int amplification = 100; // percent applied to the sample volume
    // When set, the sound comes from here instead of the file (path then
    // only names it in warnings): a SoundFont preset's key, say.
    std::function<bool(XiSample&, InstrumentBody&)> read;
};

struct InstrumentDrumKits {
    std::vector<XiInstrument> kits;
    int notesMapped = 0;
    std::vector<std::string> warnings; // files that could not be read, notes left out
};

// At most maxKits kits named namePrefix 1, namePrefix 2, ...
InstrumentDrumKits buildDrumKitsFromFiles(const std::vector<DrumNoteFile>& notes, const std::string& namePrefix,
                                          int maxKits = 6);

// The instrument file's sample for note as an XiSample (8-bit data widened to
// 16 bits), and its instrument body (envelope, vibrato). False when the file
// can't be read through the access layer.
bool readInstrumentSampleForNote(const std::string& path, int note, XiSample& sample, InstrumentBody& body);

} // namespace korven
