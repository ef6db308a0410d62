// The whole CONVERT pipeline on a MIDI file from a stranger, with small
// instruments of every format and drum kits that this process writes once,
// then the module compiled in memory.
#include <array>
#include <string>
#include <vector>

#include "ScratchFiles.h"
#include "engine/driver/ConversionDriver.h"
#include "fixtures/InstrumentFixtures.h"
#include "fixtures/TempDir.h"
#include "fuzz/FuzzEntries.h"

namespace korven::fuzz {

namespace {

std::vector<int> wave(size_t count, int peak) {
    std::vector<int> v(count);
    for (size_t i = 0; i < count; ++i) v[i] = int((i % 16) * 2 * size_t(peak) / 16) - peak;
    return v;
}

std::string writeInstrument(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = scratchDir() + "/" + name;
    test::writeFile(path, bytes);
    return path;
}

test::SmpSpec smpSpec() {
    test::SmpSpec spec;
    spec.values = wave(200, 8000);
    spec.rate = 22050;
    return spec;
}

// The instrument files: one per format, and a four-sample drum kit whose
// note map spreads the notes over its samples (sample 0 is the silent one).
struct Instruments {
    std::array<std::string, 4> programs;
    std::string drums;

    Instruments() {
        using namespace test;
        XiSample looped = xiSample16(wave(400, 12000), "xi loop");
        looped.loopKind = 1;
        looped.loopStart = 100;
        looped.loopLength = 400;
        programs[0] = writeInstrument("prog.xi", makeXi({looped, xiSample8(wave(100, 60))}));
        PatWave pat = patWave16(wave(300, 9000));
        pat.modes |= PatLooping;
        pat.loopStart = 0;
        pat.loopEnd = 400;
        programs[1] = writeInstrument("prog.pat", makePat({pat, patWave8(wave(80, 50), false)}));
        programs[2] = writeInstrument("prog.smp", makeSmp(smpSpec()));
        IstSpec ist;
        ist.samples = {istSample(wave(120, 40), IstPacking::Bits8)};
        ist.notes = {IstNote{}};
        programs[3] = writeInstrument("prog.ist", makeIst(ist));
        XiSpec kit;
        kit.name = "drums";
        kit.samples = {xiSample8({}, "none"), xiSample8(wave(150, 100), "kick"), xiSample16(wave(90, 20000), "snare"),
                       xiSample8(wave(40, 30), "hat")};
        for (size_t n = 0; n < kit.noteMap.size(); ++n) kit.noteMap[n] = uint8_t(n % 4);
        drums = writeInstrument("drums.xi", makeXi(kit));
    }
};

// The options of the conversion, chosen by the input's size.
Settings conversionSettings(const Instruments& inst, size_t size) {
    Settings s = defaultSettings();
    for (int p = 0; p < 128; ++p) setText(s.ProgramInst[p], inst.programs[size_t(p) % inst.programs.size()]);
    for (auto& d : s.DrumInst) setText(d, inst.drums);
    s.Quantize = int16_t(size % 3);
    s.Channels = (size / 3) % 4 == 0 ? int16_t(2 + (size / 12) % 31) : int16_t(0);
    s.RoundDown = int16_t((size / 5) % 2);
    s.Tempo = int16_t((size / 7) % 2);
    s.Optimization = int16_t((size / 11) % 32);
    s.Resample = int16_t(25 + (size / 13) % 76);
    s.DrumChan = int16_t((size / 17) % 4 == 0 ? 0 : 10);
    s.PitchRange = int16_t(1 + (size / 19) % 12);
    s.HoldDrums = int16_t((size / 23) % 2);
    s.IgnoreZeroVol = int16_t((size / 29) % 2);
    s.VelocityCurve = int16_t((size / 31) % 2);
    s.PruneSamples = int16_t((size / 37) % 2);
    return s;
}

} // namespace

void fuzzPipeline(const uint8_t* data, size_t size) {
    static const Instruments instruments;
    Settings s = conversionSettings(instruments, size);
    setText(s.MidiFile, writeScratch("song.mid", data, size));
    const auto ignore = [](const Message&) {};
    std::unique_ptr<Conversion> conversion = RunConvert(s, ignore);
    if (!conversion) return;
    if (conversion->Compile()) {
        if (conversion->image().size() < 336) broken("a module image shorter than its header");
    }
    conversion->ReleaseImage();
}

} // namespace korven::fuzz
