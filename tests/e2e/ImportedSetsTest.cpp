// Modules made with imported instrument sets: every program of FluidR3_GM
// (in two modules) and every General MIDI drum note, and the freepats set, converted from a
// MIDI file that plays them all and loaded by libopenmpt and libxmp.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "sets/SoundFontImport.h"
#include "sets/TimidityImport.h"
#include "settings/PatchSetFile.h"
#include "support/E2eSupport.h"
#include "support/ModuleCheck.h"

namespace korven::test {
namespace {

bool installed(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0;
}

// Every second program from firstProgram (64 in all, five per melodic channel with program
// changes between the notes) and the drum notes 35 to 81 on channel 10. All
// 128 programs and the kits would be more instruments than an XM module
// holds (128) and more samples than libxmp loads (1024).
std::string writeAllSoundsMidi(const TempDir& dir, int firstProgram) {
    MidiWriter midi(96);
    midi.track().tempo(500000);
    int program = firstProgram;
    for (int channel = 1; channel <= 16; ++channel) {
        if (channel == 10) continue;
        MidiTrackWriter& t = midi.track();
        for (int i = 0; i < 5 && program < 128; ++i, program += 2)
            t.program(channel, program)
                .noteOn(channel, 48 + (program % 24), 100)
                .wait(48)
                .noteOff(channel, 48 + (program % 24));
    }
    MidiTrackWriter& drums = midi.track();
    for (int note = 35; note <= 81; ++note) drums.noteOn(10, note, 100).wait(12).noteOff(10, note);
    const std::string path = dir.file("all.mid");
    midi.save(path);
    return path;
}

void expectEverySoundConverts(const std::string& patchSet, const TempDir& dir, bool allPrograms, int firstProgram) {
    Settings settings = defaultSettings();
    ReadPatchSet(settings, patchSet);
    settings.Channels = 0;
    E2eConversion c = convertMidiFile(settings, writeAllSoundsMidi(dir, firstProgram));
    ASSERT_TRUE(c.conversion) << (c.messages.empty() ? "" : c.messages[0].text);
    ASSERT_FALSE(c.module.empty());
    EXPECT_EQ(c.conversion->stats().lostDrums, 0);
    if (allPrograms) { EXPECT_EQ(c.conversion->stats().undefinedPrograms, 0); }
    expectPlayersAcceptAsStored(c.module);
}

TEST(ImportedSets, ModulesWithEveryFluidR3ProgramAndDrumLoadInBothPlayers) {
    const char* sf2 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    if (!installed(sf2)) GTEST_SKIP() << sf2 << " is not installed (fluid-soundfont-gm)";
    TempDir dir;
    Settings settings = defaultSettings();
    SoundFontImportResult result;
    std::string error;
    ASSERT_TRUE(ImportSoundFont(sf2, dir.file("fluid"), {}, settings, result, error)) << error;
    for (int first : {0, 1}) {
        SCOPED_TRACE(first ? "odd programs" : "even programs");
        expectEverySoundConverts(result.patchSetPath, dir, true, first);
    }
}

TEST(ImportedSets, ModulesWithEveryProgramOfTheSf3SoundFontLoadInBothPlayers) {
    const char* sf3 = "/usr/share/sounds/sf3/FluidR3Mono_GM.sf3";
    if (!installed(sf3)) GTEST_SKIP() << sf3 << " is not installed (fluidr3mono-gm-soundfont)";
    TempDir dir;
    Settings settings = defaultSettings();
    SoundFontImportResult result;
    std::string error;
    ASSERT_TRUE(ImportSoundFont(sf3, dir.file("mono"), {}, settings, result, error)) << error;
    for (int first : {0, 1}) {
        SCOPED_TRACE(first ? "odd programs" : "even programs");
        expectEverySoundConverts(result.patchSetPath, dir, true, first);
    }
}

// Debian's default configuration names FluidR3_GM's presets in %font lines.
TEST(ImportedSets, AModuleWithDebiansDefaultTimiditySetLoadsInBothPlayers) {
    const char* cfg = "/etc/timidity/timidity.cfg";
    if (!installed(cfg) || !installed("/usr/share/sounds/sf2/FluidR3_GM.sf2"))
        GTEST_SKIP() << cfg << " or FluidR3_GM is not installed (timidity, fluid-soundfont-gm)";
    TempDir dir;
    Settings settings = defaultSettings();
    TimidityImportResult result;
    std::string error;
    ASSERT_TRUE(ImportTimidity(cfg, dir.file("debian.kvp"), settings, result, error)) << error;
    EXPECT_EQ(result.programs, 128);
    expectEverySoundConverts(result.patchSetPath, dir, true, 0);
}

TEST(ImportedSets, AModuleWithTheFreepatsSetLoadsInBothPlayers) {
    const char* cfg = "/etc/timidity/freepats.cfg";
    if (!installed(cfg)) GTEST_SKIP() << cfg << " is not installed (freepats)";
    TempDir dir;
    Settings settings = defaultSettings();
    TimidityImportResult result;
    std::string error;
    ASSERT_TRUE(ImportTimidity(cfg, dir.file("freepats.kvp"), settings, result, error)) << error;
    expectEverySoundConverts(result.patchSetPath, dir, false, 0);
}

} // namespace
} // namespace korven::test
