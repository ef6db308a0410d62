// The WAVE-to-XI dialog driven through its real widgets: the WAVEs it lists,
// the sample information it shows, the options it hands back, its messages,
// and Play/Stop through SDL's dummy audio driver.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "BrowseTestSupport.h"
#include "fixtures/TempDir.h"
#include "fixtures/WaveWriter.h"
#include "ui/common/FileLister.h"
#include "ui/common/Help.h"
#include "ui/common/WAVFileDialog.h"

using namespace korven;
using namespace korven::ui;
namespace fs = std::filesystem;

namespace {

constexpr const char* kCaption = "Select a WAVE to convert into a XI";

// A directory of WAVEs: 16-bit with a loop, 8-bit without, a stereo one,
// one whose data chunk runs past the end, and files that are no WAVEs.
struct WaveFolder {
    // Has to stay ahead of the path, which is initialised from it. The files are reached through
    // this directory, so the folder must outlive the dialogs that list it.
    test::TempDir dir;
    std::string path = dir.path().string();

    WaveFolder() {
        // 1000 samples of 16 bits make 2000 bytes of data. The cue points are given larger first,
        // so the loop shown proves that they are put in order.
        test::WaveWriter()
            .format(1, 22050, 16)
            .data16(test::countingSamples16(1000))
            .cue({600, 100})
            .writeTo(dir.file("looped16.wav"));
        // 0x80 is silence in 8-bit WAVE data, which is unsigned.
        test::WaveWriter().format(1, 11025, 8).data8(std::vector<uint8_t>(500, 0x80)).writeTo(dir.file("plain8.wav"));
        test::WaveWriter().format(2, 44100, 16).data16(std::vector<int16_t>(200, 0)).writeTo(dir.file("stereo.wav"));
        // Three bytes of data under a chunk size of 5000: the header reads well and only the data
        // ends too early.
        test::WaveWriter().format(1, 8000, 8).data8({1, 2, 3}, 5000).writeTo(dir.file("short.wav"));
        test::WaveWriter().formType("AVI ").chunk("LIST", {0, 0, 0, 0}).writeTo(dir.file("movie.avi"));
        // Begins with RIFF, but the form type belongs at offset 8, where this text has " no "; its
        // word WAVE stands at offset 12, too late to count.
        test::writeTextFile(dir.file("readme.wav"), "RIFF but no WAVE");
        fs::create_directories(dir.path() / "drums");
        forgetRootDirectories();
    }
    // The closing slash names a folder and no file, so a dialog given this path starts with
    // nothing chosen.
    std::string start() const { return path + "/"; }
};

// Keeps the caller's side of the dialog next to it: the dialog writes the chosen path and the
// options into these two members as the user works. They are declared before the dialog because
// members are built in order and destroyed in reverse, so both exist for as long as it does.
struct WaveDialog {
    std::string file;
    WaveReadOptions options;
    WAVFileDialog dialog;

    explicit WaveDialog(const std::string& initial, WaveReadOptions initialOptions = {},
                        WavePreviewConfig preview = {})
        : file(initial), options(initialOptions), dialog(nullptr, file, options, kCaption, std::move(preview)) {}
};

void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

} // namespace

TEST(WAVFileDialog, ListsOnlyRiffWaveFiles) {
    WaveFolder folder;
    WaveDialog w(folder.start());
    // Listing goes by the RIFF header, not by the name or by whether the file can be converted.
    // stereo.wav and short.wav appear although opening them fails; readme.wav is left out in spite
    // of its extension.
    EXPECT_EQ(test::entryNames(*w.dialog.fileList(), EntryKind::File),
              (std::vector<std::string>{"looped16.wav", "plain8.wav", "short.wav", "stereo.wav"}));
    EXPECT_EQ(test::entryNames(*w.dialog.fileList(), EntryKind::Subdirectory), std::vector<std::string>{"drums"});
    EXPECT_EQ(w.dialog.windowTitle(), kCaption);
}

