/*
 * Runs ImportUltraSound on small ini files and checks the program entries it fills in and the
 * messages it reports. The file's name picks the format: ULTRAMID.INI takes its patches from the
 * directory it lies in, ULTRASND.INI from its PatchDir entry. The tests write the ini and stub
 * patches into a temporary directory and start from settings full of old values, so that both a
 * missed reset and an unwanted change show. Messages go through a callback into a list, and a
 * refused file has to leave the old values in place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "platform/IniFile.h"
#include "sets/UltraSoundImport.h"

using namespace korven;
using korven::test::TempDir;
using korven::test::writeTextFile;

namespace {

struct Collector {
    std::vector<Message> messages;
    // The returned function holds a pointer to this object, so the Collector has to outlive the
    // import and stay where it is.
    MessageCallback callback() {
        return [this](const Message& m) { messages.push_back(m); };
    }
};

// Settings as a set loaded earlier would leave them. The 4 in ModSens differs from the 2 that an
// import gives to programs without a line, so a reset can be told from a value left alone.
Settings withDrums() {
    Settings s = defaultSettings();
    s.DrumChan = 9;
    setText(s.DrumInst[0], "/drums/kit.xi");
    for (int p = 0; p < 128; ++p) {
        setText(s.ProgramName[p], "old");
        setText(s.ProgramInst[p], "/old.xi");
        s.ModSens[p] = 4;
    }
    return s;
}

// A stub of a few bytes is enough here, since these tests check how the import finds patch files
// and not what it could read from them.
void touch(const std::string& path) { writeTextFile(path, "GF1PATCH110"); }

} // namespace

TEST(UltraMidImport, MapsLinesToPatchesBesideTheFile) {
    TempDir dir;
    touch(dir.file("acpiano.pat"));
    touch(dir.file("BRIGHT.PAT"));
    std::string ini = dir.file("UltraMid.Ini"); // recognised in any case
    writeTextFile(ini,
                  "# comment line\n"
                  "0, 0, 0, 0, 0, acpiano\n"
                  "1, 0, 0, 0, 0, BRIGHT.PAT\n"
                  "128, 0, 0, 0, 0, toohigh\n"
                  "2, 0, 0, 0, lacking\n"
                  "#3, 0, 0, 0, 0, commented\n"
                  "4,0,0,0,0,   missing\n");
    Settings s = withDrums();
    Collector c;
    ASSERT_EQ(ImportUltraSound(s, ini, c.callback()), ImportResult::Imported);

    EXPECT_STREQ(s.ProgramName[0], "acpiano");
    EXPECT_EQ(std::string(s.ProgramInst[0]), dir.file("acpiano.pat"));
    EXPECT_STREQ(s.ProgramName[1], "BRIGHT.PAT");          // no second extension
    EXPECT_EQ(std::string(s.ProgramInst[1]), dir.file("BRIGHT.PAT")); // found ignoring case
    // Program 2 has the short line, 3 the commented one, 5 and 127 have none. All four lose their
    // old name and path and get the default ModSens.
    for (int p : {2, 3, 5, 127}) {
        EXPECT_STREQ(s.ProgramName[p], "") << p;
        EXPECT_STREQ(s.ProgramInst[p], "") << p;
        EXPECT_EQ(s.ModSens[p], 2) << p;
    }
    // A missing patch keeps its name, loses its path and is reported.
    EXPECT_STREQ(s.ProgramName[4], "missing");
    EXPECT_STREQ(s.ProgramInst[4], "");
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_EQ(c.messages[0].title, "Missing Patch");
    // The name stands without an extension in the ini, and the message shows the full path that
    // was looked for, ".pat" included.
    EXPECT_EQ(c.messages[0].text, dir.file("missing.pat"));
    // Drums are not touched.
    EXPECT_EQ(s.DrumChan, 9);
    EXPECT_STREQ(s.DrumInst[0], "/drums/kit.xi");
}

TEST(UltraSndImport, ReadsPatchDirAndMelodicPatches) {
    TempDir dir;
    std::string patches = dir.file("Midi");
    std::filesystem::create_directory(patches);
    touch(patches + "/acpiano.pat");
    std::string ini = dir.file("ULTRASND.INI");
    // The lines end in CR LF, as DOS wrote them, so a reader that kept the CR would look for a
    // directory and patches whose names end in it.
    writeTextFile(ini, "[Ultrasound]\r\nPatchDir=" + patches + "\r\n[Melodic Patches]\r\n0=acpiano\r\n1=gone.pat\r\n");
    Settings s = withDrums();
    for (int p : {0, 2}) s.ProgramHasKeyNotes[p] = 1; // key tables of the instruments replaced
    Collector c;
    ASSERT_EQ(ImportUltraSound(s, ini, c.callback()), ImportResult::Imported);
    // Program 0 gets a new instrument and program 2 loses its old one. The key table belongs to
    // the instrument replaced, so it has to go in both cases.
    EXPECT_FALSE(s.ProgramHasKeyNotes[0]);
    EXPECT_FALSE(s.ProgramHasKeyNotes[2]);
    EXPECT_EQ(std::string(s.ProgramInst[0]), patches + "/acpiano.pat");
    EXPECT_STREQ(s.ProgramName[0], "acpiano");
    EXPECT_STREQ(s.ProgramName[1], "gone.pat");
    EXPECT_STREQ(s.ProgramInst[1], "");
    EXPECT_STREQ(s.ProgramName[2], "");
    EXPECT_EQ(s.ModSens[2], 2);
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_EQ(c.messages[0].text, patches + "/gone.pat");
    EXPECT_EQ(s.DrumChan, 9);
}

TEST(UltraSndImport, DrivePathIsTakenFromTheRoot) {
    TempDir dir;
    std::string ini = dir.file("ultrasnd.ini");
    writeTextFile(ini, "[Ultrasound]\nPatchDir=C:\\ULTRASND\\MIDI\n[Melodic Patches]\n0=acpiano\n");
    Settings s = withDrums();
    Collector c;
    ASSERT_EQ(ImportUltraSound(s, ini, c.callback()), ImportResult::Imported);
    ASSERT_EQ(c.messages.size(), 1u);
    // The drive is dropped, backslashes become slashes and the letters become lower case:
    // C:\ULTRASND\MIDI turns into /ultrasnd/midi. The directory is not expected to exist, so the
    // path is seen through the report of the missing patch.
    EXPECT_EQ(c.messages[0].text, "/ultrasnd/midi/acpiano.pat");
}

TEST(UltraSoundImport, RefusalsChangeNothing) {
    TempDir dir;
    struct Case { const char* file; const char* text; const char* title; const char* message; };
    // An empty PatchDir and a missing section give the same message. A path that starts at a
    // backslash lacks its drive and counts as incomplete. The last row has a name that is neither
    // of the two known ones, which is refused whatever the file holds.
    const Case cases[] = {
        {"ultrasnd.ini", "[Ultrasound]\nPatchDir=\n", "ULTRASND.INI Load Error", "No PatchDir entry found"},
        {"ultrasnd.ini", "[Other]\n", "ULTRASND.INI Load Error", "No PatchDir entry found"},
        {"ultrasnd.ini", "[Ultrasound]\nPatchDir=\\ULTRASND\\MIDI\n", "ULTRASND.INI Load Error",
         "Incomplete PatchDir entry - change it to the FULL pathname"},
        {"other.ini", "", "Patch File Load Error", "You must select either an ULTRAMID.INI or ULTRASND.INI file."},
    };
    for (const Case& k : cases) {
        std::string path = dir.file(k.file);
        writeTextFile(path, k.text);
        // Fresh settings for each case, so a change made by one refusal cannot hide in the next.
        Settings s = withDrums();
        Collector c;
        EXPECT_EQ(ImportUltraSound(s, path, c.callback()), ImportResult::Stopped) << k.text;
        ASSERT_EQ(c.messages.size(), 1u);
        EXPECT_EQ(c.messages[0].title, k.title);
        EXPECT_EQ(c.messages[0].text, k.message);
        EXPECT_STREQ(s.ProgramName[0], "old");
        EXPECT_EQ(s.ModSens[0], 4);
    }
    Settings s = withDrums();
    Collector c;
    // This name is neither of the two accepted ones either, yet the message is that the file does
    // not exist: existence is checked before the name.
    std::string missing = dir.file("ultramid.ini.none");
    EXPECT_EQ(ImportUltraSound(s, missing, c.callback()), ImportResult::Stopped);
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_EQ(c.messages[0].text, "Patch file - " + missing + " does not exist");
}

// A relative ULTRAMID.INI path gives absolute instrument paths, and paths of
// any length are kept whole.
TEST(UltraMidImport, InstrumentPathsAreAbsoluteAndWhole) {
    TempDir dir;
    const std::string deep = dir.file(std::string(150, 'd'));
    std::filesystem::create_directory(deep);
    // The fields before the name take 15 characters, so the line has 15 + 70 = 85 and still fits
    // into one piece.
    const std::string name(70, 'p'); // lines are read in pieces of 99 characters
    touch(deep + "/" + name + ".pat");
    writeTextFile(deep + "/ULTRAMID.INI", "0, 0, 0, 0, 0, " + name + "\n");
    const std::string relative = std::filesystem::relative(deep + "/ULTRAMID.INI").string();
    // Guards the test itself: with an absolute path here the check of the result would prove
    // nothing.
    ASSERT_NE(relative.front(), '/');
    Settings s = withDrums();
    Collector c;
    ASSERT_EQ(ImportUltraSound(s, relative, c.callback()), ImportResult::Imported);
    EXPECT_TRUE(c.messages.empty());
    EXPECT_EQ(std::string(s.ProgramInst[0]), deep + "/" + name + ".pat");
    // The parts made here come to 1 + 150 + 1 + 70 + 4 = 226 characters, and the path of the
    // temporary directory comes on top.
    EXPECT_GT(std::string(s.ProgramInst[0]).size(), 230u);
}

// A long ULTRAMID.INI beside many files: every line is looked up in one
// listing of the directory; the last line of a program wins and names are
// found ignoring case.
TEST(UltraMidImport, ManyLinesBesideManyFiles) {
    TempDir dir;
    for (int i = 0; i < 400; ++i) touch(dir.file("p" + std::to_string(i) + ".pat"));
    std::string text;
    // Programs repeat every 128 lines and patch names every 400, so one program is given many
    // different patches and only its last line yields the expected one. The capital P differs from
    // the files' small p.
    for (int i = 0; i < 30000; ++i)
        text += std::to_string(i % 128) + ", 0, 0, 0, 0, P" + std::to_string(i % 400) + "\n";
    writeTextFile(dir.file("ULTRAMID.INI"), text);
    Settings s = withDrums();
    Collector c;
    ASSERT_EQ(ImportUltraSound(s, dir.file("ULTRAMID.INI"), c.callback()), ImportResult::Imported);
    EXPECT_TRUE(c.messages.empty());
    for (int p = 0; p < 128; ++p) {
        const int last = p < 30000 % 128 ? 29952 + p : 29824 + p; // the last line i with i % 128 == p
        // The name keeps the spelling of the ini, while the path takes that of the file on disk.
        EXPECT_STREQ(s.ProgramName[p], ("P" + std::to_string(last % 400)).c_str()) << p;
        EXPECT_EQ(std::string(s.ProgramInst[p]), dir.file("p" + std::to_string(last % 400) + ".pat")) << p;
    }
}

TEST(UltraSndImport, AFileOverOneMegabyteIsRefused) {
    TempDir dir;
    const std::string ini = dir.file("ULTRASND.INI");
    // The line breaks alone reach the limit and the entries before them take the file over it. The
    // content is otherwise well formed, so the size is the reason for the refusal.
    writeTextFile(ini, "[Ultrasound]\nPatchDir=/x\n" + std::string(size_t(kMaxIniFileBytes), '\n'));
    Settings s = withDrums();
    Collector c;
    EXPECT_EQ(ImportUltraSound(s, ini, c.callback()), ImportResult::Stopped);
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_EQ(c.messages[0].title, "Patch File Load Error");
    EXPECT_NE(c.messages[0].text.find("larger than 1 MB"), std::string::npos);
    EXPECT_STREQ(s.ProgramName[0], "old");
}
