/*
 * One constant table ties entry names to their functions, and both the full listing and the lookup
 * by name read it.
 */
#include "fuzz/FuzzEntries.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace korven::fuzz {

namespace {

// The array's size is deduced from the initialisers, so a new line here also reaches both
// accessors.
constexpr std::array kEntries{
    Entry{"midi_memory", fuzzMidiMemory},
    Entry{"midi_tracklist", fuzzMidiTrackList},
    Entry{"instrument_xi", fuzzInstrumentXi},
    Entry{"instrument_pat", fuzzInstrumentPat},
    Entry{"instrument_smp", fuzzInstrumentSmp},
    Entry{"instrument_ist", fuzzInstrumentIst},
    Entry{"wave", fuzzWave},
    Entry{"ini", fuzzIni},
    Entry{"patchset", fuzzPatchSet},
    Entry{"ultrasound", fuzzUltraSound},
    Entry{"pipeline", fuzzPipeline},
    Entry{"soundfont", fuzzSoundFont},
    Entry{"timidity", fuzzTimidity},
};

} // namespace

std::span<const Entry> entries() { return kEntries; }

const Entry* findEntry(const std::string& name) {
    // Matching is exact, case included; the returned pointer stays valid because the table is
    // static.
    for (const Entry& e : kEntries)
        if (name == e.name) return &e;
    return nullptr;
}

void broken(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

} // namespace korven::fuzz
