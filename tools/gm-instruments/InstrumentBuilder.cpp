#include "InstrumentBuilder.h"

#include <filesystem>
#include <stdexcept>

#include "Loudness.h"
#include "ToneRenderer.h"
#include "WaveFileWriter.h"
#include "XiHeaderEdits.h"
#include "instruments/formats/FileErrorText.h"
#include "instruments/formats/WaveReader.h"
#include "instruments/xi/XiOperations.h"

namespace korven::gm {

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }
[[noreturn]] void failWithFileError(const std::string& what) { fail(what + ": " + FileErrorText()); }

// Every note of the kit's samples, sample 1 first; the rest play the silent sample 0.
void kitNoteMap(const DrumKitLayout& kit, uint8_t (&noteMap)[96]) {
    for (uint8_t& entry : noteMap) entry = 0;
    for (size_t s = 0; s < kit.samples.size(); ++s)
        for (int note : kit.samples[s].notes) noteMap[note] = uint8_t(s + 1);
}

} // namespace

std::string InstrumentBuilder::xiPath(const std::string& stem) const {
    return (std::filesystem::path(outputDir_) / (stem + ".xi")).string();
}

// The WAVE file is named after the sound, because the XI operations take the
// instrument and sample names from the WAVE's file name.
InstrumentBuilder::SynthesisedWave InstrumentBuilder::writeWave(const std::string& name, const PcmSample& sample) {
    SynthesisedWave wave{scratch_.file(name), {}};
    if (!writeWaveFile(wave.path, sample)) fail("can't write the WAVE file " + wave.path);
    if (!ReadWaveInfo(wave.path, wave.info, 0, 0, false, sample.loop.has_value()))
        failWithFileError("can't read back the WAVE for " + name);
    return wave;
}

std::string InstrumentBuilder::buildMelodic(const MelodicVoice& voice) {
    const std::string path = xiPath(voice.stem);
    const PcmSample sample = renderTone(voice.tone);
    const SynthesisedWave wave = writeWave(voice.displayName, sample);
    if (!CreateXiFromWave(path, wave.path, wave.info, int16_t(voice.tone.key)))
        failWithFileError("can't create " + path);
    if (!applyEnvelope(path, balancedEnvelope(voice.envelope, loopLevel(sample))))
        fail("can't set the envelope of " + path);
    return path;
}

void InstrumentBuilder::addDrumSample(const std::string& kitPath, int slot, const DrumSound& drum) {
    const SynthesisedWave wave = writeWave(drum.name, drum.render());
    if (!AddSampleToXi(kitPath, int16_t(slot), wave.path, wave.info, int16_t(drum.recordedNote)))
        failWithFileError("can't add " + drum.name + " to " + kitPath);
}

// An empty drum XI (sample 0 silent), one sample per sound, then the note
// map that lets several notes share a sound.
std::string InstrumentBuilder::buildDrumKit(const DrumKitLayout& kit) {
    const std::string path = xiPath(kit.stem);
    if (!CreateXiFromWave(path, scratch_.file(kit.displayName), WaveInfo{}, -1))
        failWithFileError("can't create " + path);
    for (size_t s = 0; s < kit.samples.size(); ++s) addDrumSample(path, int(s + 1), kit.samples[s]);
    uint8_t noteMap[96];
    kitNoteMap(kit, noteMap);
    if (!replaceNoteMap(path, noteMap)) failWithFileError("can't write the note map of " + path);
    return path;
}

} // namespace korven::gm
