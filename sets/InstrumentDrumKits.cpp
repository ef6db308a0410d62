/*
 * Turns a list of drum notes into kit instruments, taking one sound per note. Notes are filtered
 * and sorted, then each sound comes either from the note's own callback or from its instrument
 * file, and is appended to the last kit. A note whose sound can't be had, or that finds no room,
 * adds a warning and the rest go on.
 */
#include "InstrumentDrumKits.h"

#include <algorithm>
#include <cmath>

#include "SoundFontInstrument.h"
#include "instruments/access/InstrumentFile.h"

namespace korven {

// The access layer's calls take no file handle, so they must run in this order while the guard
// lives. On failure body may already be overwritten, so callers should drop both outputs.
bool readInstrumentSampleForNote(const std::string& path, int note, XiSample& sample, InstrumentBody& body) {
    const InstrumentFileGuard file(path);
    if (!file.opened() || DetectInstrumentFormat() == 0) return false;
    InstrumentHeader ih{};
    if (!GetInstrumentHeader(ih)) return false;
    body = ih.body;
    const int count = GetSampleCount();
    // A note outside the map, or one mapped past the last sample, falls back to sample 0.
    int index = note >= 0 && note < 96 ? ih.body.noteMap[note] : 0;
    if (index >= count) index = 0;
    if (count <= 0) return false;
    SampleHeader sh{};
    const int r = GetSampleHeader(sh, index);
    if (r == 0) return false;
    const uint16_t flags = ReaderFlagsOf(r, sh);
    const bool is16 = (sh.type & Sample16Bit) != 0;
    const uint32_t frames = is16 ? sh.length.get() / 2 : sh.length.get();
    if (!SeekSampleData(index)) return false;
    sample = XiSample{};
    sample.header = sh;
    sample.values.resize(frames);
    std::vector<int32_t> changes(frames);
    if (is16) ReadSampleChanges16(changes.data(), int(frames), flags);
    else ReadSampleChanges8(changes.data(), int(frames), flags);
    int32_t value = 0;
    // The stored values are differences, so a running sum restores them, wrapping at the sample's
    // width. In 8-bit data, changes of 100 and 100 sum to 200, stored as 0xC800, which is -14336.
    for (uint32_t i = 0; i < frames; ++i) {
        value += changes[i];
        sample.values[i] = is16 ? int16_t(uint16_t(value)) : int16_t(uint16_t(uint8_t(value) << 8));
    }
    // Loop bounds are stored in bytes: a 16-bit loop start of 1000 becomes frame 500.
    const uint32_t unit = is16 ? 2 : 1;
    sample.loopType = uint8_t(sh.type & SampleLoopMask);
    sample.loopStart = sample.loopType ? sh.loopStart.get() / unit : 0;
    sample.loopLength = sample.loopType ? sh.loopLength.get() / unit : 0;
    return true;
}

InstrumentDrumKits buildDrumKitsFromFiles(const std::vector<DrumNoteFile>& notes, const std::string& namePrefix,
                                          int maxKits) {
    InstrumentDrumKits out;
    std::vector<DrumNoteFile> sorted = notes;
    sorted.erase(std::remove_if(sorted.begin(), sorted.end(),
                                [](const DrumNoteFile& n) { return n.note < 0 || n.note > 95 || n.path.empty(); }),
                 sorted.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.note < b.note; });
    for (const DrumNoteFile& n : sorted) {
        XiSample sample;
        InstrumentBody body{};
        if (n.read ? !n.read(sample, body) : !readInstrumentSampleForNote(n.path, n.note, sample, body)) {
            out.warnings.push_back(n.path + (n.read ? ": no sound to take" : ": can't be read as an instrument file"));
            continue;
        }
        // The size counts the silent sample too, hence the strict comparison. A kit is opened only
        // once a sound was read, so none stays empty.
        if (out.kits.empty() || out.kits.back().samples.size() > size_t(kDrumKitSamples)) {
            if (int(out.kits.size()) >= maxKits) {
                out.warnings.push_back("drum note " + std::to_string(n.note) + " left out: " + std::to_string(maxKits) +
                                       " drum kits are full");
                continue;
            }
            XiInstrument kit;
            kit.name = namePrefix + " " + std::to_string(out.kits.size() + 1);
            kit.samples.emplace_back(); // the silent sample 0
            // The kit's envelope and vibrato are those of its first sound.
            kit.body = body;
            // The copied map refers to the source file's samples; cleared, unmapped notes play the
            // silent one.
            std::fill(std::begin(kit.body.noteMap), std::end(kit.body.noteMap), uint8_t(0));
            out.kits.push_back(std::move(kit));
        }
        XiInstrument& kit = out.kits.back();
        // A volume of 48 at 150 percent gives 72, held to 64.
        const double volume = sample.header.volume * n.amplification / 100.0;
        sample.header.volume = uint8_t(std::clamp<long>(std::lround(volume), 0, 64));
        kit.body.noteMap[n.note] = uint8_t(kit.samples.size());
        kit.samples.push_back(std::move(sample));
        ++out.notesMapped;
    }
    return out;
}

} // namespace korven
