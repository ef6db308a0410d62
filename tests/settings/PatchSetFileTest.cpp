/*
 * Checks how the programs, drum kits, key tables and velocity depths of a Settings are written to
 * a patch set file and read back. Most tests write a file, through WritePatchSet or as literal
 * text, and read it into settings that already hold other values, so that a field left over from
 * before shows. ReadPatchSet fills the settings alone, while LoadPatchSetFile and StartupPatchLoad
 * also report failures and look after PatchConfigFile. Their messages go into one list shared by
 * the whole file, which collect() empties, so it has to be called anew for every load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "platform/IniFile.h"
#include "settings/PatchSetFile.h"

using namespace korven;
using korven::test::TempDir;

namespace {

std::vector<Message> collected;
// The list is emptied when this is called, not when a message arrives. Passing collect() straight
// into a load therefore leaves exactly that load's messages in the list.
MessageCallback collect() {
    collected.clear();
    return [](const Message& m) { collected.push_back(m); };
}

// Values chosen to differ from the defaults: ModSens runs through 0 to 4 where the default is 2,
// and the drum channel is 16 where it is 10. A key that was not written or not read then shows up
// in the comparison.
Settings samplePatchSet() {
    Settings s = defaultSettings();
    for (int p = 0; p < 128; ++p) {
        setText(s.ProgramName[p], "Program " + std::to_string(p));
        setText(s.ProgramInst[p], "/inst/p" + std::to_string(p) + ".xi");
        s.ModSens[p] = int16_t(p % 5);
    }
    s.DrumChan = 16;
    for (int d = 0; d < 6; ++d) setText(s.DrumInst[d], "/drums/kit" + std::to_string(d) + ".xi");
    return s;
}

// Section "Patches" key names in file order.
std::vector<std::string> patchKeys(const std::string& text) {
    std::vector<std::string> keys;
    bool inPatches = false;
    size_t pos = 0;
    while (pos < text.size()) {
        // The last line may lack its line break; then the rest of the text is taken and pos moves
        // to the end, which stops the loop.
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        // Without this the section line of a CR LF file would read "[Patches]\r", the comparison
        // below would fail and no key would be collected.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Every section line sets the flag anew, so keys of a section that follows [Patches] are
        // left out.
        if (!line.empty() && line[0] == '[') { inPatches = line == "[Patches]"; continue; }
        size_t eq = line.find('=');
        if (inPatches && eq != std::string::npos) keys.push_back(line.substr(0, eq));
    }
    return keys;
}

} // namespace

TEST(PatchSetFile, SavedFileHolds391KeysInOrderAndLoadsBack) {
    TempDir dir;
    Settings saved = samplePatchSet();
    setText(saved.ProgramName[3], ""); // empty texts are written too
    std::string path = dir.file("set.kvp");
    ASSERT_EQ(WritePatchSet(saved, path), ReplaceStatus::Ok);

    std::vector<std::string> keys = patchKeys(korven::test::readTextFile(path));
    // 128 programs with three keys each make 384, then come DrumChan and six DrumInst keys: 384 +
    // 1 + 6 = 391. Program p starts at key 3 * p, so ModSens127 is at 383.
    ASSERT_EQ(keys.size(), 391u);
    EXPECT_EQ(keys[0], "Name0");
    EXPECT_EQ(keys[1], "Inst0");
    EXPECT_EQ(keys[2], "ModSens0");
    EXPECT_EQ(keys[383], "ModSens127");
    EXPECT_EQ(keys[384], "DrumChan");
    // The file counts the drum kits from 1 and the array from 0: DrumInst1 is DrumInst[0].
    EXPECT_EQ(keys[385], "DrumInst1");
    EXPECT_EQ(keys[390], "DrumInst6");

    Settings loaded = defaultSettings();
    ReadPatchSet(loaded, path);
    for (int p = 0; p < 128; ++p) {
        EXPECT_STREQ(loaded.ProgramName[p], saved.ProgramName[p]);
        EXPECT_STREQ(loaded.ProgramInst[p], saved.ProgramInst[p]);
        EXPECT_EQ(loaded.ModSens[p], saved.ModSens[p]);
    }
    EXPECT_EQ(loaded.DrumChan, 16);
    for (int d = 0; d < 6; ++d) EXPECT_STREQ(loaded.DrumInst[d], saved.DrumInst[d]);
}

TEST(PatchSetFile, WritingKeepsOtherSectionsAndKeys) {
    TempDir dir;
    std::string path = dir.file("set.kvp");
    // Name0 is there already and must be updated, Comment is a key the writer does not know, and
    // [Mine] a section it does not own. The last two have to survive the write.
    korven::test::writeTextFile(path, "[Mine]\r\nKeep=1\r\n[Patches]\r\nComment=hello\r\nName0=old\r\n");
    ASSERT_EQ(WritePatchSet(samplePatchSet(), path), ReplaceStatus::Ok);
    IniFile ini;
    ini.load(path);
    EXPECT_EQ(ini.getString("Mine", "Keep", "", 79), "1");
    EXPECT_EQ(ini.getString("Patches", "Comment", "", 79), "hello");
    EXPECT_EQ(ini.getString("Patches", "Name0", "", 79), "Program 0");
}

TEST(PatchSetFile, ReadingAppliesDefaultsAndLengthLimits) {
    TempDir dir;
    struct Case { const char* text; int16_t drumChan; int16_t modSens0; const char* name0; size_t inst0Length; };
    // Ten characters over the limit, so the first case sees the path cut to kMaxPathChars.
    const std::string longPath(kMaxPathChars + 10, 'p');
    const std::string text1 = "[Patches]\nDrumChan=0\nName0=" + std::string(40, 'n') + "\nInst0=" + longPath + "\n";
    const std::string text2 = "[Patches]\nInst0=" + std::string(300, 'p') + "\n";
    // A key that is absent gets its default, 10 for DrumChan and 2 for ModSens. A key that is
    // present but holds no number reads as 0 instead, which is why the third row expects 0 and not
    // 2.
    const Case cases[] = {
        // DrumChan 0 means none; names are cut at 29, paths only at the platform's limit
        {text1.c_str(), 0, 2, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnn", kMaxPathChars},
        {text2.c_str(), 10, 2, "", 300},           // a long path is kept whole
        {"[Patches]\nModSens0=x\n", 10, 0, "", 0}, // no digit reads 0
        {"[Other]\nName0=x\n", 10, 2, "", 0},      // no section: an empty set
    };
    for (const Case& c : cases) {
        std::string path = dir.file("case.kvp");
        korven::test::writeTextFile(path, c.text);
        // The settings start out full, so whatever a file does not mention has to be reset and not
        // merely left alone.
        Settings s = samplePatchSet();
        s.Quantize = 2;
        setText(s.MidiFile, "/songs/a.mid");
        ReadPatchSet(s, path);
        EXPECT_EQ(s.DrumChan, c.drumChan) << c.text;
        EXPECT_EQ(s.ModSens[0], c.modSens0) << c.text;
        EXPECT_STREQ(s.ProgramName[0], c.name0) << c.text;
        EXPECT_EQ(std::string(s.ProgramInst[0]).size(), c.inst0Length) << c.text;
        // No case has a DrumInst1 key, so the kit path from samplePatchSet must be gone.
        EXPECT_STREQ(s.DrumInst[0], "") << c.text;
        // Loading a patch set leaves the options and the chosen MIDI file alone.
        EXPECT_EQ(s.Quantize, 2);
        EXPECT_STREQ(s.MidiFile, "/songs/a.mid");
    }
}

TEST(PatchSetFile, StartupLoadReportsAMissingFileAndEmptiesTheName) {
    TempDir dir;
    // ModSens is 0 here, not the 2 that reading a set applies to absent keys, so the check below
    // can tell whether the failed load began to reset anything.
    Settings s = zeroSettings();
    s.DrumChan = 10;
    std::string missing = dir.file("absent.kvp");
    setText(s.PatchConfigFile, missing);
    StartupPatchLoad(s, collect());
    ASSERT_EQ(collected.size(), 1u);
    EXPECT_EQ(collected[0].text, "Patch file - " + missing + " does not exist");
    EXPECT_EQ(collected[0].title, "Patch File Load Error");
    EXPECT_FALSE(collected[0].showHelp);
    // Emptying the name means that the next start does not report the same file again; the second
    // call below runs on that empty name.
    EXPECT_STREQ(s.PatchConfigFile, "");
    EXPECT_EQ(s.ModSens[0], 0);
    EXPECT_EQ(s.DrumChan, 10);

    // An empty name loads nothing and says nothing.
    StartupPatchLoad(s, collect());
    EXPECT_TRUE(collected.empty());
}

TEST(PatchSetFile, StartupLoadReadsTheNamedFile) {
    TempDir dir;
    std::string path = dir.file("gm.kvp");
    korven::test::writeTextFile(path, "[Patches]\r\nName0=Piano\r\nInst0=piano.xi\r\nDrumInst6=kit.xi\r\n");
    Settings s = zeroSettings();
    setText(s.PatchConfigFile, path);
    StartupPatchLoad(s, collect());
    EXPECT_TRUE(collected.empty());
    EXPECT_STREQ(s.ProgramName[0], "Piano");
    EXPECT_STREQ(s.DrumInst[5], "kit.xi");
    // The file has no ModSens keys, so the 0 from zeroSettings is replaced by the default of 2.
    EXPECT_EQ(s.ModSens[1], 2);
}

TEST(PatchSetFile, LoadOfAMissingFileChangesNothing) {
    TempDir dir;
    Settings s = samplePatchSet();
    setText(s.PatchConfigFile, "/keep/me.kvp");
    EXPECT_FALSE(LoadPatchSetFile(s, dir.file("nope.kvp"), collect()));
    ASSERT_EQ(collected.size(), 1u);
    // Unlike the load at startup, a failed load by path keeps the name of the set in use, and that
    // set stays loaded.
    EXPECT_STREQ(s.PatchConfigFile, "/keep/me.kvp");
    EXPECT_STREQ(s.ProgramName[5], "Program 5");
}

TEST(PatchSetFile, SavePathRules) {
    // On this case-sensitive filesystem the chosen case is kept.
    struct Case { const char* chosen; const char* stored; };
    // The extension is added when the path has no dot at all. In the second row ".KVP" counts as
    // an extension, so it is neither changed to small letters nor followed by a second one.
    const Case cases[] = {
        {"/tmp/mypatch", "/tmp/mypatch.kvp"},
        {"/tmp/MyPatch.KVP", "/tmp/MyPatch.KVP"},
        {"/tmp/a.b/set", "/tmp/a.b/set"}, // a dot in a directory name counts
    };
    for (const Case& c : cases) EXPECT_EQ(patchSavePath(c.chosen), c.stored) << c.chosen;
}

TEST(PatchSetFile, SaveStoresThePathAndWritesTheFile) {
    TempDir dir;
    Settings s = samplePatchSet();
    ASSERT_EQ(SavePatchSetFile(s, dir.file("mine")), ReplaceStatus::Ok);
    // The settings store the path with the extension added, the one the file really has, so a
    // later load finds it.
    EXPECT_EQ(std::string(s.PatchConfigFile), dir.file("mine.kvp"));
    Settings loaded = zeroSettings();
    ASSERT_TRUE(LoadPatchSetFile(loaded, dir.file("mine.kvp"), collect()));
    EXPECT_STREQ(loaded.ProgramInst[127], "/inst/p127.xi");
}

// A directory, a device or a file far beyond a patch set loads nothing: the
// message names the path and the reason on its second line.
TEST(PatchSetFile, WhatIsNoPatchSetFileIsRefused) {
    TempDir dir;
    const std::string big = dir.file("big.kvp");
    // A well-formed patch set padded with line breaks until it passes the limit. Had any of it
    // been read, the name of program 0 would be "Piano" in the checks below.
    korven::test::writeTextFile(big, "[Patches]\nName0=Piano\n" + std::string(size_t(kMaxIniFileBytes), '\n'));
    struct Case {
        std::string path;
        std::string reason;
    };
    // /dev/zero delivers bytes without end, so the kind of file has to be checked before its
    // content is read.
    const Case cases[] = {
        {dir.path().string(), "Is a directory"},
        {"/dev/zero", "not a regular file"},
        {big, "larger than 1 MB, not a patch set"},
    };
    for (const Case& c : cases) {
        Settings s = samplePatchSet();
        setText(s.PatchConfigFile, "/keep/me.kvp");
        EXPECT_FALSE(LoadPatchSetFile(s, c.path, collect())) << c.path;
        ASSERT_EQ(collected.size(), 1u) << c.path;
        EXPECT_EQ(collected[0].title, "Patch File Load Error");
        EXPECT_EQ(collected[0].text, "Patch file - " + c.path + " does not exist\n" + c.path + ": " + c.reason);
        EXPECT_STREQ(s.PatchConfigFile, "/keep/me.kvp");
        EXPECT_STREQ(s.ProgramName[0], "Program 0");

        // The same path through the startup load: it is refused as well, but here the stored name
        // is emptied. The programs remain untouched in both.
        setText(s.PatchConfigFile, c.path);
        EXPECT_FALSE(StartupPatchLoad(s, collect())) << c.path;
        // Still one message and not two, because collect() emptied the list before this load.
        EXPECT_EQ(collected.size(), 1u);
        EXPECT_STREQ(s.PatchConfigFile, "");
        EXPECT_STREQ(s.ProgramName[0], "Program 0");
        EXPECT_FALSE(ReadPatchSet(s, c.path));
    }
}

// Values in quotes, as a hand-edited file may have them, read without them.
TEST(PatchSetFile, QuotedValuesReadWithoutTheirQuotes) {
    TempDir dir;
    const std::string path = dir.file("q.kvp");
    // Both kinds of quotes are used, double ones for the program and single ones for the drum kit.
    korven::test::writeTextFile(path, "[Patches]\nName0=\"Grand Piano\"\nInst0=\"/x/a.xi\"\nDrumInst1='/x/kit.xi'\n");
    Settings s = zeroSettings();
    ASSERT_TRUE(ReadPatchSet(s, path));
    EXPECT_STREQ(s.ProgramName[0], "Grand Piano");
    EXPECT_STREQ(s.ProgramInst[0], "/x/a.xi");
    EXPECT_STREQ(s.DrumInst[0], "/x/kit.xi");
}

namespace {

// A key table: key k written as note (k * step) % 96, the top key as itself.
void setKeyTable(Settings& s, int program, int step) {
    // The remainder keeps the notes within 0 to 95, the range a table may hold. With step 3, key
    // 40 gives 120 % 96 = 24.
    for (int k = 0; k < 128; ++k) s.ProgramKeyNotes[program][k] = int8_t((k * step) % 96);
    // -1 stands for a key that is written as itself.
    s.ProgramKeyNotes[program][127] = -1;
    s.ProgramHasKeyNotes[program] = 1;
}

// Gives count copies of value with commas between them and none at the end: three times "5" is
// "5,5,5".
std::string keyTableText(int count, const std::string& value) {
    std::string text;
    for (int k = 0; k < count; ++k) text += (k ? "," : "") + value;
    return text;
}

} // namespace

TEST(PatchSetFile, KeyTablesFollowTheOtherKeysLoadBackAndAreEmptiedWhenCleared) {
    TempDir dir;
    Settings saved = samplePatchSet();
    // Program 122 is set before program 5, but the file has to list the tables by program number.
    setKeyTable(saved, 122, 3);
    setKeyTable(saved, 5, 7);
    const std::string path = dir.file("set.kvp");
    ASSERT_EQ(WritePatchSet(saved, path), ReplaceStatus::Ok);
    std::vector<std::string> keys = patchKeys(korven::test::readTextFile(path));
    ASSERT_EQ(keys.size(), 393u);
    EXPECT_EQ(keys[383], "ModSens127");
    EXPECT_EQ(keys[390], "DrumInst6");
    EXPECT_EQ(keys[391], "KeyNotes5");
    EXPECT_EQ(keys[392], "KeyNotes122");
    IniFile ini;
    ini.load(path);
    // With step 7 the keys 0 to 4 give 0, 7, 14, 21 and 28, which as text are exactly the 12
    // characters compared.
    EXPECT_EQ(ini.getString("Patches", "KeyNotes5", "", 600).substr(0, 12), "0,7,14,21,28");

    Settings loaded = samplePatchSet();
    ASSERT_TRUE(ReadPatchSet(loaded, path));
    EXPECT_TRUE(samePatchSet(loaded, saved));
    for (int p = 0; p < 128; ++p) EXPECT_EQ(bool(loaded.ProgramHasKeyNotes[p]), p == 5 || p == 122) << p;
    for (int k = 0; k < 128; ++k) EXPECT_EQ(loaded.ProgramKeyNotes[122][k], saved.ProgramKeyNotes[122][k]) << k;
    // The -1 of the top key resolves to the key itself. Key 40 gives 40 * 3 % 96 = 24, and program
    // 0 has no table, so its keys pass unchanged.
    EXPECT_EQ(writtenKeyNote(loaded, 122, 127), 127);
    EXPECT_EQ(writtenKeyNote(loaded, 122, 40), 24);
    EXPECT_EQ(writtenKeyNote(loaded, 0, 40), 40);

    // A table cleared: the file's key for it is emptied in place and reads as none.
    clearInstrumentTables(loaded, 5);
    EXPECT_FALSE(samePatchSet(loaded, saved));
    ASSERT_EQ(WritePatchSet(loaded, path), ReplaceStatus::Ok);
    keys = patchKeys(korven::test::readTextFile(path));
    // Still 391 + 2 keys: the writer keeps keys it finds in the file, so the cleared table needs
    // an empty value to overwrite the old one, or it would come back with the next load.
    ASSERT_EQ(keys.size(), 393u);
    ini.load(path);
    // The fallback "x" tells an empty key from an absent one, for which the call would return "x".
    EXPECT_EQ(ini.getString("Patches", "KeyNotes5", "x", 600), "");
    Settings again = samplePatchSet();
    ASSERT_TRUE(ReadPatchSet(again, path));
    EXPECT_FALSE(again.ProgramHasKeyNotes[5]);
    EXPECT_TRUE(again.ProgramHasKeyNotes[122]);
}

TEST(PatchSetFile, AFileLoadedAndSavedAgainKeepsItsBytesWithAndWithoutKeyTables) {
    TempDir dir;
    for (bool tables : {false, true}) {
        SCOPED_TRACE(tables ? "with key tables" : "without");
        Settings first = samplePatchSet();
        if (tables) setKeyTable(first, 9, 5);
        const std::string a = dir.file("a.kvp"), b = dir.file("b.kvp");
        // Writing merges into a file that exists, so files left by the first round would take part
        // in the second.
        std::filesystem::remove(a);
        std::filesystem::remove(b);
        ASSERT_EQ(WritePatchSet(first, a), ReplaceStatus::Ok);
        const std::string text = korven::test::readTextFile(a);
        EXPECT_EQ(text.find("KeyNotes") != std::string::npos, tables);
        Settings loaded = defaultSettings();
        ASSERT_TRUE(ReadPatchSet(loaded, a));
        ASSERT_EQ(WritePatchSet(loaded, b), ReplaceStatus::Ok);
        EXPECT_EQ(korven::test::readTextFile(b), text);
        // Updating a file that already has every key must neither reorder nor repeat any of them.
        ASSERT_EQ(WritePatchSet(loaded, a), ReplaceStatus::Ok); // over itself
        EXPECT_EQ(korven::test::readTextFile(a), text);
    }
}

TEST(PatchSetFile, AKeyTableThatIsNot128NotesOfTheXmRangeIsIgnored) {
    TempDir dir;
    struct Case {
        std::string value;
        bool table;
    };
    // A table counts only with exactly 128 numbers from -1 to 95. One too few or too many, a value
    // just outside at either end, a word, an empty last entry or a plus sign makes the reader drop
    // the whole table, not the single entry.
    const Case cases[] = {
        {keyTableText(128, "95"), true},
        {keyTableText(127, "-1") + ", 4", true}, // blanks around a number
        {"", false},
        {keyTableText(127, "5"), false},
        {keyTableText(129, "5"), false},
        {keyTableText(127, "5") + ",96", false},
        {keyTableText(127, "5") + ",-2", false},
        {keyTableText(127, "5") + ",x", false},
        {keyTableText(127, "5") + ",", false},
        {keyTableText(127, "5") + ",+5", false},
    };
    for (const Case& c : cases) {
        // Names the case by its last 12 characters, since most of the values differ only at their
        // end; shorter values are shown whole.
        SCOPED_TRACE(c.value.substr(c.value.size() > 12 ? c.value.size() - 12 : 0));
        const std::string path = dir.file("case.kvp");
        korven::test::writeTextFile(path, "[Patches]\nInst3=/x/a.xi\nKeyNotes3=" + c.value + "\n");
        Settings s = zeroSettings();
        // The program has a table beforehand, so a bad value must remove it and not leave the old
        // one in force.
        setKeyTable(s, 3, 1);
        ASSERT_TRUE(ReadPatchSet(s, path));
        EXPECT_EQ(bool(s.ProgramHasKeyNotes[3]), c.table);
        // The last entry tells the two accepted rows apart: the one with blanks ends in 4, the
        // other is 95 throughout.
        if (c.table) { EXPECT_EQ(s.ProgramKeyNotes[3][127], c.value.back() == '4' ? 4 : 95); }
    }
}

// A program's velocity depth has a key only where one is given, so that
// patch sets without depths keep their 391 keys; a key the file already has
// is updated, also back to none.
TEST(PatchSetFile, VelocityDepthsAreWrittenWhereTheyDifferAndLoadBack) {
    TempDir dir;
    const std::string path = dir.file("set.kvp");
    Settings saved = samplePatchSet();
    saved.VelocityDepth[0] = 83;
    saved.VelocityDepth[127] = 150;
    ASSERT_EQ(WritePatchSet(saved, path), ReplaceStatus::Ok);
    const std::vector<std::string> keys = patchKeys(korven::test::readTextFile(path));
    // The 391 usual keys plus one for each of the two programs with a depth; the other 126 stay at
    // 0, which means none, and get no key.
    ASSERT_EQ(keys.size(), 393u);
    EXPECT_EQ(keys[391], "VelocityDepth0");
    EXPECT_EQ(keys[392], "VelocityDepth127");

    Settings loaded = defaultSettings();
    ReadPatchSet(loaded, path);
    EXPECT_EQ(loaded.VelocityDepth[0], 83);
    EXPECT_EQ(loaded.VelocityDepth[1], 0);
    EXPECT_EQ(loaded.VelocityDepth[127], 150);
    EXPECT_TRUE(samePatchSet(loaded, saved));
    loaded.VelocityDepth[1] = 90;
    EXPECT_FALSE(samePatchSet(loaded, saved));

    // Back to none: the key is already in the file, so it has to be rewritten. If it were skipped
    // like an unset depth, the old 83 would be read again.
    saved.VelocityDepth[0] = 0;
    ASSERT_EQ(WritePatchSet(saved, path), ReplaceStatus::Ok);
    ReadPatchSet(loaded, path);
    EXPECT_EQ(loaded.VelocityDepth[0], 0);
    // The key of program 0 stays in the file with its new value, so the count does not fall.
    EXPECT_EQ(patchKeys(korven::test::readTextFile(path)).size(), 393u);

    Settings plain = samplePatchSet();
    const std::string plainPath = dir.file("plain.kvp");
    ASSERT_EQ(WritePatchSet(plain, plainPath), ReplaceStatus::Ok);
    EXPECT_EQ(patchKeys(korven::test::readTextFile(plainPath)).size(), 391u);
}