TEST(WAVFileDialog, StartsWithNoFileEmptyFiguresAndTheFirstTriggerLevels) {
    WaveFolder folder;
    // The caller's Maximize and Loop are reset; the levels come from the bars.
    WaveDialog w(folder.start(), WaveReadOptions{40, 9, true, true});
    // The caller passed levels 40 and 9. Building the dialog already replaces them with 5 and 2,
    // before any control is touched.
    WAVFileDialog& d = w.dialog;
    EXPECT_EQ(w.file, "");
    // The directory is kept without the closing slash it was given with.
    EXPECT_EQ(d.directory(), folder.path);
    EXPECT_EQ(d.fileBox()->text(), "");
    EXPECT_EQ(d.sizeBox()->text(), "");
    EXPECT_EQ(d.rateBox()->text(), "");
    EXPECT_FALSE(d.sixteenBitBox()->isChecked());
    EXPECT_FALSE(d.loopBox()->isChecked());
    // Without a loop in a chosen WAVE there is nothing to switch on, so the box is disabled as
    // well as unchecked.
    EXPECT_FALSE(d.loopBox()->isEnabled());
    EXPECT_EQ(d.loopText()->text(), "");
    EXPECT_EQ(d.startText()->text(), "5%");
    EXPECT_EQ(d.endText()->text(), "2%");
    EXPECT_EQ(d.startBar()->maximum(), 50);
    EXPECT_EQ(d.endBar()->maximum(), 10);
    EXPECT_EQ(w.options.startLevel, 5);
    EXPECT_EQ(w.options.endLevel, 2);
    EXPECT_FALSE(w.options.maximize);
    EXPECT_FALSE(w.options.useLoop);
}

namespace {

// One readable WAVE and what each field shows for it. The loop flag stands for three things at
// once: the box enabled, the box checked and the option set.
struct InfoCase {
    const char* file;
    const char* size;
    const char* rate;
    bool sixteenBit;
    bool loop;
    const char* loopText;
};

// GoogleTest finds this through the argument's namespace, so it has to stay in the same one as the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.file; }

class WAVFileDialogInfo : public ::testing::TestWithParam<InfoCase> {};

} // namespace

TEST_P(WAVFileDialogInfo, OpeningAWaveShowsItsSampleInformation) {
    const InfoCase& c = GetParam();
    WaveFolder folder;
    test::MessageCatcher messages;
    WaveDialog w(folder.start());
    ASSERT_TRUE(test::openEntry(*w.dialog.fileList(), c.file));
    const std::string path = folder.path + "/" + c.file;
    EXPECT_EQ(w.file, path);
    EXPECT_EQ(w.dialog.fileBox()->text(), QString::fromStdString(path));
    EXPECT_EQ(w.dialog.sizeBox()->text(), c.size);
    EXPECT_EQ(w.dialog.rateBox()->text(), c.rate);
    EXPECT_EQ(w.dialog.sixteenBitBox()->isChecked(), c.sixteenBit);
    EXPECT_EQ(w.dialog.loopBox()->isEnabled(), c.loop);
    // A loop found in the file is switched on at once, and the option follows without a click.
    EXPECT_EQ(w.dialog.loopBox()->isChecked(), c.loop);
    EXPECT_EQ(w.options.useLoop, c.loop);
    EXPECT_EQ(w.dialog.loopText()->text(), c.loopText);
    EXPECT_TRUE(messages.seen().empty());
}

// The size counts bytes, not samples: 1000 * 2 = 2000 for the 16-bit file, 500 * 1 for the 8-bit
// one. In the same way the loop is 100 * 2 = 200 to 600 * 2 = 1200.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, WAVFileDialogInfo,
    ::testing::Values(
        // Cue points at samples 600 and 100: the loop runs from the smaller,
        // in bytes of 16-bit data.
        InfoCase{"looped16.wav", "2000", "22050", true, true, "200 - 1200"},
        InfoCase{"plain8.wav", "500", "11025", false, false, ""}));

