// A small SoundFont 2 writer for test fixtures: samples, instruments and
// presets with their zones as generator lists, written as a RIFF "sfbk" file
// with the INFO, sdta and pdta lists a reader expects. Zones are given
// without their terminal generator: the writer appends the instrument
// (presets) or sample (instruments) generator, unless a zone is global.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korven::test {

using Sf2Generators = std::vector<std::pair<uint16_t, int16_t>>;

// A range generator's amount: low byte first.
int16_t sf2Range(int low, int high);

struct Sf2FixtureSample {
    std::string name = "sample";
    std::vector<int16_t> frames;
    uint32_t loopStart = 0, loopEnd = 0;   // frames from the sample's first frame
    uint32_t rate = 22050;
    uint8_t originalPitch = 60;
    int8_t pitchCorrection = 0;
    uint16_t link = 0;
    uint16_t type = 1;                     // 1 mono, 2 right, 4 left
};

struct Sf2FixtureZone {
    Sf2Generators generators;
    int target = 0;                        // sample (instrument zones) or instrument (preset zones)
};

struct Sf2FixtureInstrument {
    std::string name = "instrument";
    Sf2Generators global;                  // empty: no global zone
    std::vector<Sf2FixtureZone> zones;
};

struct Sf2FixturePreset {
    std::string name = "preset";
    uint16_t program = 0;
    uint16_t bank = 0;
    Sf2Generators global;
    std::vector<Sf2FixtureZone> zones;
};

struct Sf2Fixture {
    std::string name = "Test SoundFont";
    std::vector<Sf2FixtureSample> samples;
    std::vector<Sf2FixtureInstrument> instruments;
    std::vector<Sf2FixturePreset> presets;

    std::vector<uint8_t> bytes() const;
};

// A looped sine of `period` frames (cycles whole periods), amplitude 16000.
std::vector<int16_t> sineFrames(int period, int cycles);

} // namespace korven::test
