/*
 * Makes three small instrument files and a song that plays them, then runs the conversion in the
 * constructor, so a test begins with its result. The instrument paths go into the settings before
 * the song is converted, and messages are collected as they come. The result can be null: check
 * converted() before using stats(), instrumentIndex() or compiledModule(), which go straight
 * through the pointer.
 */
#include "ConversionFixture.h"

#include "fixtures/InstrumentFixtures.h"
#include "fixtures/MidiWriter.h"

namespace korven::test {
namespace {

// A triangle wave of `count` values reaching +-amplitude.
std::vector<int> triangle(size_t count, int amplitude) {
    std::vector<int> values(count);
    const int period = 40;
    for (size_t i = 0; i < count; ++i) {
        const int phase = int(i % period);
        // The rise goes from 0 up to 20 and back within 40 values. With amplitude 100, phase 0
        // gives -100, phase 10 gives 0 and phase 20 gives 80 * 100 / 40 - 100 = 100.
        const int rise = phase < period / 2 ? phase : period - phase;
        values[i] = (rise * 4 * amplitude) / period - amplitude;
    }
    return values;
}

XiSample sample8(size_t bytes, const std::string& name) { return xiSample8(triangle(bytes, 100), name); }
// The size is in bytes and a 16-bit value takes two, so 4000 bytes are 2000 values.
XiSample sample16(size_t bytes, const std::string& name) { return xiSample16(triangle(bytes / 2, 20000), name); }

std::vector<uint8_t> pianoFile() {
    XiSpec xi;
    xi.name = "Grand Piano";
    xi.samples = {sample16(4000, "low"), sample8(1000, "high"), xiSample8({}, "empty"), sample8(500, "tail")};
    // The song plays 40 and 72 on this program, one note on each side of the split.
    for (size_t n = 48; n < 96; ++n) xi.noteMap[n] = 1; // the upper half plays "high"
    return makeXi(xi);
}

std::vector<uint8_t> manyFile() {
    XiSpec xi;
    xi.name = "Many Samples";
    for (int i = 0; i < 17; ++i) xi.samples.push_back(sample8(100, "s" + std::to_string(i)));
    return makeXi(xi);
}

std::vector<uint8_t> kitFile() {
    XiSpec xi;
    xi.name = "Drum Kit";
    xi.samples = {sample8(10, "silence"), sample16(800, "kick"), sample8(300, "snare"), sample8(200, "hat")};
    xi.noteMap[36] = 1;
    xi.noteMap[38] = 2;
    xi.noteMap[42] = 3;
    return makeXi(xi);
}

void writeSong(const std::string& path) {
    MidiWriter midi(96);
    MidiTrackWriter& t = midi.track();
    // The program changes come before the notes, so channel 1 plays program 0 and channel 2
    // program 1. Channel 10 needs none: the constructor makes it the drum channel.
    t.program(1, 0).program(2, 1);
    t.noteOn(1, 40, 100).noteOn(1, 72, 100).noteOn(2, 60, 100).noteOn(10, 36, 100).noteOn(10, 42, 100);
    t.wait(768).noteOff(1, 40).noteOff(1, 72).noteOff(2, 60).noteOff(10, 36).noteOff(10, 42);
    midi.save(path);
}

} // namespace

ConversionFixture::ConversionFixture(int16_t optimization, int16_t resample, int16_t pruneSamples)
    : settings_(defaultSettings()) {
    writeInstruments();
    const std::string song = dir_.file("song.mid");
    writeSong(song);
    setText(settings_.MidiFile, song);
    settings_.Optimization = optimization;
    settings_.Resample = resample;
    settings_.PruneSamples = pruneSamples;
    settings_.Quantize = 0;
    settings_.Channels = 8;
    settings_.DrumChan = 10;
    conversion_ = RunConvert(settings_, [this](const Message& m) { messages_.push_back(m); });
}

void ConversionFixture::writeInstruments() {
    // Clears the default paths first, so that no instruments but the three below take part.
    for (auto& program : settings_.ProgramInst) program[0] = '\0';
    for (auto& kit : settings_.DrumInst) kit[0] = '\0';
    writeFile(dir_.file("piano.xi"), pianoFile());
    writeFile(dir_.file("many.xi"), manyFile());
    writeFile(dir_.file("kit.xi"), kitFile());
    // Program codes count from 1 and the array from 0; kit codes count from kDrumKitCodeBase.
    setText(settings_.ProgramInst[kPianoCode - 1], dir_.file("piano.xi"));
    setText(settings_.ProgramInst[kManyCode - 1], dir_.file("many.xi"));
    setText(settings_.DrumInst[kKitCode - kDrumKitCodeBase], dir_.file("kit.xi"));
}

int ConversionFixture::instrumentIndex(uint8_t code) const {
    const ConversionStats& s = conversion_->stats();
    // instrumentCode is read from index 1, so a match at n = 3 returns 2. The second bound keeps
    // the index within the table if the count is larger.
    for (int n = 1; n <= s.instruments && n <= kMaxXmInstruments; ++n)
        if (s.instrumentCode[n] == code) return n - 1;
    return -1;
}

std::string ConversionFixture::path(uint8_t code) const { return instrumentPath(settings_, code); }

std::vector<uint8_t> ConversionFixture::compiledModule() {
    std::vector<uint8_t> bytes;
    if (conversion_->Compile()) {
        const ModuleImage& image = conversion_->image();
        // Copied out before ReleaseImage() below, which also runs after a failed compile.
        bytes.assign(image.data(), image.data() + image.size());
    }
    conversion_->ReleaseImage();
    return bytes;
}

} // namespace korven::test
