// What one conversion counted: the module's sizes, the notes placed and the
// notes lost with their reasons, the instrument numbers handed out and the
// drum kit data. The results dialog shows most of it.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "engine/midi/Counter16.h"

namespace korven {

inline constexpr int kDrumKits = 6;
inline constexpr int kDrumKitSamples = 16;   // samples of a drum kit that are looked at
inline constexpr int kMaxXmInstruments = 127; // instrument numbers 1..127
inline constexpr uint8_t kDrumKitCodeBase = 200; // instrument code of drum kit k: 200 + k

// What the instrument check found wrong with one instrument of the module.
struct InstrumentRemark {
    uint8_t code = 0;               // the instrument code (see instrumentCode)
    uint16_t remappedNotes = 0;     // notes meant for samples the module lacks, given the nearest written one
    uint16_t unreadableSamples = 0; // samples whose header or data the file does not hold: written empty
};

struct ConversionStats {
    uint16_t songLength = 0;         // order-table entries
    uint16_t patterns = 0;           // distinct patterns written
    Counter16 notes;                 // notes placed into patterns
    // Notes struck again on their MIDI channel at the same pitch in the row
    // where they started: the row's cell holds one note, so the later strike
    // only sets its volume and is not counted in `notes`. Notes read =
    // notes + the lost notes + mergedNotes.
    Counter16 mergedNotes;
    uint16_t instruments = 0;        // XM instruments
    uint16_t samples = 0;            // samples written
    Counter16 undefinedPrograms;     // program changes to a program without an instrument file
    Counter16 lostNoInstrument;      // notes whose channel had no instrument
    Counter16 lostRange;             // note-ons above note 95
    Counter16 lostDrums;             // drum notes found in no drum kit
    Counter16 lostZeroVolume;        // notes dropped for a computed volume of 0
    Counter16 lostNoChannel;         // notes for which no XM channel was free
    Counter16 bendsLimited; // bends beyond one effect parameter per tick, slid at the largest step (LimitBends)

    // Source of XM instrument n (index n = 1..127; index 0 is unused; the
    // list ends at the first 0): 1..128 = General MIDI program + 1,
    // 200..205 = drum kit 0..5.
    uint8_t instrumentCode[kMaxXmInstruments + 1] = {};
    Counter16 lostPerProgram[128] = {};    // notes dropped because the program has no file
    Counter16 undefinedDrumNotes[96] = {}; // drum notes found in no kit, per note number
    uint16_t drumSampleUse[kDrumKits][kDrumKitSamples] = {};
    long double drumSampleSeconds[kDrumKits][kDrumKitSamples] = {}; // 0: loops or no data

    // One option word per written sample, made by the instrument check.
    std::vector<uint16_t> sampleOptions;
    // Bytes of sample data that the written samples hold in their files, as
    // the instrument check found them: the module image is sized from it.
    uint64_t sampleDataBytes = 0;
    // The instruments that the instrument check has something to say about.
    std::vector<InstrumentRemark> instrumentRemarks;
    // Per instrument code, the XM notes (bit n = note n + 1) that the song's
    // patterns play: the samples of a program instrument that are heard.
    std::bitset<96> playedNotes[256] = {};
    // Octaves by which XM instrument n's samples play higher and its notes
    // are written lower (FitRange), so that they fit C-0..B-7.
    int8_t octaveShift[kMaxXmInstruments + 1] = {};

    // The number of XM instruments: the codes from 1 up to the first 0.
    uint16_t instrumentCodeCount() const {
        uint16_t n = 0;
        while (n < kMaxXmInstruments && instrumentCode[n + 1] != 0) ++n;
        return n;
    }

    // The "Total" of the lost notes, in 16 bits as shown.
    uint16_t lostTotal() const {
        return uint16_t(lostNoChannel + lostNoInstrument + lostDrums + lostZeroVolume + lostRange);
    }
    // The same counted in full.
    uint32_t lostTotalFull() const {
        return lostNoChannel.full() + lostNoInstrument.full() + lostDrums.full() + lostZeroVolume.full() +
               lostRange.full();
    }
};

} // namespace korven
