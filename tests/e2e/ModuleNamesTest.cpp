// The names a tracker shows: a program's instrument whose file has no name
// carries the program's name (the patch set's, else the General MIDI one) in
// the module and in the sample optimisations' list; every instrument and
// sample name is zero-padded after its text; the undefined programs are
// listed by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/driver/ConversionResults.h"
#include "engine/module/WrittenSamples.h"
#include "fixtures/InstrumentFixtures.h"
#include "sets/TimidityImport.h"
#include "support/E2eSupport.h"
#include "support/ModuleCheck.h"
#include "support/XmImage.h"

using namespace korven;
using namespace korven::test;

namespace {

const std::vector<TempoChange> kTempo = {{0, 500000}};

class ModuleNames : public E2eTest {
protected:
    // The bass patch without a name, its wave's name followed by a stray byte.
    void writeNamelessBass() {
        PatWave bass = patWave16(std::vector<int>(400, 1000));
        bass.name = std::string("C1(L)\0c", 7);
        PatSpec pat;
        pat.name = std::string(16, '\0');
        pat.waves = {bass};
        writeFile(files.pat, makePat(pat));
    }

    // The module's instrument for program `program`, and its name in the
    // sample optimisations' list.
    struct Named {
        std::string field; // the 22 bytes in the module
        std::string listed;
    };
    Named instrumentOf(const E2eConversion& c, int program) {
        const XmModuleData xm = parseXm(c.module.data(), c.module.size());
        EXPECT_TRUE(xm.ok) << xm.error;
        const std::vector<uint8_t> codes = ModuleInstrumentCodes(c.conversion->stats());
        const auto at = std::find(codes.begin(), codes.end(), uint8_t(program + 1));
        if (at == codes.end() || size_t(at - codes.begin()) >= xm.instruments.size()) {
            ADD_FAILURE() << "no instrument for program " << program;
            return {};
        }
        return {xm.instruments[size_t(at - codes.begin())].nameField,
                ReadInstrumentName(c.conversion->settings(), *at).value_or("(unreadable)")};
    }
};

} // namespace

TEST_F(ModuleNames, ANamelessInstrumentTakesItsProgramsName) {
    writeNamelessBass();
    const struct {
        const char* programName; // the patch set's name of program 32
        std::string shown;
    } cases[] = {
        {"Fingered Bass", "Fingered Bass"},
        {"", "Acoustic Bass"}, // the General MIDI name
        {"A program name of 29 chars..", "A program name of 29 c"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.programName);
        setText(settings.ProgramName[kBassProgram], tc.programName);
        const E2eConversion c = convert(makeSong(kTempo, 2));
        ASSERT_NE(c.conversion, nullptr) << (c.messages.empty() ? "" : c.messages[0].text);
        const Named bass = instrumentOf(c, kBassProgram);
        EXPECT_EQ(bass.field, tc.shown + std::string(22 - tc.shown.size(), '\0'));
        EXPECT_EQ(bass.listed, tc.shown);
        const OpenmptLoad load = loadWithOpenmpt(c.module);
        ASSERT_TRUE(load.module) << load.error;
        const std::vector<std::string> names = load.module->get_instrument_names();
        EXPECT_NE(std::find(names.begin(), names.end(), tc.shown), names.end());
    }
}

TEST_F(ModuleNames, ANamedInstrumentKeepsItsFilesName) {
    setText(settings.ProgramName[kBassProgram], "Fingered Bass");
    const E2eConversion c = convert(makeSong(kTempo, 2));
    ASSERT_NE(c.conversion, nullptr);
    EXPECT_EQ(instrumentOf(c, kBassProgram).listed, "E2E Bass");
}

