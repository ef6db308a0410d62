// LOAD, SAVE and Import on the Patches page: the file dialogs they open
// (filter, directory, file name, title, options), what they change in
// Settings and on the page, and their messages. The platform's dialogs are
// replaced by scripted ones.
#include "AppFixture.h"
#include "PatchesTestSupport.h"

#include <QTest>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "ui/main/MainDialogIds.h"
#include "ui/main/PatchesDialog.h"

#include "sets/UltraSoundImport.h"
#include "settings/PatchSetFile.h"

using namespace korven;
using namespace korven::ui;
using namespace korven::ui::main_dialog;
using Ids = PatchesDialog;
namespace fs = std::filesystem;

namespace {

// Presses the buttons of the Patches page and checks the outcome in three places: the settings
// record, the page's boxes and the messages shown. A test queues an answer for the file dialog
// before it presses a button; a press with nothing queued counts as cancelled. SetUp() fills the
// record with programs, drums and a patch file name before it opens the page, so that a load or an
// import has something to replace. Tests of a refused file copy the record first and compare all
// of it afterwards.
class PatchFiles : public test::AppTest {
protected:
    void SetUp() override {
        start();
        setText(settings().ProgramName[5], "before");
        settings().DrumChan = 10;
        setText(settings().DrumInst[0], "/kits/old1.xi");
        setText(settings().DrumInst[1], "/kits/old2.xi");
        // Just a name: no such file is created here, which lets the cancelled SAVE test take its
        // existence as proof of a write.
        setText(settings().PatchConfigFile, dir_.file("current.kvp"));
        // Opened after the record is filled, so that the page's first display is made from these
        // values.
        click(kPages[Patches - 1].button);
        page_ = pageWindow<PatchesDialog>();
        // A fatal failure in SetUp() keeps the test body from running, so the tests can use page_
        // without checking it.
        ASSERT_NE(page_, nullptr);
    }

    // The click is handled before this returns, dialog and messages included, so the dialog's
    // answer has to be queued beforehand.
    void press(int id) { QTest::mouseClick(page_->button(id), Qt::LeftButton); }
    QString text(int id) const { return page_->box(id)->text(); }
    // Compares the raw bytes, including what lies behind the end of each text, so this fits
    // operations that must not touch the record at all.
    void expectRecord(const Settings& expected) {
        EXPECT_EQ(std::memcmp(&settings(), &expected, sizeof(Settings)), 0) << "the record changed";
    }
    // The count comes first because the lines after it index entry 0. A fatal failure leaves this
    // helper only; the calling test goes on.
    void expectOneMessage(const std::string& title, const std::string& text) {
        ASSERT_EQ(messages_.seen().size(), 1u);
        EXPECT_EQ(messages_.seen()[0].title, title);
        EXPECT_EQ(messages_.seen()[0].text, text);
        EXPECT_FALSE(messages_.seen()[0].showsHelp);
    }

    // Puts the section header in front, without which LOAD would refuse the file, and returns the
    // full path for the dialog to answer with.
    std::string writeKvp(const std::string& name, const std::string& patchLines) {
        const std::string path = dir_.file(name);
        test::writeTextFile(path, "[Patches]\r\n" + patchLines);
        return path;
    }