TEST(WAVFileDialog, AWaveWithoutALoopTurnsTheLoopOffAfterOneWithALoop) {
    WaveFolder folder;
    // A path with a file name opens that file while the dialog is being built, so no list entry
    // has to be opened first.
    WaveDialog w(folder.path + "/looped16.wav");
    // Makes sure the loop was really on; otherwise the checks below would pass without anything
    // having been turned off.
    ASSERT_TRUE(w.options.useLoop);
    ASSERT_TRUE(test::openEntry(*w.dialog.fileList(), "plain8.wav"));
    EXPECT_FALSE(w.dialog.loopBox()->isEnabled());
    EXPECT_FALSE(w.dialog.loopBox()->isChecked());
    EXPECT_FALSE(w.options.useLoop);
    EXPECT_EQ(w.dialog.loopText()->text(), "");
}

TEST(WAVFileDialog, TheControlsReachTheOptionsAlsoWhenCancelled) {
    WaveFolder folder;
    WaveDialog w(folder.path + "/looped16.wav");
    WAVFileDialog& d = w.dialog;
    d.show();
    // The bar starts at 5; a page step adds 10 and a single step 1, which gives the 16 expected
    // below.
    d.startBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    d.startBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    d.endBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    click(d.maximizeBox());
    // The loop came on with the file, so this click turns it off.
    click(d.loopBox());
    EXPECT_EQ(d.startText()->text(), "16%");
    EXPECT_EQ(d.endText()->text(), "10%");

    // Button 2 cancels, but the options were written as each control changed and are not put back.
    // A caller has to look at the result before using them.
    click(d.control<QPushButton>(2));
    EXPECT_EQ(d.result(), 2);
    EXPECT_EQ(w.options.startLevel, 16);
    EXPECT_EQ(w.options.endLevel, 10);
    EXPECT_TRUE(w.options.maximize);
    EXPECT_FALSE(w.options.useLoop);

    // The bars stop at their ends.
    d.startBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    // The bars go on writing to the options after the dialog has closed. The end level may go down
    // to 0.
    d.endBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(w.options.startLevel, 50);
    EXPECT_EQ(w.options.endLevel, 0);
    EXPECT_EQ(d.endText()->text(), "0%");
}

TEST(WAVFileDialog, OkHandsBackTheChosenWave) {
    WaveFolder folder;
    WaveDialog w(folder.start());
    ASSERT_TRUE(test::openEntry(*w.dialog.fileList(), "plain8.wav"));
    // Queued before Execute(), which blocks; the click arrives once the dialog's event loop runs.
    QTimer::singleShot(0, &w.dialog, [&w] { click(w.dialog.control<QPushButton>(1)); });
    EXPECT_EQ(w.dialog.Execute(), 1);
    EXPECT_EQ(w.file, folder.path + "/plain8.wav");
}

namespace {

// Used by two suites: in one the file is an entry opened from the list, in the other it is the
// text typed into the path box.
struct ErrorCase {
    const char* file;
    std::string text; // "<path>" stands for the WAVE's path
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.file; }

class WAVFileDialogErrors : public ::testing::TestWithParam<ErrorCase> {};

} // namespace

