// The whole SoundFont import: XIs for the programs and drum kits, read back
// through the instrument access layer, the patch set that maps them, banks
// and program lists, the cache behind --soundfont, and the real
// FluidR3_GM SoundFont when it is installed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "SoundFontTestHelpers.h"
#include "instruments/access/InstrumentFile.h"
#include "instruments/access/InstrumentFileTestHelpers.h"
#include "instruments/formats/InstrumentFormat.h"
#include "platform/BinaryFile.h"
#include "sets/SoundFontCache.h"
#include "sets/SoundFontEnvelope.h"
#include "sets/SoundFontImport.h"
#include "sets/SoundFontInstrument.h"
#include "settings/PatchSetFile.h"

namespace fs = std::filesystem;

namespace korven::test {
namespace {

// Builds small SoundFonts from fixtures, writes them to a temporary directory, runs
// ImportSoundFont or the cache on them, and checks the files that come out as well as the returned
// counts. The fixture's import() is the path for imports that must succeed; tests of refusals call
// ImportSoundFont directly. Patch sets are loaded again with ReadPatchSet, and the XI paths found
// there go to readBack(), which depends on the access layer's currently open file. Cache tests
// must create a CacheHome before their first cache call, because the cache directory comes from
// the process environment.
constexpr const char* kFluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// Programs 0 and 5 of bank 0, program 5 of bank 1 and a two-note kit in bank 128.
Sf2Fixture smallGmFont() {
    // Supplies sample 0 and instrument 0, which the melodic presets and the kit's key 38 share.
    // The 4000-frame sine loops from frame 1000 to 3000.
    Sf2Fixture f = oneSineFont({{GenReleaseVolEnv, -1200}});
    Sf2FixtureSample kick;
    kick.name = "kick";
    kick.frames = sineFrames(80, 20);
    kick.originalPitch = 36;
    f.samples.push_back(kick);
    Sf2FixtureInstrument kit;
    kit.name = "Kit";
    kit.zones.push_back({{{GenKeyRange, sf2Range(35, 36)}}, 1});
    // Key 37 is left without a zone, so the kit has a gap that must stay silent. Key 38 reuses
    // sample 0, seven semitones up, to show that a drum can share its source data with a program.
    kit.zones.push_back({{{GenKeyRange, sf2Range(38, 38)}, {GenCoarseTune, 7}}, 0});
    f.instruments.push_back(kit);
    f.presets[0].name = "Piano";
    // A copy of the first preset, so it keeps bank 0 and the same instrument; only the name and
    // program differ.
    Sf2FixturePreset p5 = f.presets[0];
    p5.name = "Sine Five";
    p5.program = 5;
    Sf2FixturePreset p5b = p5;
    p5b.name = "Bank One Five";
    p5b.bank = 1;
    // Replaces the copied preset generators, so this version sounds an octave above the one in
    // bank 0.
    p5b.zones[0].generators = {{GenCoarseTune, 12}};
    Sf2FixturePreset drums;
    drums.name = "Standard";
    drums.bank = 128;
    // The 1 is the index of the kit instrument pushed above; the empty list adds no preset
    // generators.
    drums.zones.push_back({{}, 1});
    // Tests address the presets by position: 0 is Piano, 1 Sine Five, 2 Bank One Five and 3 the
    // kit. A preset inserted between them would break those tests.
    f.presets.push_back(p5);
    f.presets.push_back(p5b);
    f.presets.push_back(drums);
    return f;
}

// Shared state for one test: a temporary directory, the settings an import fills in and its
// result. GoogleTest makes a new fixture object for each test, so nothing here carries over
// between them.
class SoundFontImportTest : public ::testing::Test {
protected:
    // The access layer's calls name no file and work on the one that is open. Closing it here,
    // before the members are destroyed, keeps a file left open from reaching the next test or
    // outliving its directory.
    void TearDown() override { CloseInstrumentFile(); }