    // The fixture is built anew for each test, so calls() counts from zero.
    test::ScriptedFileDialogs fileDialogs_;
    PatchesDialog* page_ = nullptr;
};

// Keys of section "Patches", in file order.
std::vector<std::string> patchKeys(const std::string& path) {
    std::vector<std::string> keys;
    bool inPatches = false;
    std::istringstream lines(test::readTextFile(path));
    for (std::string line; std::getline(lines, line);) {
        // getline() leaves the carriage return of a CRLF line in place; the header would then
        // never equal "[Patches]".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') inPatches = line == "[Patches]";
        else if (inPatches && line.find('=') != std::string::npos) keys.push_back(line.substr(0, line.find('=')));
    }
    return keys;
}

// ---- the dialogs asked for --------------------------------------------------

struct DialogCase {
    int button;
    const char* kind;
    const char* filter;
    bool inPatchDirectory; // else the current directory and "ultramid.ini"
    const char* title;
    // False for SAVE, where the user may type the name of a new file.
    bool fileMustExist;
};

// Test names may not contain spaces, so the title is cut to its first four letters, giving Load
// and Save; "Impo" is spelled out as Import. The titles must differ within those letters, or the
// names would clash.
std::string buttonName(const ::testing::TestParamInfo<DialogCase>& param) {
    return std::string(param.param.title).substr(0, 4) == "Impo" ? "Import" : std::string(param.param.title, 4);
}

class PatchFileDialogs : public PatchFiles, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(PatchFileDialogs, OpenWithTheirFilterDirectoryNameAndTitle) {
    const DialogCase& c = GetParam();
    const Settings before = settings();
    press(c.button); // cancelled: nothing left to answer
    ASSERT_EQ(fileDialogs_.calls().size(), 1u);
    const test::ScriptedFileDialogs::Call& call = fileDialogs_.calls()[0];
    EXPECT_EQ(call.kind, c.kind);
    EXPECT_EQ(call.request.owner, page_);
    EXPECT_EQ(call.request.filter, c.filter);
    // For LOAD and SAVE the path of the current patch file is split, its folder going to the
    // directory and current.kvp to the file name.
    EXPECT_EQ(call.request.initialDirectory, c.inPatchDirectory ? dir_.path().string() : "");
    EXPECT_EQ(call.request.fileName, c.inPatchDirectory ? "current.kvp" : "");
    EXPECT_EQ(call.request.title, c.title);
    EXPECT_TRUE(call.request.options.hideReadOnly);
    EXPECT_EQ(call.request.options.fileMustExist, c.fileMustExist);
    expectRecord(before);
    EXPECT_TRUE(messages_.seen().empty());
}

// A filter is a list of label and pattern pairs, with a bar after each part. LOAD and SAVE offer
// one pair, Import four.
INSTANTIATE_TEST_SUITE_P(
    Buttons, PatchFileDialogs,
    ::testing::Values(
        DialogCase{Ids::kLoadButton, "open", "KORVEN patches (*.kvp)|*.kvp|", true, "Load KORVEN patch file", true},
        DialogCase{Ids::kSaveButton, "save", "KORVEN patches (*.kvp)|*.kvp|", true, "Save KORVEN patch file", false},
        DialogCase{Ids::kImportButton, "open",
                   "SoundFont (*.sf2)|*.sf2|TiMidity++ configuration (*.cfg)|*.cfg|ULTRAMID.INI|ultramid.ini|"
                   "ULTRASND.INI|ultrasnd.ini|",
                   false, "Import Patch Set", true}),
    buttonName);

TEST_F(PatchFiles, WithoutAPatchFileTheDialogsStartInTheCurrentDirectoryWithNoName) {
    // Cleared after the page has been opened: the dialog's request is made from the record at the
    // time of the click.
    settings().PatchConfigFile[0] = '\0';
    press(Ids::kLoadButton);
    ASSERT_EQ(fileDialogs_.calls().size(), 1u);
    EXPECT_EQ(fileDialogs_.calls()[0].request.initialDirectory, "");
    EXPECT_EQ(fileDialogs_.calls()[0].request.fileName, "");
}

// ---- LOAD -----------------------------------------------------------------------

TEST_F(PatchFiles, LoadReadsThePatchSetAndShowsItWithDrumXiOneSelected) {
    // Program keys count from 0 and drum keys from 1: Inst5 fills ProgramInst[5], while DrumInst1
    // fills DrumInst[0]. DrumInst2 is left out on purpose, so the old2.xi set up in DrumInst[1]
    // has to disappear.
    const std::string path = writeKvp("rock.kvp", "Name5=Overdrive\r\nInst5=/gus/odrive.pat\r\nModSens5=4\r\n"
                                                  "DrumChan=0\r\nDrumInst1=/kits/rock.xi\r\n"
                                                  "DrumInst3=/kits/tom.xi\r\n");
    // Neither this nor the MIDI file is in the patch set; both are given values here so that a
    // load resetting them would be noticed.
    settings().Channels = 12;
    setText(settings().MidiFile, "/songs/a.mid");
    // Both boxes are moved off their first entry, because LOAD treats them differently: the
    // program selection stays at 5, the drum selection goes back to the first.
    page_->comboBox(Ids::kProgramBox)->setCurrentIndex(5);
    page_->comboBox(Ids::kDrumNumberBox)->setCurrentIndex(2);
    fileDialogs_.answer(path);
    press(Ids::kLoadButton);

    EXPECT_TRUE(messages_.seen().empty());
    EXPECT_EQ(std::string(settings().PatchConfigFile), path);
    EXPECT_EQ(std::string(settings().ProgramName[5]), "Overdrive");
    EXPECT_EQ(settings().ModSens[0], 2); // absent: the default
    EXPECT_EQ(settings().DrumChan, 0);
    EXPECT_EQ(std::string(settings().DrumInst[1]), ""); // absent: empty
    // Options and the MIDI file belong to the settings, not to the patch set.
    EXPECT_EQ(settings().Channels, 12);
    EXPECT_EQ(std::string(settings().MidiFile), "/songs/a.mid");

    EXPECT_EQ(text(Ids::kPatchFileBox).toStdString(), path);
    EXPECT_EQ(page_->comboBox(Ids::kProgramBox)->currentIndex(), 5);
    EXPECT_EQ(text(Ids::kProgramNameBox), "Overdrive");
    EXPECT_EQ(text(Ids::kInstrumentBox), "/gus/odrive.pat");
    EXPECT_EQ(page_->comboBox(Ids::kModSensBox)->currentText(), "4");
    EXPECT_EQ(page_->comboBox(Ids::kDrumChannelBox)->currentText(), "--");
    EXPECT_EQ(page_->comboBox(Ids::kDrumNumberBox)->currentText(), "1");
    EXPECT_EQ(text(Ids::kDrumXiBox), "/kits/rock.xi");
}

TEST_F(PatchFiles, LoadOfAFileThatCannotBeOpenedShowsTheMessageAndChangesNothing) {
    const Settings before = settings();
    const std::string missing = dir_.file("gone.kvp");
    fileDialogs_.answer(missing);
    press(Ids::kLoadButton);
    expectOneMessage("Patch File Load Error", "Patch file - " + missing + " does not exist");
    expectRecord(before);
    EXPECT_EQ(text(Ids::kProgramNameBox), "");
}

// The patch set dialogs open in the folder a set was last saved to or
// loaded from (Import too), rather than in the current set's folder.
TEST_F(PatchFiles, ThePatchSetDialogsOpenWhereASetWasLastSavedOrLoaded) {
    // SAVE does not create folders, so this one has to exist before the dialog answers with a file
    // in it.
    fs::create_directories(dir_.path() / "sets");
    fileDialogs_.answer(dir_.file("sets/mine.kvp"));
    press(Ids::kSaveButton);
    EXPECT_EQ(std::string(settings().PatchFolder), dir_.file("sets"));
    // Points the current set at another folder, so the two dialogs below can tell PatchFolder from
    // the folder of PatchConfigFile.
    setText(settings().PatchConfigFile, "/elsewhere/other.kvp");
    fileDialogs_.answer(std::nullopt);
    press(Ids::kLoadButton);
    fileDialogs_.answer(std::nullopt);
    press(Ids::kImportButton);
    ASSERT_EQ(fileDialogs_.calls().size(), 3u);
    // Call 0 is the SAVE dialog; LOAD and Import are calls 1 and 2.
    EXPECT_EQ(fileDialogs_.calls()[1].request.initialDirectory, dir_.file("sets"));
    EXPECT_EQ(fileDialogs_.calls()[2].request.initialDirectory, dir_.file("sets"));
}

// A MIDI file (any file without a [Patches] section) would empty every
// program: LOAD refuses it and the set in use stays, file name included.
TEST_F(PatchFiles, LoadRefusesAFileThatIsNoPatchSetAndKeepsTheSetInUse) {
    const Settings before = settings();
    const std::string midi = dir_.file("song.mid");
    // The length of 22 is given because the data has zero bytes in it; without it the string would
    // end after "MThd".
    test::writeTextFile(midi, std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\0", 22));
    fileDialogs_.answer(midi);
    press(Ids::kLoadButton);
    expectOneMessage("Patch File Load Error", "The file " + midi +
                                                  " is not a patch set: it has no [Patches] section.\nThe patch "
                                                  "set in use is kept.");
    expectRecord(before);
    EXPECT_EQ(text(Ids::kPatchFileBox).toStdString(), dir_.file("current.kvp"));
}

TEST_F(PatchFiles, APathLongerThanThePatchFileFieldIsRefusedBeforeItIsCut) {
    // The name alone has as many letters as a path may have, so the whole path is too long
    // whatever the temporary directory is.
    const std::string longPath = dir_.file(std::string(kMaxPathChars, 'p') + ".kvp");
    const Settings before = settings();
    fileDialogs_.answer(longPath);
    press(Ids::kLoadButton);
    fileDialogs_.answer(longPath);
    press(Ids::kSaveButton);
    ASSERT_EQ(messages_.seen().size(), 2u);
    EXPECT_EQ(messages_.seen()[0].title, "Patch File Load Error");
    EXPECT_EQ(messages_.seen()[1].title, "Patch File Save Error");
    EXPECT_NE(messages_.seen()[1].text.find("longer than " + std::to_string(kMaxPathChars) + " characters"),
              std::string::npos);
    expectRecord(before);
}

// ---- SAVE -----------------------------------------------------------------------

struct SaveCase {
    const char* chosen; // below the temporary directory
    const char* written;
};

class SaveNames : public PatchFiles, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveNames, WriteEveryKeyToTheChosenFile) {
    // Needed by the case whose folder name contains a dot.
    fs::create_directories(dir_.path() / "a.b");
    fileDialogs_.answer(dir_.file(GetParam().chosen));
    press(Ids::kSaveButton);
    const std::string written = dir_.file(GetParam().written);
    EXPECT_TRUE(messages_.seen().empty());
    EXPECT_EQ(std::string(settings().PatchConfigFile), written);
    EXPECT_EQ(text(Ids::kPatchFileBox).toStdString(), written);
    ASSERT_TRUE(fs::exists(written));
    // Adding a key to the [Patches] section or dropping one changes this number.
    EXPECT_EQ(patchKeys(written).size(), 391u);