TEST_F(ModuleNames, EveryInstrumentAndSampleNameIsZeroPadded) {
    writeNamelessBass();
    const E2eConversion c = convert(makeSong(kTempo, 2));
    ASSERT_NE(c.conversion, nullptr);
    const XmModuleData xm = parseXm(c.module.data(), c.module.size());
    ASSERT_TRUE(xm.ok) << xm.error;
    for (const XmInstrumentData& instrument : xm.instruments) {
        EXPECT_TRUE(zeroPaddedName(instrument.nameField)) << instrument.name;
        for (const XmSampleData& sample : instrument.samples) {
            const std::string field = sampleNameField(sample);
            EXPECT_TRUE(zeroPaddedName(field)) << instrument.name << ": " << field;
        }
    }
    const OpenmptLoad load = loadWithOpenmpt(c.module);
    ASSERT_TRUE(load.module) << load.error;
    const std::vector<std::string> samples = load.module->get_sample_names();
    EXPECT_NE(std::find(samples.begin(), samples.end(), "C1(L)"), samples.end());
    expectPlayersAcceptAsStored(c.module);
}

TEST_F(ModuleNames, UndefinedProgramsAreListedByName) {
    settings.ProgramInst[kBassProgram][0] = '\0';
    settings.ProgramName[kBassProgram][0] = '\0';
    settings.ProgramInst[kStringsProgram][0] = '\0';
    setText(settings.ProgramName[kStringsProgram], "My Strings");
    const E2eConversion c = convert(makeSong(kTempo, 2));
    ASSERT_NE(c.conversion, nullptr);
    const ConversionResults results = collectResults(c.conversion->midiInfo(), c.conversion->stats(), settings);
    const std::vector<std::string> items = undefinedProgramItems(results);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].rfind("  32 : Acoustic Bass (", 0), 0u) << items[0];
    EXPECT_EQ(items[1].rfind("  48 : My Strings (", 0), 0u) << items[1];
}

// planetblupi's second song with the freepats set as import-timidity makes
// it: two of its patches have an all-zero name, many keep bytes after their
// names' terminators, and the song strikes notes twice in one row.
TEST(ModuleNamesFreepats, PlanetBlupisSecondSongIsNamedThroughoutAndItsFiguresAddUp) {
    const char* cfg = "/etc/timidity/freepats.cfg";
    const char* song = "/usr/share/planetblupi/music/music001.mid";
    if (!std::filesystem::exists(cfg) || !std::filesystem::exists(song))
        GTEST_SKIP() << "needs freepats and planetblupi-music-midi";
    TempDir dir;
    Settings settings = defaultSettings();
    TimidityImportResult imported;
    std::string error;
    ASSERT_TRUE(ImportTimidity(cfg, dir.file("freepats.kvp"), settings, imported, error)) << error;
    settings.Channels = 0;
    const E2eConversion c = convertMidiFile(settings, song);
    ASSERT_NE(c.conversion, nullptr) << (c.messages.empty() ? "" : c.messages[0].text);
    const XmModuleData xm = parseXm(c.module.data(), c.module.size());
    ASSERT_TRUE(xm.ok) << xm.error;
    for (const XmInstrumentData& instrument : xm.instruments) {
        EXPECT_FALSE(instrument.name.empty());
        EXPECT_TRUE(zeroPaddedName(instrument.nameField)) << instrument.name;
        for (const XmSampleData& sample : instrument.samples)
            EXPECT_TRUE(zeroPaddedName(sampleNameField(sample))) << instrument.name;
    }
    const ConversionResults results = collectResults(c.conversion->midiInfo(), c.conversion->stats(), settings);
    EXPECT_GT(results.mergedNotes.full(), 0u);
    EXPECT_EQ(results.notes.full() + results.lostTotalFull + results.mergedNotes.full(), results.midi.notes.full());
    EXPECT_FALSE(results.undefinedPrograms.empty());
    for (const UndefinedProgram& u : results.undefinedPrograms) EXPECT_FALSE(u.name.empty()) << u.program;
    expectPlayersAcceptAsStored(c.module);
}