// The figures of the previous WAVE stay; the broken one stays chosen.
TEST_P(WAVFileDialogErrors, AWaveThatCannotBeReadShowsWaveErrorWithHelp) {
    const ErrorCase& c = GetParam();
    WaveFolder folder;
    test::MessageCatcher messages;
    // A good WAVE is opened first, so there are figures on show that the failure could wrongly
    // clear.
    WaveDialog w(folder.path + "/looped16.wav");
    // Opening the entry counts as done even though reading the WAVE fails; the failure shows only
    // in the message.
    ASSERT_TRUE(test::openEntry(*w.dialog.fileList(), c.file));
    const std::string path = folder.path + "/" + c.file;
    std::string expected = c.text;
    // The folder is created at run time, so the full path can be filled in only here. Texts
    // without the placeholder are compared as they are.
    if (const size_t at = expected.find("<path>"); at != std::string::npos) expected.replace(at, 6, path);

    ASSERT_EQ(messages.seen().size(), 1u);
    EXPECT_EQ(messages.seen()[0].title, "WAVE Error");
    EXPECT_EQ(messages.seen()[0].text, expected);
    EXPECT_TRUE(messages.seen()[0].showsHelp);
    // From here the path and the figures belong to different files: the path names the broken
    // WAVE, while 2000 and the loop are still those of looped16.wav.
    EXPECT_EQ(w.file, path);
    EXPECT_EQ(w.dialog.sizeBox()->text(), "2000");
    EXPECT_EQ(w.dialog.loopText()->text(), "200 - 1200");
}

// The two fail at different depths: the stereo file is refused for its channels, the short one
// only when its data runs out.
INSTANTIATE_TEST_SUITE_P(Cases, WAVFileDialogErrors,
                         ::testing::Values(ErrorCase{"stereo.wav", "Only mono WAVEs are allowed. This WAVE is not mono."},
                                           ErrorCase{"short.wav", "Unexpected end of file - <path>"}));

// A folder typed into the box is listed; a WAVE is chosen, its figures shown
// and its entry selected in the list of its folder.
TEST(WAVFileDialog, ThePathBoxListsATypedFolderOrChoosesATypedWave) {
    WaveFolder folder;
    test::MessageCatcher messages;
    WaveDialog w(folder.start());
    QLineEdit* box = w.dialog.fileBox();
    // Typed and entered; the tests that pass false as a third argument leave out the Enter.
    test::typePath(*box, folder.path + "/drums/");
    EXPECT_EQ(w.dialog.directory(), folder.path + "/drums");
    EXPECT_EQ(test::entryNames(*w.dialog.fileList(), EntryKind::File), std::vector<std::string>{});
    EXPECT_EQ(box->text(), "") << "no WAVE is chosen yet";
    // A relative path starts from the folder now listed, here drums, so the dots lead back to its
    // parent.
    test::typePath(*box, "../looped16.wav");
    EXPECT_EQ(w.dialog.directory(), folder.path);
    EXPECT_EQ(w.dialog.chosenFile(), folder.path + "/looped16.wav");
    EXPECT_EQ(box->text().toStdString(), folder.path + "/looped16.wav");
    // The list has been read again for the parent folder, so the entry is looked up by its current
    // row.
    EXPECT_EQ(w.dialog.fileList()->entry(w.dialog.fileList()->currentRow()).name, "looped16.wav");
    EXPECT_EQ(w.dialog.sizeBox()->text(), "2000");
    EXPECT_TRUE(w.dialog.loopBox()->isChecked());
    EXPECT_TRUE(messages.seen().empty());
}

namespace {

class WAVFileDialogTypedPaths : public ::testing::TestWithParam<ErrorCase> {};

} // namespace

// A typed path that leads nowhere or to no WAVE shows "WAVE Error" in the
// reader's words; the list, the WAVE chosen and the typed text stay.
TEST_P(WAVFileDialogTypedPaths, APathThatCantBeTakenShowsWaveError) {
    const ErrorCase& c = GetParam();
    WaveFolder folder;
    test::MessageCatcher messages;
    WaveDialog w(folder.path + "/plain8.wav");
    // Taken before anything is typed, to show afterwards that the list was not read again for
    // another folder.
    const std::vector<std::string> listed = test::entryNames(*w.dialog.fileList(), EntryKind::File);
    test::typePath(*w.dialog.fileBox(), c.file);
    std::string expected = c.text;
    // The message gives the full path, although only the bare name was typed: it was resolved
    // against the listed folder.
    if (const size_t at = expected.find("<path>"); at != std::string::npos)
        expected.replace(at, 6, folder.path + "/" + c.file);

    ASSERT_EQ(messages.seen().size(), 1u);
    EXPECT_EQ(messages.seen()[0].title, "WAVE Error");
    EXPECT_EQ(messages.seen()[0].text, expected);
    EXPECT_TRUE(messages.seen()[0].showsHelp);
    // The box keeps the typed name so that it can be corrected, while the caller's path still
    // holds the WAVE chosen before.
    EXPECT_EQ(w.dialog.fileBox()->text(), c.file);
    EXPECT_EQ(w.file, folder.path + "/plain8.wav");
    EXPECT_EQ(w.dialog.sizeBox()->text(), "500");
    EXPECT_EQ(w.dialog.directory(), folder.path);
    EXPECT_EQ(test::entryNames(*w.dialog.fileList(), EntryKind::File), listed);
}

