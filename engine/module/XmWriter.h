// The XM module writer: packs the patterns, embeds every instrument of the
// conversion with its samples (dropping unused drum samples and, with
// PruneSamples, the samples no note plays, converting 16-bit data to 8 bits
// and resampling under each sample's option word) and writes the module file
// beside the MIDI file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ConversionStats.h"
#include "ModuleImage.h"
#include "PatternStore.h"
#include "SampleOptions.h"
#include "XmHeader.h"
#include "instruments/formats/XiFormat.h"
#include "settings/Settings.h"

namespace korven {

// Everything the writer reads from one finished conversion.
struct ModuleSource {
    const XmHeader& header;
    const PatternStore& patterns;
    const ConversionStats& stats;
    const Settings& settings;
};

// The file of XM instrument n's source (its instrument code).
std::string instrumentPath(const Settings& settings, uint8_t code);
inline bool isDrumKitCode(uint8_t code) { return code >= kDrumKitCodeBase; }

// Opens XM instrument code's file in the instrument access layer and detects
// its format (a drum kit must be XI). 1, or 0 with LastError 2 or 17, the
// path in LastErrorName and the file closed.
int OpenModuleInstrument(const Settings& settings, uint8_t code);

// Samples of source data that a sample header describes.
inline uint32_t sourceSampleCount(const SampleHeader& h) {
    return h.length.get() >> ((h.type & Sample16Bit) ? 1 : 0);
}
// A 16-bit sample whose byte lengths are odd is cut to whole samples, so that
// its header states exactly the data that follow it.
inline void wholeSamplesOnly(SampleHeader& h) {
    if (!(h.type & Sample16Bit)) return;
    h.length = h.length.get() & ~1u;
    h.loopStart = h.loopStart.get() & ~1u;
    h.loopLength = h.loopLength.get() & ~1u;
}

// Reads sample `sample`'s header of the open instrument file as the module
// writes it: a header that can't be read (its data lie beyond the end of the
// file, say) is all zeros, so that it has no data; a 16-bit one is cut to
// whole samples. The GetSampleHeader result (0 when unreadable).
int ReadModuleSampleHeader(SampleHeader& header, int sample);

// A drum kit's sample that the module keeps as an empty header: sample 0
// (the kit's silent sample) and, with "Remove unused drum samples", one that
// no note played.
bool droppedDrumSample(const Settings& settings, const ConversionStats& stats, uint8_t code, int sample);
// Whether sample `sample` of XM instrument code's file is written with data.
inline bool writesSampleData(const Settings& settings, const ConversionStats& stats, uint8_t code, int sample,
                             const SampleHeader& header) {
    return sourceSampleCount(header) != 0 && !droppedDrumSample(settings, stats, code, sample);
}

// The note map the module gives an instrument of `written.size()` sample
// headers, written[s] telling whether sample s is written with data. Every
// note of an instrument plays a sample that is written: a note meant for a
// sample the module lacks (beyond the 16 it holds, beyond the file's own
// count, or one without data) plays the sample of the nearest note that
// plays a written one (the lower of two as near), or, when no note does, the
// written sample nearest in number; when no sample is written at all, a note
// meant for a sample past the count plays sample 0 (and is not counted). In a
// drum kit such a note plays the silent sample 0, as the kit's unclaimed
// notes do. Returns how many notes of an instrument (not of a drum kit) were
// given another sample.
int ModuleNoteMap(uint8_t (&noteMap)[96], const std::vector<bool>& written, bool drumKit);

// With PruneSamples, clears written[s] for each sample of a program
// instrument (not a drum kit) that no note the song plays reaches through
// noteMap, the module's note map over `written` (ModuleNoteMap). The notes
// played keep their samples: the module's note map over the samples left
// gives them the same ones.
void pruneUnplayedSamples(const Settings& settings, const ConversionStats& stats, uint8_t code,
                          const uint8_t (&noteMap)[96], std::vector<bool>& written);

// Which of the first `count` samples of the open instrument file of XM
// instrument code are written with data: writesSampleData for each, and
// pruneUnplayedSamples over them.
std::vector<bool> moduleWrittenSamples(const Settings& settings, const ConversionStats& stats, uint8_t code, int count);

// Counts the samples that will be written and makes their option words.
// 1, or 0 with LastError 2 or 17 and the path in LastErrorName.
int CheckModuleInstruments(const Settings& settings, ConversionStats& stats);

// Builds the module image unless it is built already. 1, or 0 with
// LastError 2, 5 or 17; after a failure the caller releases the image.
int CompileModule(const ModuleSource& source, ModuleImage& image);

// The module's path: the MIDI path cut at the last "." of its file name (none,
// or one that starts the name, leaves it whole) plus ".XM".
std::string modulePathFor(const std::string& midiPath);

// Compiles, writes the module beside the MIDI file, and releases the image in
// every case. 1, or 0 with LastError 1, 2, 5, 13, 17 or 21 (the module path
// names the MIDI file itself). A module already at that path is replaced only
// by a complete new one.
int SaveModule(const ModuleSource& source, ModuleImage& image);
// The same, to an explicit module path.
int SaveModuleTo(const ModuleSource& source, ModuleImage& image, const std::string& modulePath);
// SaveModuleTo without an image: the module goes into the temporary file as
// it is compiled, so that it never lies in memory whole, and the file
// replaces modulePath once complete, byte for byte the module that
// SaveModuleTo writes. The same results, except that the temporary file is
// made first (a path where none can be made fails with 1 before any
// instrument is read). moduleBytes, when given, receives the module's size.
int StreamModuleTo(const ModuleSource& source, const std::string& modulePath, uint32_t* moduleBytes = nullptr);

} // namespace korven
