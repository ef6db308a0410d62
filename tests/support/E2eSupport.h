// Whole conversions for the end-to-end tests: instrument files in each of
// the four formats, MIDI fixtures with their tempo maps, the CONVERT
// pipeline run on files in a temporary directory, and what libopenmpt makes
// of the module (notes read back through its pattern interface, rendered
// audio).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include "engine/driver/ConversionDriver.h"
#include "fixtures/MidiWriter.h"
#include "fixtures/TempDir.h"
#include "settings/Settings.h"

namespace korven::test {

// One instrument file of each format, each sounding a looped waveform.
struct InstrumentFiles {
    std::string xi;   // "E2E Piano", 16-bit
    std::string pat;  // "E2E Bass", 16-bit signed, looping
    std::string smp;  // "E2E Strings", 16-bit
    std::string ist;  // "E2E Lead", 8-bit packed
    std::string kit;  // drum XI: notes 35/36 -> 1, 38/40 -> 2, 42/44/46 -> 3 (8-bit samples)
};

InstrumentFiles writeInstrumentFiles(const TempDir& dir);

// Settings of a first start with the four programs that the fixtures use
// (0 XI, 32 PAT, 48 SMP, 80 IST) and the drum kit on channel 10; no
// optimisation, so the pattern count equals the song length.
inline constexpr int kPianoProgram = 0, kBassProgram = 32, kStringsProgram = 48, kLeadProgram = 80;
Settings e2eSettings(const InstrumentFiles& files);

// Microseconds per quarter note from a tick on, in tick order.
struct TempoChange {
    uint32_t tick;
    uint32_t microsecondsPerQuarter;
};

// The length in seconds of the first `ticks` ticks under a tempo map.
double tempoMapSeconds(const std::vector<TempoChange>& map, uint32_t ticks, uint16_t division);

// A multi-track song at division 96: a tempo track (with the changes of
// `tempi`, the first at tick 0), piano on channel 1 with volume, expression,
// pan and the hold pedal, bass on channel 2 with pitch bends, strings on
// channel 3 with modulation, a six-note lead chord on channel 4 and drums on
// channel 10. Every event lies on a row of the 1/64 grid (6 ticks). Its
// last event is at lastTick.
struct SongFixture {
    MidiWriter midi{96};
    std::vector<TempoChange> tempi;
    uint32_t lastTick = 0;
    uint16_t notes = 0;     // note-ons with a velocity above 0
    // Notes that are certain to be placed (their MIDI channel has room): row, MIDI note, program (-1: drums).
    struct Placed {
        uint32_t row;
        int note;
        int program;
    };
    std::vector<Placed> placed;
};

SongFixture makeSong(const std::vector<TempoChange>& tempi, int bars);

// A long song at one tempo, division 96: piano (program 0, channel 1) on
// every quarter note and bass (program 32, channel 2) on every bar, nothing
// else, so that only the clock decides where its notes sound.
SongFixture makeSteadySong(uint32_t microsecondsPerQuarter, int bars);

// RunConvert on a MIDI file, with the messages it reported and, when it
// converted, the compiled module.
struct E2eConversion {
    std::unique_ptr<Conversion> conversion;
    std::vector<Message> messages;
    std::vector<uint8_t> module;
};

E2eConversion convertMidiFile(Settings& settings, const std::string& midiPath);

// A test with the four instrument files in its temporary directory and the
// settings that map them; convert() saves a song fixture there and converts it.
class E2eTest : public ::testing::Test {
protected:
    void SetUp() override;
    E2eConversion convert(const SongFixture& song);

    TempDir dir;
    InstrumentFiles files;
    Settings settings;
};

// The FNV-1a 64-bit digest of a module's bytes, by which the digest tests
// compare modules with the ones they stored.
uint64_t moduleDigest(const std::vector<uint8_t>& bytes);

// libopenmpt's note number of XM note n (1..96), and its key off.
int openmptNote(int xmNote);
int openmptKeyOff();

// When each row of the song starts as libopenmpt plays it, in seconds, by
// absolute row (the rows of the order entries before it + row), found by
// rendering in steps of `step` frames (the middle of the step in which the
// row shows up).
std::vector<double> renderedRowStarts(openmpt::module& module, int rate = 48000, size_t step = 32);

// Mono audio rendered by libopenmpt from the start of the module.
std::vector<float> renderMono(openmpt::module& module, double seconds, int rate = 48000);
double rms(const std::vector<float>& samples, size_t begin, size_t end);

// Every path below the real freepats set, or empty when it is not installed.
std::vector<std::string> freepatsPatches(size_t maxCount);

} // namespace korven::test
