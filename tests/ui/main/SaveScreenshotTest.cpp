// Renders the states of saving to PNG files under <build>/screenshots, to
// be looked at, and checks that nothing in them is cut or drawn over: a
// failed SAVE from a path of 200 characters, the results with Save As and
// its file dialog, the question before a module is replaced, and the
// question about a changed patch set at EXIT.
#include "InfoFixture.h"
#include "PatchesTestSupport.h"

#include <QDir>
#include <QFileDialog>
#include <QTest>

#include <filesystem>

#include "WidgetFit.h"
#include "ui/common/MessageDialog.h"
#include "ui/main/MainDialogIds.h"
#include "ui/main/MainFrame.h"

using namespace korven;
using namespace korven::test;
namespace fs = std::filesystem;

namespace {

// A folder below the temporary directory whose module path is exactly 200
// characters long: <folder>/song.XM.
fs::path folderFor200CharacterModule(const fs::path& base) {
    const size_t rest = 200 - base.string().size() - std::string("/song.XM").size() - 1;
    std::string name = "A very long directory name for testing how the message dialog copes ";
    while (name.size() < rest) name += 'x';
    name.resize(rest);
    return base / name;
}

TEST_F(InfoTest, ScreenshotOfAFailedSaveFromALongPath) {
    startWithPatchSet();
    const fs::path folder = folderFor200CharacterModule(dir_.path());
    fs::create_directories(folder);
    const std::string module = (folder / "song.XM").string();
    ASSERT_EQ(module.size(), 200u);
    ui::InfoDialog* info = convert(knownSong(), (folder / "song.mid").string());
    ASSERT_NE(info, nullptr);
    fs::remove_all(folder);
    bool shot = false;
    messages_.inspect([&](ui::MessageDialog& d) {
        saveScreenshot(d, "save-failed-long-path");
        EXPECT_FALSE(d.scrolls());
        shot = true;
    });
    clickInfo(*info, ui::InfoDialog::kSave);
    EXPECT_TRUE(shot);
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_NE(messages_.seen()[0].text.find(module + ": No such file or directory"), std::string::npos);
}

TEST_F(InfoTest, ScreenshotOfTheResultsWithSaveAsAndItsFileDialog) {
    startWithPatchSet();
    ui::InfoDialog* info = convert(knownSong());
    ASSERT_NE(info, nullptr);
    QTest::qWait(10);
    saveScreenshot(app().frame(), "info-dialog-save-as");
    // The platform's dialog, as a user sees it, then cancelled.
    bool shot = false;
    watcher_.on<QFileDialog>([&](QFileDialog& d) {
        QTest::qWait(10); // for the picture only: the folder listing fills in
        QDir().mkpath(KORVEN_SCREENSHOT_DIR);
        const QString path =
            QStringLiteral(KORVEN_SCREENSHOT_DIR "/%1.png").arg(test::screenshotName("save-as-dialog"));
        EXPECT_TRUE(d.grab().save(path));
        EXPECT_EQ(d.windowTitle(), "Save the XM Module As");
        EXPECT_EQ(d.directory().absolutePath().toStdString(), dir_.path().string());
        shot = true;
        d.reject();
    });
    clickInfo(*info, ui::InfoDialog::kSaveAs);
    EXPECT_TRUE(shot);
    EXPECT_EQ(shown(), info);
}

TEST_F(InfoTest, ScreenshotOfTheQuestionBeforeAModuleIsReplaced) {
    startWithPatchSet();
    writeTextFile(dir_.file("song.XM"), "edited in a tracker");
    ui::InfoDialog* info = convert(knownSong());
    ASSERT_NE(info, nullptr);
    messages_.inspect([](ui::MessageDialog& d) { saveScreenshot(d, "replace-module-question"); });
    messages_.answer(7);
    clickInfo(*info, ui::InfoDialog::kSave);
    ASSERT_EQ(messages_.seen().size(), 1u);
}

class ExitScreenshot : public AppTest {};

TEST_F(ExitScreenshot, ScreenshotOfTheQuestionAboutAChangedPatchSet) {
    const std::string set = dir_.file("my drum kits.kvp");
    writeTextFile(set, "[Patches]\r\nName0=Piano\r\n");
    writeSettingsFile("PatchConfigFile=" + set + "\r\n");
    start();
    setText(settings().ProgramName[0], "Grand Piano");
    messages_.inspect([](ui::MessageDialog& d) { saveScreenshot(d, "unsaved-patch-set-question"); });
    messages_.answer(2);
    click(ui::main_dialog::kExitButton);
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_TRUE(app().frame().isVisible());
}

} // namespace
