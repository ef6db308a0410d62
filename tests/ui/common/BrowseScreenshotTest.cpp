// Renders the browsers and the small dialogs to PNG files under
// <build>/screenshots, to be looked at.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "BrowseTestSupport.h"
#include "fixtures/InstrumentFixtures.h"
#include "fixtures/TempDir.h"
#include "fixtures/WaveWriter.h"
#include "ui/common/FileLister.h"
#include "ui/common/NoteDialog.h"
#include "ui/common/SampleConvInfoDialog.h"
#include "ui/common/WAVFileDialog.h"
#include "ui/common/XIFileDialog.h"

using namespace korven;
using namespace korven::ui;
namespace fs = std::filesystem;

// A folder, an .xi with three samples and a .pat give the browser entries of different kinds to
// draw, and the dialog starts on piano.xi.
TEST(BrowseScreenshots, InstrumentBrowser) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "drums");
    test::writeFile(dir.file("piano.xi"), test::makeXi({test::xiSample16({0, 100}, "Piano C2"),
                                                        test::xiSample16({0, 100}, "Piano C4"),
                                                        test::xiSample16({0, 100}, "Piano C6")},
                                                       "Grand Piano"));
    test::writeFile(dir.file("strings.pat"), test::makePat({test::patWave16({0, 1})}, "Strings"));
    forgetRootDirectories();
    std::string file = dir.file("piano.xi");
    XIFileDialog dialog(nullptr, file, "Select an instrument for MIDI Prog 0", 0);
    test::showAndSaveScreenshot(dialog, "instrument-browser");
}

TEST(BrowseScreenshots, WaveToXiDialog) {
    test::TempDir dir;
    // 22050 mono frames at 44100 Hz last half a second, and both cue offsets lie inside them.
    test::WaveWriter().format(1, 44100, 16).data16(test::countingSamples16(22050)).cue({100, 20000})
        .writeTo(dir.file("choir.wav"));
    // A second, 8-bit file beside the chosen one; its samples are unsigned, so 128 is the zero
    // line and 129 one step above it.
    test::WaveWriter().format(1, 22050, 8).data8({128, 129}).writeTo(dir.file("kick.wav"));
    forgetRootDirectories();
    std::string file = dir.file("choir.wav");
    WaveReadOptions options;
    WAVFileDialog dialog(nullptr, file, options, "Select a WAVE to convert into a XI", WavePreviewConfig{"dummy"});
    test::showAndSaveScreenshot(dialog, "wave-to-xi-dialog");
}

// A path pasted into the box, then entered: the file's folder listed, the
// file chosen and selected.
TEST(BrowseScreenshots, InstrumentBrowserWithATypedPath) {
    test::TempDir dir;
    // The folder is made first, since drums.xi goes inside it.
    fs::create_directories(dir.path() / "kits");
    test::writeFile(dir.file("kits/drums.xi"),
                    test::makeXi({test::xiSample8({1}, "Kick"), test::xiSample8({2}, "Snare")}, "Drum Kit"));
    test::writeFile(dir.file("piano.xi"), test::makeXi({test::xiSample16({0, 100}, "Piano C4")}, "Grand Piano"));
    forgetRootDirectories();
    std::string file = dir.file("piano.xi");
    XIFileDialog dialog(nullptr, file, "Select an instrument for MIDI Prog 0", 0);
    dialog.show();
    // The window must be on screen before keys are sent to it and pictures taken; if it never
    // appears, the test stops here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    test::typePath(*dialog.fileBox(), dir.file("kits/drums.xi"), false);
    // Taken before Return is pressed, so this picture and the later one show the dialog before and
    // after the path is entered.
    test::saveScreenshot(dialog, "instrument-browser-typed-path");
    QTest::keyClick(dialog.fileBox(), Qt::Key_Return);
    // The dialog started on piano.xi, so this holds only if entering the path changed the choice
    // to the file in the other folder.
    EXPECT_EQ(dialog.chosenFile(), dir.file("kits/drums.xi"));
    test::saveScreenshot(dialog, "instrument-browser-typed-path-chosen");
}

// Follows the same steps as the instrument browser's typed path, but the dialog starts on a folder
// with no file chosen.
TEST(BrowseScreenshots, WaveToXiDialogWithATypedPath) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "voices");
    test::WaveWriter()
        .format(1, 44100, 16)
        .data16(test::countingSamples16(22050))
        .cue({100, 20000})
        .writeTo(dir.file("voices/choir.wav"));
    test::WaveWriter().format(1, 22050, 8).data8({128, 129}).writeTo(dir.file("kick.wav"));
    forgetRootDirectories();
    // Ends in a slash and names no file, so chosenFile() below can get its file name only from the
    // typed path.
    std::string file = dir.path().string() + "/";
    WaveReadOptions options;
    WAVFileDialog dialog(nullptr, file, options, "Select a WAVE to convert into a XI", WavePreviewConfig{"dummy"});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    test::typePath(*dialog.fileBox(), dir.file("voices/choir.wav"), false);
    test::saveScreenshot(dialog, "wave-to-xi-dialog-typed-path");
    QTest::keyClick(dialog.fileBox(), Qt::Key_Return);
    EXPECT_EQ(dialog.chosenFile(), dir.file("voices/choir.wav"));
    test::saveScreenshot(dialog, "wave-to-xi-dialog-typed-path-chosen");
}

TEST(BrowseScreenshots, NoteDialog) {
    int16_t key = 0;
    NoteDialog dialog(nullptr, "Select the key of this sample", key);
    // Rows count from 0, so this picks the 49th entry and the picture shows the list away from its
    // first row.
    dialog.noteList()->setCurrentIndex(48);
    test::showAndSaveScreenshot(dialog, "note-dialog");
}

TEST(BrowseScreenshots, ConversionInfo) {
    // The values are filled in by hand, so no wave has to be read or converted for this picture.
    WaveInfo info;
    info.cutStart = 4000;
    info.cutEnd = 123456;
    // About 2.0, the factor that brings a peak of 16384 up to the 16-bit maximum of 32767.
    info.volumeScale = 32767.0 / 16384.0;
    SampleConvInfoDialog dialog(nullptr, info);
    test::showAndSaveScreenshot(dialog, "conversion-info");
}
