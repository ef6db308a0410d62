// XM instrument numbers for programs and drum kits, and the drum note map.
#include <cstring>

#include "ConvXM.h"

#include "engine/module/PlayedNotes.h"
#include "engine/module/XmWriter.h"

namespace korven {

namespace {

// The first instrument number without a code, or 0 when all 127 are given out.
uint8_t firstFreeNumber(const ConversionStats& stats) {
    for (int n = 1; n <= kMaxXmInstruments; ++n) {
        if (stats.instrumentCode[n] == 0) return uint8_t(n);
    }
    return 0;
}

bool isProgramCode(uint8_t code) { return code >= 1 && code <= 128; }

} // namespace

bool ConvXM::isProgramInstrument(uint8_t number) const {
    return number >= 1 && number <= kMaxXmInstruments && isProgramCode(stats_.instrumentCode[number]);
}

uint8_t ConvXM::instrumentNumberFor(uint8_t code) {
    for (int n = 1; n <= kMaxXmInstruments && stats_.instrumentCode[n] != 0; ++n) {
        if (stats_.instrumentCode[n] == code) return uint8_t(n);
    }
    uint8_t freeNumber = firstFreeNumber(stats_);
    if (freeNumber != 0) stats_.instrumentCode[freeNumber] = code;
    return freeNumber;
}

// Programs whose instrument files are the same file share one XM instrument,
// which then carries the newer program's code.
uint8_t ConvXM::programInstrumentNumber(uint8_t program) {
    const uint8_t code = uint8_t(program + 1);
    uint8_t freeNumber = firstFreeNumber(stats_);
    const int end = freeNumber != 0 ? freeNumber : kMaxXmInstruments + 1;
    for (int n = 1; n < end; ++n) {
        if (stats_.instrumentCode[n] == code) return uint8_t(n);
    }
    for (int n = 1; n < end; ++n) {
        uint8_t other = stats_.instrumentCode[n];
        if (isProgramCode(other) &&
            std::strcmp(settings_.ProgramInst[other - 1], settings_.ProgramInst[program]) == 0) {
            stats_.instrumentCode[n] = code;
            return uint8_t(n);
        }
    }
    if (freeNumber != 0) stats_.instrumentCode[freeNumber] = code;
    return freeNumber; // 0: no instrument number left, the program's notes are lost
}

void ConvXM::ChangeProgram(int channel, uint8_t program) {
    if (isDrumChannel(channel)) return;
    if (program > 127) return; // a data byte with bit 7 set (damaged file) names no program
    MidiChannel& mc = midiChannels_[channel - 1];
    mc.programChanged = 1;
    mc.program = program;
    if (settings_.ProgramInst[program][0] == '\0') {
        mc.instrument = 0;
        mc.missingProgram = uint8_t(program + 1);
        ++stats_.undefinedPrograms;
        return;
    }
    mc.instrument = programInstrumentNumber(program);
    mc.missingProgram = 0;
}

// General MIDI starts every channel on program 0: a channel's first note
// without a program change before it plays program 0, and when program 0
// has no instrument file its notes are lost for program 0 and listed so.
void ConvXM::useDefaultProgram(int channel) {
    if (isDrumChannel(channel) || midiChannels_[channel - 1].programChanged) return;
    ChangeProgram(channel, 0);
}

ConvXM::DrumMapping ConvXM::MapDrumNote(int channel, uint8_t note, int e) {
    MidiChannel& mc = midiChannels_[channel - 1];
    for (int k = 0; k < kDrumKits; ++k) {
        uint8_t s = drumKits_[k].noteMap[note];
        // Sample 0 of a drum kit is its silent sample; samples past the
        // sixteenth are not written to the module.
        if (s == 0 || s >= kDrumKitSamples) continue;
        mc.instrument = instrumentNumberFor(uint8_t(kDrumKitCodeBase + k));
        if (mc.instrument == 0) return DrumMapping::NoInstrumentNumber;
        if (settings_.HoldDrums && drumKits_[k].seconds[s] != 0) startTimer(e, drumKits_[k].seconds[s]);
        ++stats_.drumSampleUse[k][s];
        return DrumMapping::Mapped;
    }
    ++stats_.undefinedDrumNotes[note];
    return DrumMapping::NoSample;
}

int ConvXM::CheckInstruments() {
    recordPlayedNotes(header_, patterns_, stats_);
    return CheckModuleInstruments(settings_, stats_);
}

} // namespace korven