// movie.avi and readme.wav exist but are missing from the list. Typing their names goes past that
// filter, so the header is checked again when a path is taken.
INSTANTIATE_TEST_SUITE_P(Cases, WAVFileDialogTypedPaths,
                         ::testing::Values(ErrorCase{"gone.wav", "Can't open the file - <path>"},
                                           ErrorCase{"movie.avi", "This file is not a WAVE file."},
                                           ErrorCase{"readme.wav", "This file is not a WAVE file."}));

// OK takes a WAVE typed but not entered and hands it back; one that can't be
// taken keeps the dialog open.
TEST(WAVFileDialog, OkTakesAPathTypedButNotEntered) {
    WaveFolder folder;
    test::MessageCatcher messages;
    WaveDialog w(folder.start());
    bool stayedForMissing = false;
    // Everything here runs inside Execute(). The first OK must leave the dialog open with one
    // message, the second must close it.
    QTimer::singleShot(0, &w.dialog, [&] {
        auto* ok = w.dialog.control<QPushButton>(1);
        test::typePath(*w.dialog.fileBox(), "gone.wav", false);
        QTest::mouseClick(ok, Qt::LeftButton);
        stayedForMissing = w.dialog.isVisible() && messages.seen().size() == 1;
        // Replaces the bad name by a full path, again without Enter, so that only the click on OK
        // can take it.
        test::typePath(*w.dialog.fileBox(), folder.path + "/plain8.wav", false);
        QTest::mouseClick(ok, Qt::LeftButton);
        // If the second OK does not close the dialog, this ends it with 3. Execute() then returns
        // a wrong value and the test fails instead of hanging.
        QTimer::singleShot(0, &w.dialog, [&] {
            if (w.dialog.isVisible()) w.dialog.done(3);
        });
    });
    EXPECT_EQ(w.dialog.Execute(), 1);
    EXPECT_TRUE(stayedForMissing);
    EXPECT_EQ(w.file, folder.path + "/plain8.wav");
}

TEST(WAVFileDialog, PlayIsDisabledWithoutAnOutputDevice) {
    WaveFolder folder;
    // No audio driver has this name, so no device can be opened, and the button stays disabled
    // even though a readable WAVE is chosen.
    WaveDialog silent(folder.path + "/plain8.wav", {}, WavePreviewConfig{"no-such-driver"});
    EXPECT_FALSE(silent.dialog.preview().hasOutputDevice());
    EXPECT_FALSE(silent.dialog.playButton()->isEnabled());
    EXPECT_EQ(silent.dialog.playButton()->text(), "Play");
}

TEST(WAVFileDialog, PlayIsEnabledWithTheDummyDriversDevice) {
    WaveFolder folder;
    // SDL's dummy driver accepts sound without any hardware, so the playback tests also run on
    // machines with no audio device.
    WaveDialog w(folder.path + "/plain8.wav", {}, WavePreviewConfig{"dummy"});
    EXPECT_TRUE(w.dialog.preview().hasOutputDevice());
    EXPECT_TRUE(w.dialog.playButton()->isEnabled());
}