    // Settings go back to the defaults on each call, so a test that imports twice can't mistake an
    // entry of the first import for one of the second. The output directory is not emptied: files
    // of an earlier import stay in "out".
    bool import(const std::string& sf2, const SoundFontImportOptions& options = {}) {
        settings = defaultSettings();
        std::string error;
        const bool ok = ImportSoundFont(sf2, dir.file("out"), options, settings, result, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    // The name is fixed, so a second call in a test overwrites the first font. Its stem also names
    // the patch set: small.sf2 gives small.kvp.
    std::string writeFont(const Sf2Fixture& f) {
        const std::string path = dir.file("small.sf2");
        writeFile(path, f.bytes());
        return path;
    }

    TempDir dir;
    Settings settings{};
    SoundFontImportResult result;
};

// An XI read back through the access layer: its format, sample headers and
// every sample's data to the end.
struct ReadBack {
    int format = 0;
    InstrumentHeader header{};
    std::vector<SampleHeader> samples;
    std::vector<std::vector<int>> values;
};

// Collects everything while the guard holds the file open, so callers can compare the result after
// it is closed. If the file can't be opened, the result keeps format 0 and no samples, which is
// why callers assert the format or sample count before they index.
ReadBack readBack(const std::string& path) {
    ReadBack r;
    const InstrumentFileGuard file(path);
    if (!file.opened()) return r;
    r.format = DetectInstrumentFormat();
    GetInstrumentHeader(r.header);
    for (int s = 0; s < GetSampleCount(); ++s) {
        SampleHeader h{};
        GetSampleHeader(h, s);
        r.samples.push_back(h);
        r.values.push_back(readSample(s));
    }
    return r;
}

// Follows one import through its three results: the counts, the patch set and the XIs that it
// names. The XI paths are taken from the patch set read back from disk, so a wrong path there
// fails too.
TEST_F(SoundFontImportTest, WritesAnXiPerProgramAndDrumKitsThatReadBackAndAPatchSetThatMapsThem) {
    const std::string sf2 = writeFont(smallGmFont());
    ASSERT_TRUE(import(sf2));
    // Programs 0 and 5 of bank 0. The preset in bank 1 isn't counted, since bank 0 already has a
    // program 5.
    EXPECT_EQ(result.programs, 2);
    EXPECT_EQ(result.drumKits, 1);
    // Keys 35, 36 and 38, counted as notes: the first two share a sample.
    EXPECT_EQ(result.drumNotes, 3);
    EXPECT_EQ(result.patchSetPath, fs::absolute(dir.file("out/small.kvp")).lexically_normal().string());

    Settings loaded = defaultSettings();
    ReadPatchSet(loaded, result.patchSetPath);
    EXPECT_STREQ(loaded.ProgramName[0], "Piano");
    EXPECT_STREQ(loaded.ProgramName[5], "Sine Five");
    EXPECT_STREQ(loaded.ProgramInst[1], "");
    EXPECT_EQ(loaded.DrumChan, 10);
    ASSERT_STRNE(loaded.DrumInst[0], "");
    EXPECT_STREQ(loaded.DrumInst[1], "");

    const ReadBack piano = readBack(loaded.ProgramInst[0]);
    ASSERT_EQ(piano.format, kXiFormatNumber);
    EXPECT_EQ(nameText(piano.header.name, 22), "Piano");
    ASSERT_EQ(piano.samples.size(), 1u);
    EXPECT_EQ(piano.samples[0].type, Sample16Bit | SampleLoopForward);
    // XI headers count bytes, and a 16-bit frame takes two: 3000 frames are 6000 bytes. The source
    // has 4000 frames, but the data ends with the loop, at frame 1000 + 2000.
    EXPECT_EQ(piano.samples[0].length.get(), 3000u * 2);
    EXPECT_EQ(piano.samples[0].loopStart.get(), 1000u * 2);
    EXPECT_EQ(piano.samples[0].loopLength.get(), 2000u * 2);
    const std::vector<int16_t> sine = sineFrames(100, 30);
    std::vector<int> expected; // the sine at the level of imported sets
    for (int16_t v : sine) expected.push_back(int(std::lround(v * kSoundFontLevel)));
    EXPECT_EQ(piano.values[0], expected);
    // Finetune is kept in steps of 8, with 128 to a semitone, so a step is 6.25 cents and rounding
    // is off by at most 3.125. The bound of 3.2 leaves just room for that.
    EXPECT_LE(std::fabs(centsBetween(xmSampleRate(piano.samples[0], 60), 22050)), 3.2);

    const ReadBack kit = readBack(loaded.DrumInst[0]);
    ASSERT_EQ(kit.format, kXiFormatNumber);
    ASSERT_EQ(kit.samples.size(), 3u);
    // Sample 0 of a kit is empty, and notes without a drum map to it. The other two samples are
    // the kick and the sine, which makes three.
    EXPECT_EQ(kit.samples[0].length.get(), 0u);
    for (int n : {35, 36, 38}) EXPECT_NE(kit.header.body.noteMap[n], 0) << n;
    EXPECT_EQ(kit.header.body.noteMap[35], kit.header.body.noteMap[36]);
    EXPECT_EQ(kit.header.body.noteMap[37], 0);
}

// Covers the two options that choose programs: a bank, with bank 0 filling its gaps, and an
// explicit list.
TEST_F(SoundFontImportTest, ABankTakesWhatItLacksFromBankZeroAndAProgramListLimitsTheImport) {
    const std::string sf2 = writeFont(smallGmFont());
    SoundFontImportOptions options;
    options.bank = 1;
    ASSERT_TRUE(import(sf2, options));
    EXPECT_EQ(result.programs, 2);
    // Program 0, which bank 1 lacks; program 5 comes from bank 1 itself.
    EXPECT_EQ(result.fromBankZero, 1);
    EXPECT_STREQ(settings.ProgramName[5], "Bank One Five");
    EXPECT_STREQ(settings.ProgramName[0], "Piano");

    // Clears the bank as well, so the list is tried against the default bank.
    options = {};
    // The font has no program 9. Asking for it is no error and simply adds nothing, so one program
    // is counted.
    options.programs = {5, 9};
    ASSERT_TRUE(import(sf2, options));
    EXPECT_EQ(result.programs, 1);
    EXPECT_STREQ(settings.ProgramInst[0], "");
    EXPECT_STRNE(settings.ProgramInst[5], "");
    // The program list limits melodic programs only; the drum kit is still imported.
    EXPECT_EQ(result.drumKits, 1);
}

TEST_F(SoundFontImportTest, AFileThatIsNoSoundFontIsRefusedAndNothingIsWritten) {
    const std::string bogus = dir.file("bogus.sf2");
    // Starts with a RIFF header like a SoundFont does, but its form type is WAVE, so looking at
    // the first four bytes alone would not be enough to refuse it.
    writeTextFile(bogus, "RIFF....WAVEfmt ");
    settings = defaultSettings();
    std::string error;
    EXPECT_FALSE(ImportSoundFont(bogus, dir.file("out"), {}, settings, result, error));
    EXPECT_NE(error.find("not a SoundFont"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir.file("out/bogus.kvp")));
}

// The cache under a test's own $XDG_CACHE_HOME, restored afterwards.
class CacheHome {
public:
    explicit CacheHome(const std::string& dir) {
        // The value is copied at once because the pointer from getenv may not survive the setenv
        // below. An unset variable leaves saved_ empty, which keeps it apart from one set to an
        // empty string.
        if (const char* old = std::getenv("XDG_CACHE_HOME")) saved_ = old;
        setenv("XDG_CACHE_HOME", dir.c_str(), 1);
    }
    ~CacheHome() {
        if (saved_) setenv("XDG_CACHE_HOME", saved_->c_str(), 1);
        else unsetenv("XDG_CACHE_HOME");
    }
    // A copy would restore the environment a second time, possibly while another object's value is
    // still meant to be in force.
    CacheHome(const CacheHome&) = delete;
    CacheHome& operator=(const CacheHome&) = delete;

private:
    std::optional<std::string> saved_;
};

// Uses EXPECT because GoogleTest's ASSERT macros need a function that returns void. After a failed
// read the test carries on, so the comparison that follows may fail as well.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(readWholeFile(path, bytes)) << path;
    return bytes;
}

// Programs 0..11 of bank 0, each the sine a semitone higher, and the kit:
// enough presets that the import builds them on several threads.
Sf2Fixture twelveProgramFont() {
    Sf2Fixture f = smallGmFont();
    // Must be a copy: the erase below removes the preset it comes from, and a reference would
    // dangle.
    const Sf2FixturePreset piano = f.presets[0];
    f.presets.erase(f.presets.begin(), f.presets.begin() + 3); // the kit stays
    for (int p = 0; p < 12; ++p) {
        Sf2FixturePreset preset = piano;
        preset.name = "P" + std::to_string(p);
        preset.program = uint16_t(p);
        // A different pitch for each program makes the XIs differ in more than name, so two
        // programs swapped between threads would show up in a byte comparison.
        preset.zones[0].generators = {{GenCoarseTune, p}};
        f.presets.push_back(preset);
    }
    return f;
}

// Directory iteration has no defined order, so the names are sorted to be compared with a fixed
// list. Subdirectories are listed too.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Builds the same presets again here, one at a time, and compares them with the written files byte
// for byte. State shared between the import's threads, or a result stored under the wrong program,
// would show as a difference.
TEST_F(SoundFontImportTest, InstrumentsBuiltAheadAreTheOnesBuiltOneAfterTheOther) {
    const std::string sf2 = writeFont(twelveProgramFont());
    ASSERT_TRUE(import(sf2));
    EXPECT_EQ(result.programs, 12);
    SoundFontPresets presets;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(presets.open(sf2, error, warnings)) << error;
    for (int p = 0; p < 12; ++p) {
        XiInstrument xi;
        ASSERT_TRUE(presets.melodic(*presets.find(0, p), xi, error, warnings)) << error;
        // The program number is padded to three digits: 7 gives "007-P7.xi" and 11 gives
        // "011-P11.xi".
        const std::string name = (p < 10 ? "00" : "0") + std::to_string(p) + "-P" + std::to_string(p) + ".xi";
        EXPECT_EQ(fileBytes(dir.file("out/" + name)), xiInstrumentBytes(xi)) << name;
    }
}

// A program whose keys are half a semitone apart gets a key table in the
// patch set, with the XI laid out for it; the others get none. Built ahead
// (all twelve) or in turn (one program), the same.
TEST_F(SoundFontImportTest, AScaleTunedProgramGetsAKeyTableInThePatchSetMadeWithItsXi) {
    Sf2Fixture f = twelveProgramFont();
    for (Sf2FixturePreset& p : f.presets)
        if (p.program == 5 && p.bank == 0) p.zones[0].generators.push_back({GenScaleTuning, -50}); // 100 - 50
    const std::string sf2 = writeFont(f);
    // An empty list imports all twelve programs, and a list of one takes the other path. Both are
    // held to the same expectations.
    for (const std::vector<int>& programs : {std::vector<int>{}, std::vector<int>{5}}) {
        SCOPED_TRACE(programs.empty() ? "every program" : "program 5 only");
        SoundFontImportOptions options;
        options.programs = programs;
        ASSERT_TRUE(import(sf2, options));
        for (int p = 0; p < 128; ++p) EXPECT_EQ(bool(settings.ProgramHasKeyNotes[p]), p == 5) << p;

        SoundFontPresets presets;
        std::string error;
        std::vector<std::string> warnings;
        ASSERT_TRUE(presets.open(sf2, error, warnings)) << error;
        XiInstrument xi;
        Sf2KeyNotes keys;
        // Passing keys asks for the key table along with the XI. The two belong together, since
        // the XI's samples are laid out for the notes in the table.
        ASSERT_TRUE(presets.melodic(*presets.find(0, 5), xi, error, warnings, &keys)) << error;
        ASSERT_TRUE(keys.present);
        EXPECT_EQ(fileBytes(settings.ProgramInst[5]), xiInstrumentBytes(xi));
        // Starts from zeroed settings, so the flag and notes checked below can only come from the
        // patch set file.
        Settings loaded = zeroSettings();
        ASSERT_TRUE(ReadPatchSet(loaded, result.patchSetPath));
        ASSERT_TRUE(loaded.ProgramHasKeyNotes[5]);
        for (int k = 0; k < 128; ++k) {
            EXPECT_EQ(loaded.ProgramKeyNotes[5][k], keys.note[k]) << k;
            EXPECT_EQ(settings.ProgramKeyNotes[5][k], keys.note[k]) << k;
        }
        // Keys 36..96, half a semitone apart, are written as notes of their own.
        std::vector<int> notes(loaded.ProgramKeyNotes[5] + 36, loaded.ProgramKeyNotes[5] + 97);
        // std::unique finds only neighbouring duplicates, so the notes have to be sorted first. If
        // it then returns the end, all 61 notes differ.
        std::sort(notes.begin(), notes.end());
        EXPECT_EQ(std::unique(notes.begin(), notes.end()), notes.end());
    }
}

// A preset that plays velocity on a curve of its own (its zone's
// velocity-to-attenuation modulator at 800 cB instead of 960) gets that depth
// in the patch set, in percent; the others keep the curve (no key).
TEST_F(SoundFontImportTest, APresetsOwnVelocityCurveIsItsVelocityDepthInThePatchSet) {
    // Has to be the source of the default velocity-to-attenuation modulator, because a preset's
    // amount is added to the modulator with the same source and destination: 960 - 160 = 800 cB.
    constexpr uint16_t kVelocityConcaveNegative = 0x0502;
    Sf2Fixture f = twelveProgramFont();
    for (Sf2FixturePreset& p : f.presets)
        if (p.program == 3 && p.bank == 0)
            p.zones[0].modulators = {{kVelocityConcaveNegative, GenAttenuation, -160, 0, 0}};
    const std::string sf2 = writeFont(f);
    ASSERT_TRUE(import(sf2));
    Settings loaded = zeroSettings();
    ASSERT_TRUE(ReadPatchSet(loaded, result.patchSetPath));
    for (int p = 0; p < 128; ++p) {
        // 800 / 960 is 83.3 percent, stored as 83. A depth of 0 stands for the usual curve.
        EXPECT_EQ(settings.VelocityDepth[p], p == 3 ? 83 : 0) << p;
        EXPECT_EQ(loaded.VelocityDepth[p], settings.VelocityDepth[p]) << p;
    }
}

TEST_F(SoundFontImportTest, AFileThatCantBeWrittenStopsTheImportThereAndLeavesNoTemporaryFiles) {
    const std::string sf2 = writeFont(twelveProgramFont());
    // Opening this path as a file must fail whatever the user's permissions are. The call creates
    // "out" as well, and the directory itself appears in the final listing.
    fs::create_directories(dir.file("out/003-P3.xi")); // a directory in the way of program 3
    settings = defaultSettings();
    std::string error;
    // Later programs may already be built on other threads when program 3 fails, so the import has
    // to drop them instead of writing them. The kit and the patch set must not appear either.
    EXPECT_FALSE(ImportSoundFont(sf2, dir.file("out"), {}, settings, result, error));
    EXPECT_NE(error.find("003-P3.xi"), std::string::npos) << error;
    // As one program after the other: those before it written, none after it, nothing else left.
    EXPECT_EQ(filesIn(dir.file("out")), (std::vector<std::string>{"000-P0.xi", "001-P1.xi", "002-P2.xi", "003-P3.xi"}));
}

TEST_F(SoundFontImportTest, TheCacheImportsOnceAndAgainWhenTheFileChanges) {
    const std::string sf2 = writeFont(smallGmFont());
    const CacheHome home(dir.file("cache"));
    std::string error;
    bool imported = false;
    const auto first = cachedSoundFontPatchSet(sf2, error, &imported);
    ASSERT_TRUE(first) << error;
    EXPECT_TRUE(imported);
    // The entry's directory is named by the hash alone.
    const fs::path entry = fs::path(*first).parent_path();
    EXPECT_EQ(entry.parent_path(), fs::path(dir.file("cache/korven")));
    EXPECT_EQ(entry.filename().string().size(), 16u) << *first;
    // The flag is still true from the first call, so the check below also proves that a cache hit
    // sets it to false.
    const auto second = cachedSoundFontPatchSet(sf2, error, &imported);
    ASSERT_TRUE(second);
    EXPECT_FALSE(imported);
    EXPECT_EQ(*first, *second);
    // A changed file (other size) is imported again.
    Sf2Fixture changed = smallGmFont();
    changed.presets[0].name = "Changed Piano";
    // Renaming the preset leaves the file size alone, since preset names have a fixed width. The
    // extra frame is what changes the size, so the test doesn't rest on the clock having moved on
    // between two writes.
    changed.samples[0].frames.push_back(0);
    writeFile(sf2, changed.bytes());
    const auto third = cachedSoundFontPatchSet(sf2, error, &imported);
    ASSERT_TRUE(third);
    EXPECT_TRUE(imported);
    Settings loaded = defaultSettings();
    ReadPatchSet(loaded, *third);
    EXPECT_STREQ(loaded.ProgramName[0], "Changed Piano");
}

// A change of the same size with the modification time set back, and
// damaged entries: each is seen, and imported again as it was.
TEST_F(SoundFontImportTest, TheCacheImportsAgainWhenTheSoundFontOrAnEntryIsDamaged) {
    const std::string sf2 = writeFont(smallGmFont());
    const CacheHome home(dir.file("cache"));
    std::string error;
    bool imported = false;
    const auto patchSet = cachedSoundFontPatchSet(sf2, error, &imported);
    ASSERT_TRUE(patchSet) << error;
    const fs::path entry = fs::path(*patchSet).parent_path();
    Settings loaded = defaultSettings();
    ReadPatchSet(loaded, *patchSet);
    const std::string piano = loaded.ProgramInst[0];
    // The reference for the repairs below: a new import has to give the same bytes at the same
    // path.
    const std::vector<uint8_t> pianoBytes = fileBytes(piano);
    struct Damage {
        const char* what;
        std::function<void()> apply;
    };
    // The damages are applied one after another to the same entry. Each starts from a whole entry
    // because the cache call before it has repaired the last one. The lambdas refer to the paths
    // and bytes above, which must outlive this array.
    const Damage damages[] = {
        {"an XI cut short", [&] { fs::resize_file(piano, pianoBytes.size() / 2); }},
        {"an XI removed", [&] { fs::remove(piano); }},
        {"the patch set emptied", [&] { writeTextFile(*patchSet, ""); }},
        {"the manifest damaged",
         [&] { writeTextFile((entry / "manifest").string(), "korven-soundfont-cache 1\nx\n"); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        d.apply();
        const auto again = cachedSoundFontPatchSet(sf2, error, &imported);
        ASSERT_TRUE(again) << error;
        EXPECT_TRUE(imported);
        // The SoundFont itself is unchanged, so the repaired entry keeps its directory, and paths
        // already handed out stay good.
        EXPECT_EQ(*again, *patchSet);
        EXPECT_EQ(fileBytes(piano), pianoBytes);
    }
    // The SoundFont changed in place: same size, time set back.
    struct stat before {};
    // Taken before the write, which would otherwise replace the times to be put back.
    ASSERT_EQ(::stat(sf2.c_str(), &before), 0);
    std::vector<uint8_t> bytes = fileBytes(sf2);
    // The phdr chunk starts with the first preset's name, so changing its first byte turns "Piano"
    // into "Qiano" without moving anything else in the file.
    const size_t name = chunkData(bytes, "phdr");
    bytes[name] = 'Q';
    writeFile(sf2, bytes);
    // Access time first, then modification time, the order utimensat expects. With both restored
    // and the size equal, a cache that compared only size and modification time would miss the
    // change.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, sf2.c_str(), times, 0), 0);
    const auto changed = cachedSoundFontPatchSet(sf2, error, &imported);
    ASSERT_TRUE(changed) << error;
    EXPECT_TRUE(imported);
    ReadPatchSet(loaded, *changed);
    EXPECT_EQ(loaded.ProgramName[0][0], 'Q');
}

TEST_F(SoundFontImportTest, TheCacheRemovesEntriesOfSoundFontsThatAreGoneAndKeepsItsSizeBound) {
    const CacheHome home(dir.file("cache"));
    std::string error;
    std::vector<std::string> entries;
    // All three files have the same bytes under different names. The checks below need them to
    // have separate entries, so the file's path has to count and not just its content.
    for (const char* name : {"a.sf2", "b.sf2", "c.sf2"}) {
        writeFile(dir.file(name), smallGmFont().bytes());
        const auto set = cachedSoundFontPatchSet(dir.file(name), error);
        ASSERT_TRUE(set) << error;
        entries.push_back(fs::path(*set).parent_path().string());
    }
    // Checked before anything is removed: importing one font must not push out the entries of the
    // others while their files exist.
    for (const std::string& e : entries) EXPECT_TRUE(fs::exists(e)) << e;
    fs::remove(dir.file("a.sf2"));
    // The argument names the entry in use, which must survive. The entry of a.sf2 goes because its
    // font is gone, while that of b.sf2 stays under the default size bound.
    trimSoundFontCache(entries[2]);
    EXPECT_FALSE(fs::exists(entries[0]));
    EXPECT_TRUE(fs::exists(entries[1]));
    // A bound of one byte leaves only the entry in use.
    trimSoundFontCache(entries[2], 1);
    EXPECT_FALSE(fs::exists(entries[1]));
    EXPECT_TRUE(fs::exists(entries[2]));
}

// Only bank 128 preset 0 is the General MIDI kit; a SoundFont without
// bank 0 takes each program from the lowest bank that has it; a SoundFont
// that gives nothing is an error.
TEST_F(SoundFontImportTest, BanksAndKitsAreTakenAsGeneralMidiPlaysThem) {
    Sf2Fixture gs = smallGmFont();
    gs.presets[0].bank = 8;     // program 0 only in banks 8...
    gs.presets[1].bank = 16;    // program 5 in banks 16 and 1
    gs.presets[3].program = 56; // an effects kit
    ASSERT_TRUE(import(writeFont(gs)));
    EXPECT_EQ(result.programs, 2);
    // Program 0 comes from bank 8. Program 5 is in banks 16 and 1 and comes from bank 1, the lower
    // one, although bank 16 is listed first.
    EXPECT_EQ(result.fromOtherBanks, 2);
    EXPECT_EQ(result.drumKits, 0);
    // One warning for the missing bank 0 and one for the kit that was left out, named so that the
    // user can ask for it.
    ASSERT_EQ(result.warnings.size(), 2u);
    EXPECT_NE(result.warnings[0].find("no bank 0"), std::string::npos) << result.warnings[0];
    EXPECT_NE(result.warnings[1].find("56 \"Standard\""), std::string::npos) << result.warnings[1];
    Settings loaded = defaultSettings();
    ReadPatchSet(loaded, result.patchSetPath);
    EXPECT_STREQ(loaded.ProgramName[0], "Piano");
    EXPECT_STREQ(loaded.ProgramName[5], "Bank One Five");
    EXPECT_STREQ(loaded.DrumInst[0], "");
    // The kit the option names is taken.
    SoundFontImportOptions options;
    options.drumKit = 56;
    ASSERT_TRUE(import(writeFont(gs), options));
    EXPECT_EQ(result.drumKits, 1);

    Sf2Fixture nothing = smallGmFont();
    // Moves the kit out of bank 128 as well. Bank 200 isn't among the banks that programs are
    // taken from, so neither a program nor a kit is found.
    for (Sf2FixturePreset& p : nothing.presets) p.bank = 200;
    settings = defaultSettings();
    std::string error;
    // Writes to a directory of its own, because "out" already holds a small.kvp from the imports
    // above and the last check would find it.
    EXPECT_FALSE(ImportSoundFont(writeFont(nothing), dir.file("none"), {}, settings, result, error));
    EXPECT_NE(error.find("nothing to import"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir.file("none/small.kvp")));
}

TEST_F(SoundFontImportTest, FluidR3ImportsEveryProgramAndTheDrumNotes35To81AndEveryXiReadsBack) {
    struct stat st {};
    // Skipping also returns from the test, so nothing below runs without the font.
    if (::stat(kFluidR3, &st) != 0) GTEST_SKIP() << kFluidR3 << " is not installed (fluid-soundfont-gm)";
    ASSERT_TRUE(import(kFluidR3));
    EXPECT_EQ(result.programs, 128);
    EXPECT_EQ(result.drumNotesDropped, 0);
    Settings loaded = defaultSettings();
    ReadPatchSet(loaded, result.patchSetPath);
    for (int p = 0; p < 128; ++p) {
        SCOPED_TRACE(p);
        ASSERT_STRNE(loaded.ProgramInst[p], "");
        EXPECT_STRNE(loaded.ProgramName[p], "");
        const ReadBack xi = readBack(loaded.ProgramInst[p]);
        ASSERT_EQ(xi.format, kXiFormatNumber);
        ASSERT_GE(xi.samples.size(), 1u);
        ASSERT_LE(xi.samples.size(), size_t(kMaxXiSamples));
        // An XI maps 96 notes, each to a sample index counted from 0, so an index equal to the
        // sample count would already be past the end.
        for (int n = 0; n < 96; ++n) EXPECT_LT(xi.header.body.noteMap[n], xi.samples.size());
        for (size_t s = 0; s < xi.samples.size(); ++s)
            EXPECT_EQ(xi.values[s].size(), xi.samples[s].length.get() / 2) << "sample " << s;
    }
    // Counts, for each note, the kits that map it to something other than the silent sample 0.
    std::vector<int> kitsPlaying(96, 0);
    // Stops at the first empty slot, so it relies on kits being stored from slot 0 without gaps.
    for (int k = 0; k < kMaxDrumKits && loaded.DrumInst[k][0]; ++k) {
        const ReadBack kit = readBack(loaded.DrumInst[k]);
        ASSERT_EQ(kit.format, kXiFormatNumber);
        // The silent sample plus at most fifteen drums; further drums go to another kit.
        ASSERT_LE(kit.samples.size(), 16u);
        EXPECT_EQ(kit.samples[0].length.get(), 0u);
        for (int n = 0; n < 96; ++n) kitsPlaying[size_t(n)] += kit.header.body.noteMap[n] != 0;
    }
    // Exactly one kit per note: none would be a missing drum, and two would give one note two
    // sounds.
    for (int n = 35; n <= 81; ++n) EXPECT_EQ(kitsPlaying[size_t(n)], 1) << "drum note " << n;
}

} // namespace
} // namespace korven::test
