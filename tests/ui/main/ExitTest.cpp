// Leaving the application: a changed patch set is saved, discarded or the
// exit cancelled as the user answers (EXIT and the frame's close box alike),
// and settings that can't be written are reported.
#include "AppFixture.h"

#include <QTest>

#include <filesystem>

#include "PatchesTestSupport.h"
#include "ui/main/MainDialogIds.h"
#include "ui/main/MainFrame.h"
#include "ui/main/PatchesDialog.h"

using namespace korven;
using namespace korven::ui;
using namespace korven::ui::main_dialog;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSetText = "[Patches]\r\nName0=Piano\r\nInst0=piano.xi\r\n";

class Exit : public test::AppTest {
protected:
    void startWithSet() {
        patchFile_ = dir_.file("mine.kvp");
        test::writeTextFile(patchFile_, kSetText);
        writeSettingsFile("PatchConfigFile=" + patchFile_ + "\r\n");
        start();
    }
    // Types a new name for program 0 on the Patches page, as a user does.
    void renameProgramZero(const QString& name) {
        click(kPages[Patches - 1].button);
        QLineEdit* box = pageWindow<PatchesDialog>()->box(PatchesDialog::kProgramNameBox);
        box->selectAll();
        QTest::keyClicks(box, name);
    }
    std::string patchFile_;
};

TEST_F(Exit, AnUnchangedPatchSetAsksNothing) {
    startWithSet();
    click(kPages[Patches - 1].button);
    click(kExitButton);
    EXPECT_TRUE(messages_.seen().empty());
    EXPECT_FALSE(app().frame().isVisible());
}

TEST_F(Exit, CancelKeepsTheApplicationAndTheChange) {
    startWithSet();
    renameProgramZero("Grand");
    messages_.answer(2);
    click(kExitButton);
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "Unsaved Patch Set");
    EXPECT_EQ(messages_.seen()[0].text,
              "The patch set has changed since it was loaded or saved.\nSave the changes to " + patchFile_ + "?");
    EXPECT_TRUE(app().frame().isVisible());
    EXPECT_STREQ(settings().ProgramName[0], "Grand");
    EXPECT_EQ(test::readTextFile(patchFile_), kSetText);
}

TEST_F(Exit, SaveWritesThePatchSetToItsFileBeforeTheApplicationEnds) {
    startWithSet();
    renameProgramZero("Grand");
    messages_.answer(6);
    EXPECT_TRUE(app().frame().close()); // the close box asks as EXIT does
    EXPECT_EQ(messages_.seen().size(), 1u);
    const std::string saved = test::readTextFile(patchFile_);
    EXPECT_NE(saved.find("Name0=Grand"), std::string::npos) << saved;
}

TEST_F(Exit, ASetWithoutAFileIsSavedWhereTheUserChooses) {
    start(); // no patch set file: the bundled set
    setText(settings().ProgramName[5], "Mine");
    test::ScriptedFileDialogs files;
    files.answer(dir_.file("chosen.kvp"));
    messages_.answer(6);
    click(kExitButton);
    ASSERT_EQ(files.calls().size(), 1u);
    EXPECT_EQ(files.calls()[0].kind, "save");
    EXPECT_FALSE(app().frame().isVisible());
    EXPECT_NE(test::readTextFile(dir_.file("chosen.kvp")).find("Name5=Mine"), std::string::npos);
}

TEST_F(Exit, SavingOnThePatchesPageMeansNothingIsAsked) {
    startWithSet();
    renameProgramZero("Grand");
    test::ScriptedFileDialogs files;
    files.answer(patchFile_);
    QTest::mouseClick(pageWindow<PatchesDialog>()->button(PatchesDialog::kSaveButton), Qt::LeftButton);
    click(kExitButton);
    EXPECT_TRUE(messages_.seen().empty()) << messages_.seen()[0].title;
    EXPECT_FALSE(app().frame().isVisible());
}

// The settings file can't be written (here a folder stands in its place):
// the user is told, and the application ends all the same.
TEST_F(Exit, SettingsThatCantBeWrittenAreReported) {
    start();
    fs::remove(dir_.file("KORVEN.INI"));
    fs::create_directories(dir_.path() / "KORVEN.INI");
    click(kExitButton);
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "Settings File Error");
    EXPECT_EQ(messages_.seen()[0].text.rfind("The settings could not be saved to " + dir_.file("KORVEN.INI"), 0), 0u)
        << messages_.seen()[0].text;
    EXPECT_FALSE(app().frame().isVisible());
}

} // namespace