TEST(WAVFileDialog, PlayTwiceStopsTheSound) {
    WaveFolder folder;
    WaveDialog w(folder.path + "/looped16.wav", {}, WavePreviewConfig{"dummy"});
    w.dialog.show();
    click(w.dialog.playButton());
    EXPECT_TRUE(w.dialog.playing());
    EXPECT_TRUE(w.dialog.preview().isPlaying());
    EXPECT_EQ(w.dialog.playButton()->text(), "Stop");
    // The same button stops what it started; its text and the preview's state have to change
    // together.
    click(w.dialog.playButton());
    EXPECT_FALSE(w.dialog.playing());
    EXPECT_FALSE(w.dialog.preview().isPlaying());
    EXPECT_EQ(w.dialog.playButton()->text(), "Play");
}

TEST(WAVFileDialog, TheButtonReadsPlayAgainWhenTheSoundEnds) {
    WaveFolder folder;
    WaveDialog w(folder.path + "/plain8.wav", {}, WavePreviewConfig{"dummy"});
    w.dialog.show();
    // Set up before Play is clicked, so the signal can't slip by: 500 samples at 11025 Hz last
    // only about 45 ms.
    QSignalSpy ended(&w.dialog.preview(), &WavePreview::finished);
    click(w.dialog.playButton());
    ASSERT_EQ(w.dialog.playButton()->text(), "Stop");
    // Runs the event loop until the signal comes, which is normally soon; ten seconds is just the
    // limit for a slow machine.
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_FALSE(w.dialog.playing());
    EXPECT_EQ(w.dialog.playButton()->text(), "Play");
}

TEST(WAVFileDialog, ClosingWhilePlayingStopsTheSound) {
    WaveFolder folder;
    // OK and Cancel leave the dialog by different results, and each has to stop the sound. Every
    // round builds a new dialog with its own preview.
    for (int button : {1, 2}) {
        WaveDialog w(folder.path + "/looped16.wav", {}, WavePreviewConfig{"dummy"});
        w.dialog.show();
        click(w.dialog.playButton());
        ASSERT_TRUE(w.dialog.preview().isPlaying());
        click(w.dialog.control<QPushButton>(button));
        EXPECT_EQ(w.dialog.result(), button);
        EXPECT_FALSE(w.dialog.preview().isPlaying()) << "button " << button;
    }
}

TEST(WAVFileDialog, PlayWithoutAFileShowsThePlaybackError) {
    WaveFolder folder;
    test::MessageCatcher messages;
    WaveDialog w(folder.start(), {}, WavePreviewConfig{"dummy"});
    w.dialog.show();
    // The button can be pressed with no WAVE chosen, because it depends on the output device and
    // not on the choice. The check is made on the click.
    click(w.dialog.playButton());
    ASSERT_EQ(messages.seen().size(), 1u);
    EXPECT_EQ(messages.seen()[0].title, "WAVE playback error");
    // Not "Can't open the file - " with no name after the dash.
    EXPECT_EQ(messages.seen()[0].text, "No WAVE file is chosen: choose one in the list of WAVE files first.");
    // Unlike "WAVE Error", this message offers no Help.
    EXPECT_FALSE(messages.seen()[0].showsHelp);
    EXPECT_FALSE(w.dialog.playing());
    EXPECT_EQ(w.dialog.playButton()->text(), "Play");
}

TEST(WAVFileDialog, HelpOpensItsTopic) {
    WaveFolder folder;
    std::vector<int> topics;
    // The handler refers to the local vector. It has to be swapped back before the test ends, or a
    // later Help click would write to a vector that is gone.
    const HelpHandler previous = setHelpHandler([&topics](int context) { topics.push_back(context); });
    {
        WaveDialog w(folder.start());
        w.dialog.show();
        click(w.dialog.control<QPushButton>(WAVFileDialog::kHelpButton));
        EXPECT_TRUE(w.dialog.isVisible()) << "Help does not close the dialog";
    }
    setHelpHandler(previous);
    // Compares the whole list, so a second call for the same click would fail as well.
    EXPECT_EQ(topics, std::vector<int>{10017});
}
