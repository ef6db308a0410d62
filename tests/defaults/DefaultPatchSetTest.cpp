// The default patch set gm.kvp: all 128 programs under their General MIDI
// names with existing XI files, drums on channel 10 from kits whose note
// maps give a sample with data to every General MIDI drum note; the
// install-time patch set and the reproducibility of the generator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DefaultDrumKits.h"
#include "GeneratedFiles.h"
#include "ProgramTable.h"
#include "engine/convert/DrumKits.h"
#include "fixtures/TempDir.h"
#include "instruments/access/InstrumentFile.h"
#include "settings/GeneralMidiNames.h"
#include "settings/PatchSetFile.h"
#include "settings/Settings.h"

namespace korven::test {
namespace {

Settings loadDefaultPatchSet() {
    Settings settings = zeroSettings();
    ReadPatchSet(settings, KORVEN_GM_PATCH_SET);
    return settings;
}

TEST(DefaultPatchSet, MapsEveryProgramToAnXiUnderItsGeneralMidiName) {
    const Settings settings = loadDefaultPatchSet();
    const std::vector<gm::ProgramEntry> table = gm::readProgramTable(KORVEN_GM_PROGRAMS);
    for (int p = 0; p < 128; ++p) {
        EXPECT_STREQ(settings.ProgramName[p], table[size_t(p)].name.c_str()) << "program " << p;
        EXPECT_STREQ(GeneralMidiProgramName(p), table[size_t(p)].name.c_str()) << "the converter's own table";
        const std::string inst = settings.ProgramInst[p];
        EXPECT_TRUE(std::filesystem::path(inst).is_absolute()) << inst;
        EXPECT_EQ(inst, generatedInstrumentPath(table[size_t(p)].instrument)) << "program " << p;
        EXPECT_EQ(IsXiFile(inst), 1) << inst;
        EXPECT_EQ(settings.ModSens[p], 2) << "program " << p;
    }
    EXPECT_EQ(settings.DrumChan, 10);
}

TEST(DefaultPatchSet, DrumKitsAreTheBundledKitsAndTheRestEmpty) {
    const Settings settings = loadDefaultPatchSet();
    const auto& kits = gm::defaultDrumKits();
    ASSERT_LE(kits.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        if (k < kits.size())
            EXPECT_EQ(std::string(settings.DrumInst[k]), generatedInstrumentPath(kits[k].stem));
        else
            EXPECT_STREQ(settings.DrumInst[k], "") << "kit " << k + 1;
    }
}

// What the conversion does with a drum note: the first kit whose note map
// has a non-zero sample for it plays that sample.
TEST(DefaultPatchSet, EveryGeneralMidiDrumNoteHasASampleWithData) {
    const Settings settings = loadDefaultPatchSet();
    std::vector<DecodedXi> kits;
    for (const char* path : settings.DrumInst) {
        if (*path == '\0') continue;
        DrumKit kit;
        ASSERT_EQ(LoadDrumKit(path, kit), 1) << path;
        DecodedXi xi;
        ASSERT_TRUE(decodeXi(path, xi)) << path;
        ASSERT_LE(xi.samples.size(), 16u) << path;
        EXPECT_EQ(xi.samples[0].header.length.get(), 0u) << path << ": sample 0 must be the silent sample";
        kits.push_back(xi);
    }
    for (int note = gm::kFirstGmDrumNote; note <= gm::kLastGmDrumNote; ++note) {
        const DecodedSample* played = nullptr;
        for (const DecodedXi& kit : kits) {
            const uint8_t s = kit.header.body.noteMap[note];
            if (s == 0) continue;
            ASSERT_LT(s, kit.samples.size()) << "note " << note;
            played = &kit.samples[s];
            break;
        }
        ASSERT_NE(played, nullptr) << "no kit plays drum note " << note;
        EXPECT_GT(played->header.length.get(), 0u) << "drum note " << note << " plays an empty sample";
    }
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int runTool(const std::string& arguments) {
    const std::string command = std::string("\"") + KORVEN_GM_TOOL + "\" --programs \"" + KORVEN_GM_PROGRAMS +
                                "\" " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str());
}

// Installing writes a patch set for the installed directory, from any build tree.
TEST(DefaultPatchSet, InstallPatchSetNamesTheInstalledFiles) {
    TempDir dir;
    const std::string kvp = dir.file("gm.kvp");
    ASSERT_EQ(runTool("--patch-set \"" + kvp + "\" --instrument-dir /usr/share/korven"), 0);
    Settings settings = zeroSettings();
    ReadPatchSet(settings, kvp);
    EXPECT_STREQ(settings.ProgramInst[0], "/usr/share/korven/piano.xi");
    EXPECT_STREQ(settings.ProgramInst[127], "/usr/share/korven/sfx.xi");
    EXPECT_STREQ(settings.DrumInst[0], "/usr/share/korven/kit-standard.xi");
    EXPECT_STREQ(settings.ProgramName[0], "Acoustic Grand Piano");
}

// A patch set file keeps 79 characters of a path: a longer one is refused
// rather than written to be cut on reading.
TEST(DefaultPatchSet, RefusesInstrumentPathsTooLongForThePatchSetFile) {
    TempDir dir;
    const std::string kvp = dir.file("gm.kvp");
    const std::string deep = "/" + std::string(70, 'd');
    EXPECT_NE(runTool("--patch-set \"" + kvp + "\" --instrument-dir " + deep), 0);
    EXPECT_FALSE(std::filesystem::exists(kvp));
}

// Fixed seeds and no clock: a second run writes the same instrument bytes.
TEST(DefaultPatchSet, GeneratorIsReproducible) {
    TempDir dir;
    ASSERT_EQ(runTool("--out \"" + dir.path().string() + "\""), 0);
    for (const std::string& built : generatedInstrumentFiles()) {
        const std::string again = dir.file(std::filesystem::path(built).filename());
        EXPECT_EQ(readFile(again), readFile(built)) << built;
    }
    std::string patches = readText(dir.file("gm.kvp"));
    const std::string builtPatches = readText(KORVEN_GM_PATCH_SET);
    for (size_t at; (at = patches.find(dir.path().string())) != std::string::npos;)
        patches.replace(at, dir.path().string().size(), KORVEN_GM_DIR);
    EXPECT_EQ(patches, builtPatches);
}

} // namespace
} // namespace korven::test