    // The file is read into a zeroed record, so the values compared below must come from the file
    // and not from the settings in use.
    Settings loaded = zeroSettings();
    ReadPatchSet(loaded, written);
    EXPECT_EQ(std::string(loaded.ProgramName[5]), "before");
    EXPECT_EQ(std::string(loaded.DrumInst[1]), "/kits/old2.xi");
    EXPECT_EQ(loaded.DrumChan, 10);
}

// A name without a dot gets .kvp added, and one that already ends in it is kept. With the dot in
// the folder name, as in a.b/set, the path also stays as chosen.
INSTANTIATE_TEST_SUITE_P(Names, SaveNames,
                         ::testing::Values(SaveCase{"mypatch", "mypatch.kvp"}, SaveCase{"set.kvp", "set.kvp"},
                                           SaveCase{"a.b/set", "a.b/set"}));

TEST_F(PatchFiles, SaveThatCannotWriteIsReportedAndKeepsThePatchFile) {
    const std::string before = settings().PatchConfigFile;
    const std::string target = dir_.file("no-such-dir/set.kvp");
    fileDialogs_.answer(target);
    press(Ids::kSaveButton);
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "Patch File Save Error");
    // rfind() with position 0 tests whether the text begins with this line; what follows the line
    // break is not compared.
    EXPECT_EQ(messages_.seen()[0].text.rfind("Can't write patch file - " + target + "\n", 0), 0u)
        << messages_.seen()[0].text;
    EXPECT_EQ(std::string(settings().PatchConfigFile), before);
    EXPECT_EQ(text(Ids::kPatchFileBox).toStdString(), before);
}

