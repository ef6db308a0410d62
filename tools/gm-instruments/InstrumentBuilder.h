// Turns synthesised sounds into XI files through the project's own WAVE
// reader and XI operations, exactly as a user's recordings would become
// instruments: each sound is written as a WAVE file, described by
// ReadWaveInfo and converted by CreateXiFromWave or AddSampleToXi.
#pragma once

#include <string>

#include "DrumKitLayout.h"
#include "MelodicVoice.h"
#include "ScratchDirectory.h"
#include "instruments/formats/XiFormat.h"

namespace korven::gm {

class InstrumentBuilder {
public:
    explicit InstrumentBuilder(std::string outputDir) : outputDir_(std::move(outputDir)) {}

    // Each returns the path of the XI written; throws std::runtime_error with
    // the operation's message on failure.
    std::string buildMelodic(const MelodicVoice& voice);
    std::string buildDrumKit(const DrumKitLayout& kit);

    std::string xiPath(const std::string& stem) const;

private:
    struct SynthesisedWave {
        std::string path;
        WaveInfo info;
    };
    SynthesisedWave writeWave(const std::string& name, const PcmSample& sample);
    void addDrumSample(const std::string& kitPath, int slot, const DrumSound& drum);

    std::string outputDir_;
    ScratchDirectory scratch_;
};

} // namespace korven::gm
