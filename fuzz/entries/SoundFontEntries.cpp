// The SoundFont reader and the building of XI instruments and drum kits from
// its presets, and the TiMidity++ configuration reader.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ScratchFiles.h"
#include "fuzz/FuzzEntries.h"
#include "instruments/access/InstrumentFile.h"
#include "instruments/xi/XiInstrument.h"
#include "sets/SoundFont.h"
#include "sets/SoundFontInstrument.h"
#include "sets/TimidityConfig.h"

namespace korven::fuzz {

namespace {

// Bounds the work for one input: of 200 presets only the first 8 are built, while checkFont still
// looks at the zones of them all.
constexpr size_t kMaxPresets = 8;

void checkFont(const SoundFont& font) {
    for (const Sf2Preset& p : font.presets)
        for (const Sf2Zone& z : p.zones)
            if (size_t(uint16_t(z.get(GenInstrument))) >= font.instruments.size())
                broken("a preset zone names no instrument");
    for (const Sf2ZoneList& i : font.instruments)
        for (const Sf2Zone& z : i.zones)
            if (size_t(uint16_t(z.get(GenSampleId))) >= font.samples.size())
                broken("an instrument zone names no sample");
    auto modulatorsBounded = [](const Sf2ZoneList& list) {
        if (list.global.modulators.size() > kMaxZoneModulators) return false;
        for (const Sf2Zone& z : list.zones)
            if (z.modulators.size() > kMaxZoneModulators) return false;
        return true;
    };
    for (const Sf2ZoneList& i : font.instruments)
        if (!modulatorsBounded(i)) broken("a zone keeps more modulators than the bound");
    for (const Sf2Preset& p : font.presets)
        if (!modulatorsBounded(p)) broken("a zone keeps more modulators than the bound");
    for (const Sf2Sample& s : font.samples)
        if (s.start > s.end || s.end > font.sampleFrames) broken("a sample lies outside the sample data");
}

void checkInstrument(const XiInstrument& xi, bool drums) {
    if (xi.samples.size() > size_t(kMaxXiSamples)) broken("more than 16 samples");
    // With no samples the bound is still 1, so a map of zeros passes and an entry of 1 does not.
    for (uint8_t s : xi.body.noteMap)
        if (s >= std::max<size_t>(xi.samples.size(), 1)) broken("the note map names a missing sample");
    // Notes without a drum sound map to sample 0, so any data in it would be heard on them.
    if (drums && !xi.samples.empty() && !xi.samples[0].values.empty()) broken("a drum kit's sample 0 is not silent");
    const InstrumentBody& b = xi.body;
    // The sustain index is compared only when there are points; an envelope of none may hold any
    // index.
    if (b.volumePoints > 12 || (b.volumePoints > 0 && b.volumeSustain >= b.volumePoints)) broken("a bad envelope");
    // Two points on the same tick fail too, since the rise must be strict.
    for (int i = 1; i < b.volumePoints; ++i)
        if (b.volumeEnvelope[i].x.get() <= b.volumeEnvelope[i - 1].x.get()) broken("envelope ticks do not rise");
    for (const XiSample& s : xi.samples)
        if (s.header.volume > 64) broken("a sample volume above 64");
}

// The XI as written must read back through the access layer.
void checkWritten(const XiInstrument& xi) {
    const std::vector<uint8_t> bytes = xiInstrumentBytes(xi);
    const std::string path = writeScratch("imported.xi", bytes.data(), bytes.size());
    // The access calls below take no file argument, so the guard has to stay in scope until the
    // last of them.
    const InstrumentFileGuard file(path);
    if (!file.opened() || DetectInstrumentFormat() != 1) broken("an imported XI does not read back");
    if (GetSampleCount() != int(std::min<size_t>(xi.samples.size(), kMaxXiSamples))) broken("the sample count changed");
}

// The presets a file gives, built as the import builds them.
void buildPresets(const std::string& path, const SoundFont& font) {
    SoundFontSamples samples;
    if (!samples.open(path, font)) broken("the SoundFont can't be opened again");
    for (size_t i = 0; i < std::min(font.presets.size(), kMaxPresets); ++i) {
        const Sf2Preset& preset = font.presets[i];
        if (preset.bank == 128) {
            Sf2DrumKits kits;
            if (!buildDrumKits(font, preset, samples, kits)) continue;
            if (kits.kits.size() > size_t(kMaxDrumKits)) broken("more than six drum kits");
            for (const XiInstrument& kit : kits.kits) checkInstrument(kit, true);
            if (!kits.kits.empty()) checkWritten(kits.kits[0]);
        } else {
            XiInstrument xi;
            Sf2KeyNotes keys;
            if (!buildMelodicInstrument(font, preset, samples, xi, &keys)) continue;
            checkInstrument(xi, false);
            checkWritten(xi);
            // A key table writes every key as a note of the XI's range.
            if (keys.present)
                for (int8_t note : keys.note)
                    if (note < 0 || note >= kXmNotes) broken("a key table note outside C-0..B-7");
        }
    }
}

// The largest file a RIFF size in the input makes: the input is written and
// the file lengthened to the size its RIFF header declares (zeros that take
// no disk space), so that a few bytes can stand for a SoundFont of up to a
// gigabyte, whose sample data must be read within the memory bounds.
constexpr uint64_t kMaxSparseBytes = uint64_t(1) << 30;

void fuzzSparseSoundFont(const uint8_t* data, size_t size) {
    if (size < 8 || std::memcmp(data, "RIFF", 4) != 0) return;
    const uint64_t declared =
        8 + (uint64_t(data[4]) | uint64_t(data[5]) << 8 | uint64_t(data[6]) << 16 | uint64_t(data[7]) << 24);
    if (declared <= size || declared > kMaxSparseBytes) return;
    const std::string path = writeScratch("sparse.sf2", data, size);
    if (::truncate(path.c_str(), off_t(declared)) != 0) return;
    SoundFont font;
    if (ReadSoundFont(path, font) != SoundFontError::None) return;
    checkFont(font);
    buildPresets(path, font);
}

} // namespace

void fuzzSoundFont(const uint8_t* data, size_t size) {
    SoundFont font;
    if (ParseSoundFont(data, size, font) != SoundFontError::None) {
        fuzzSparseSoundFont(data, size);
        return;
    }
    checkFont(font);
    const std::string path = writeScratch("font.sf2", data, size);
    SoundFont fromFile;
    if (ReadSoundFont(path, fromFile) != SoundFontError::None) broken("the file reads differently from memory");
    buildPresets(path, fromFile);
}

void fuzzTimidity(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Written too, so that "source" lines can name the input itself.
    const std::string path = writeScratch("timidity.cfg", data, size);
    TimidityConfig config;
    ParseTimidityConfig(text, scratchDir(), config);
    TimidityConfig fromFile;
    if (!ReadTimidityConfig(path, fromFile)) broken("the configuration can't be read from its file");
    for (const TimidityConfig* c : {&config, &fromFile})
        for (const auto* list : {&c->programs, &c->drums})
            for (const TimidityPatch& p : *list) {
                if (p.number < 0 || p.number > 127) broken("a patch number out of range");
                if (p.soundFont && (p.fontBank < 0 || p.fontBank > 128 || p.fontProgram < 0 || p.fontProgram > 127))
                    broken("a %font preset out of range");
                if (!p.path.empty() && p.path[0] != '/') broken("a patch path that is not whole");
            }
}

} // namespace korven::fuzz