TEST_F(PatchFiles, SaveCancelledWritesNothing) {
    // No answer is queued, so the dialog is cancelled. The name it proposed must not be written.
    press(Ids::kSaveButton);
    EXPECT_FALSE(fs::exists(dir_.file("current.kvp")));
}

// ---- Import ---------------------------------------------------------------------

TEST_F(PatchFiles, ImportOfAnUltramidFileSetsThePrograms) {
    // The import looks for patches next to the INI file. This one exists there and missing.pat
    // does not, which gives one good program and one message.
    test::writeTextFile(dir_.file("acpiano.pat"), "GF1PATCH110");
    // The mixed case shows that the file name is recognised whatever its capitals.
    const std::string ini = dir_.file("UltraMid.Ini");
    // The first column is the program number and the last the patch name, so the second line gives
    // program 1 a name but no instrument. That is why 1 program is counted, not 2.
    test::writeTextFile(ini, "# General MIDI\r\n0, 0, 0, 0, 0, acpiano\r\n1, 0, 0, 0, 0, missing\r\n");
    const Settings before = settings();
    fileDialogs_.answer(ini);
    press(Ids::kImportButton);

    ASSERT_EQ(messages_.seen().size(), 2u);
    EXPECT_EQ(messages_.seen()[0].title, "Missing Patch");
    EXPECT_EQ(messages_.seen()[0].text, dir_.file("missing.pat"));
    // Then what the import brought in.
    EXPECT_EQ(messages_.seen()[1].title, "Patch Set Imported");
    EXPECT_EQ(messages_.seen()[1].text, "Imported " + ini + ":\n1 of the 128 programs have an instrument.");
    EXPECT_EQ(std::string(settings().ProgramName[0]), "acpiano");
    EXPECT_EQ(std::string(settings().ProgramInst[0]), dir_.file("acpiano.pat"));
    EXPECT_EQ(std::string(settings().ProgramName[1]), "missing");
    EXPECT_EQ(std::string(settings().ProgramInst[1]), "");
    // Program 5 is not listed in the file, so the name given in SetUp() is cleared and its ModSens
    // goes to the default.
    EXPECT_EQ(std::string(settings().ProgramName[5]), "");
    EXPECT_EQ(settings().ModSens[5], 2);
    // The page shows program 0 as imported; the drums are untouched.
    EXPECT_EQ(text(Ids::kProgramNameBox), "acpiano");
    EXPECT_EQ(text(Ids::kInstrumentBox).toStdString(), dir_.file("acpiano.pat"));
    EXPECT_EQ(settings().DrumChan, before.DrumChan);
    EXPECT_EQ(std::memcmp(settings().DrumInst, before.DrumInst, sizeof before.DrumInst), 0);
    // An import changes the programs but does not become the current patch file.
    EXPECT_EQ(std::string(settings().PatchConfigFile), before.PatchConfigFile);
}

TEST_F(PatchFiles, ImportOfAnotherFileIsRefusedAndChangesNothing) {
    const std::string other = dir_.file("gus.ini");
    // The line is one an ULTRAMID.INI could hold, so the refusal comes from the file's name and
    // not from its content.
    test::writeTextFile(other, "0, 0, 0, 0, 0, acpiano\r\n");
    const Settings before = settings();
    fileDialogs_.answer(other);
    press(Ids::kImportButton);
    expectOneMessage("Patch File Load Error", "You must select either an ULTRAMID.INI or ULTRASND.INI file.");
    expectRecord(before);
}

} // namespace
