// The playback dialog over the real player library and its faulty builds:
// every failure of starting playback with its message, the device lines, the
// gauge and the elapsed time while the module plays, and the unloading of the
// library however the dialog closes. The module image is released in every
// case.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <string>
#include <vector>

#include "ConversionFixture.h"
#include "ModalWatcher.h"
#include "PlayTestSupport.h"
#include "ui/common/DeviceDialog.h"
#include "ui/common/VantirDialog.h"

using namespace korven;
using namespace korven::test;
using korven::ui::DeviceDialog;
using korven::ui::VantirDialog;

namespace {

using Seen = std::vector<std::string>;

// One way of failing to start playback: the faulty library to load and what the user then sees.
// The message is compared character by character, so the texts in the table have to change
// together with those of the dialog.
struct FailureCase {
    const char* name;
    const char* library;
    bool choosesDevice; // the device dialog comes before the failure
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PlaybackFailure : public ::testing::TestWithParam<FailureCase> {};

// Execute blocks until the dialog is over, so the device dialog is answered by the handler
// registered beforehand. Everything after it looks at what is left: result 2, the dialogs seen,
// and the state of image and library.
TEST_P(PlaybackFailure, ShowsItsMessageReleasesTheImageAndUnloads) {
    const FailureCase& c = GetParam();
    UsesPlayerLibrary library(c.library);
    ConversionFixture fixture;
    // These two steps are asserted because the image must exist before the dialog runs. Without a
    // built image the later check that it was released would pass without proving anything.
    ASSERT_TRUE(fixture.converted()) << fixture.firstMessage();
    ASSERT_TRUE(fixture.conversion().Compile());
    QWidget owner;
    ModalWatcher watcher;
    // The handler is registered for every case, also for those that fail before a device can be
    // chosen. There it is not called, and the list of seen dialogs tells the two groups apart.
    watcher.on<DeviceDialog>([](DeviceDialog& d) { clickButton(d, DeviceDialog::kOk); });

    VantirDialog dialog(&owner, fixture.conversion());
    EXPECT_EQ(dialog.Execute(), 2);

    // For example NoMixer expects the device dialog and then the error, while Missing expects the
    // error alone.
    const Seen expected = c.choosesDevice ? Seen{"DeviceDialog", "ErrorDialog"} : Seen{"ErrorDialog"};
    EXPECT_EQ(watcher.seen(), expected);
    // Asserted rather than expected, since the following lines index the first error.
    ASSERT_EQ(watcher.errors().size(), 1u);
    EXPECT_EQ(watcher.errors()[0].text, c.message);
    EXPECT_EQ(watcher.errors()[0].title, "Play XM Error");
    EXPECT_TRUE(watcher.errors()[0].help);
    EXPECT_EQ(watcher.errors()[0].owner, &owner);
    EXPECT_FALSE(fixture.conversion().image().built());
    // The dialog object is still alive here, so Execute itself must have unloaded the library and
    // stopped refreshing; leaving that to the destructor would fail these checks.
    EXPECT_FALSE(dialog.libraryLoaded());
    EXPECT_FALSE(dialog.refreshing());
    EXPECT_FALSE(LibraryIsMapped(c.library));
}

// The first three libraries fail while being loaded and checked, before any device is asked for.
// The other four get past the device dialog and fail afterwards.
INSTANTIATE_TEST_SUITE_P(
    Table, PlaybackFailure,
    ::testing::Values(
        FailureCase{"Missing", "/nonexistent/libvantir.so", false, "Can't load VANTIR.DLL"},
        FailureCase{"NoUpdateEntry", VANTIR_NO_UPDATE_LIBRARY, false, "Can't initialize VANTIR.DLL"},
        FailureCase{"OldVersion", VANTIR_OLD_LIBRARY, false, "VANTIR.DLL is an old version"},
        FailureCase{"NoOutputMode", VANTIR_NO_MODE_LIBRARY, true, "Can't find a supported output mode for this device"},
        FailureCase{"NoMixer", VANTIR_NO_MIXER_LIBRARY, true, "Can't initialize mixer"},
        FailureCase{"DeviceError", VANTIR_BAD_DEVICE_LIBRARY, true, "There is no output device with this number."},
        FailureCase{"PlayFails", VANTIR_NO_PLAY_LIBRARY, true, "Can't play XM"}),
    CaseName<FailureCase>);

// A dialog whose refresh timer cannot be started.
class TimerlessVantirDialog : public VantirDialog {
public:
    using VantirDialog::VantirDialog;

protected:
    // Zero is also what QObject::startTimer returns when no timer could be started, so the dialog
    // sees an ordinary failure.
    int startRefreshTimer() override { return 0; }
};

// Shared setup for playing with the working library. Members are destroyed in reverse order, so
// the library choice outlives the watcher, the owner and the conversion. A fatal failure in SetUp
// keeps the test body from running.
class Playback : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixture.converted()) << fixture.firstMessage();
        ASSERT_TRUE(fixture.conversion().Compile());
    }

    UsesPlayerLibrary library{VANTIR_LIBRARY};
    ConversionFixture fixture;
    QWidget owner;
    ModalWatcher watcher;
};

TEST_F(Playback, CancellingTheDeviceChoiceClosesWithoutAMessage) {
    watcher.on<DeviceDialog>([](DeviceDialog& d) { clickButton(d, DeviceDialog::kCancel); });
    VantirDialog dialog(&owner, fixture.conversion());
    EXPECT_EQ(dialog.Execute(), 2);
    EXPECT_EQ(watcher.seen(), Seen{"DeviceDialog"});
    // Result 2 also stands for the error cases, so only the failure value tells a cancelled choice
    // from a broken player.
    EXPECT_EQ(dialog.failure(), vantir::PlayFailure::Cancelled);
    EXPECT_FALSE(fixture.conversion().image().built());
    EXPECT_FALSE(LibraryIsMapped(VANTIR_LIBRARY));
}

TEST_F(Playback, ATimerThatCannotStartIsReportedAfterPlaybackBegan) {
    watcher.on<DeviceDialog>([](DeviceDialog& d) { clickButton(d, DeviceDialog::kOk); });
    TimerlessVantirDialog dialog(&owner, fixture.conversion());
    EXPECT_EQ(dialog.Execute(), 2);
    ASSERT_EQ(watcher.errors().size(), 1u);
    EXPECT_EQ(watcher.errors()[0].text, "Can't initialize timer");
    EXPECT_FALSE(fixture.conversion().image().built());
    EXPECT_FALSE(LibraryIsMapped(VANTIR_LIBRARY));
}

TEST_F(Playback, AnImageThatWasNotCompiledIsNotPlayed) {
    // Undoes the Compile done in SetUp, so the working library is asked to play without an image.
    // The message is the same as for a library whose play call fails.
    fixture.conversion().ReleaseImage();
    watcher.on<DeviceDialog>([](DeviceDialog& d) { clickButton(d, DeviceDialog::kOk); });
    VantirDialog dialog(&owner, fixture.conversion());
    EXPECT_EQ(dialog.Execute(), 2);
    ASSERT_EQ(watcher.errors().size(), 1u);
    EXPECT_EQ(watcher.errors()[0].text, "Can't play XM");
    EXPECT_FALSE(LibraryIsMapped(VANTIR_LIBRARY));
}

// What the dialog showed at one moment of playback.
struct Snapshot {
    int gaugeValue = 0;
    int gaugeMaximum = 0;
    QString elapsed;
};

Snapshot snapshot(const VantirDialog& d) { return {d.gauge()->value(), d.gauge()->maximum(), d.elapsedText()}; }

// Lets the dialog refresh itself until it shows that one second was played
// (or five seconds have passed).
void waitForFirstSecond(const VantirDialog& d) {
    // The wait runs the event loop in steps of 50 ms, which lets the refresh timer fire; a plain
    // sleep would freeze the display. The steps are short enough to notice 0:01 before it becomes
    // 0:02. After a timeout the function just returns, and the caller's comparison of the elapsed
    // text fails.
    QElapsedTimer clock;
    clock.start();
    while ((d.elapsedText().isEmpty() || d.elapsedText() == "0:00") && clock.elapsed() < 5000) QTest::qWait(50);
}

struct CloseCase {
    const char* name;
    bool byEscape;
    int result;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

// Adds parameters to the Playback fixture. TestWithParam would not do here, because it brings in a
// second Test base class.
class PlaybackClose : public Playback, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(PlaybackClose, GaugeAndTimeMoveUntilClosingUnloadsTheLibrary) {
    const CloseCase& c = GetParam();
    watcher.on<DeviceDialog>([](DeviceDialog& d) { clickButton(d, DeviceDialog::kOk); });
    Snapshot first, later;
    bool loadedWhilePlaying = false;
    // Runs inside Execute while the module plays. All observations are stored in locals, as the
    // gauge, the refreshing and the library have to be seen before the click or key that ends
    // them.
    watcher.on<VantirDialog>([&](VantirDialog& d) {
        first = snapshot(d);
        waitForFirstSecond(d);
        later = snapshot(d);
        loadedWhilePlaying = d.libraryLoaded() && d.refreshing() && LibraryIsMapped(VANTIR_LIBRARY);
        if (c.byEscape) QTest::keyClick(&d, Qt::Key_Escape);
        else clickButton(d, VantirDialog::kOk);
    });
    VantirDialog dialog(&owner, fixture.conversion());
    EXPECT_EQ(dialog.Execute(), c.result);

    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(watcher.seen(), (Seen{"DeviceDialog", "VantirDialog"}));
    EXPECT_TRUE(watcher.errors().empty());
    EXPECT_FALSE(fixture.conversion().image().built()); // released as soon as playback started
    EXPECT_TRUE(loadedWhilePlaying);
    EXPECT_GT(first.gaugeMaximum, 0);
    EXPECT_EQ(later.gaugeMaximum, first.gaugeMaximum);
    EXPECT_GT(later.gaugeValue, first.gaugeValue);
    EXPECT_LE(later.gaugeValue, later.gaugeMaximum);
    EXPECT_EQ(later.elapsed, "0:01");
    EXPECT_FALSE(dialog.libraryLoaded());
    EXPECT_FALSE(dialog.refreshing());
    EXPECT_FALSE(LibraryIsMapped(VANTIR_LIBRARY));
}

INSTANTIATE_TEST_SUITE_P(Ways, PlaybackClose,
                         ::testing::Values(CloseCase{"Ok", false, 1}, CloseCase{"Escape", true, 2}),
                         CaseName<CloseCase>);

TEST_F(Playback, DeviceLinesFollowTheTemplateTexts) {
    watcher.on<DeviceDialog>([](DeviceDialog& d) { clickButton(d, DeviceDialog::kOk); });
    QString name, output;
    watcher.on<VantirDialog>([&](VantirDialog& d) {
        name = d.deviceNameText();
        output = d.outputModeText();
        clickButton(d, VantirDialog::kOk);
    });
    VantirDialog dialog(&owner, fixture.conversion());
    EXPECT_EQ(dialog.Execute(), 1);
    EXPECT_EQ(name, "Name\t: Default output device");
    EXPECT_TRUE(output.startsWith("Output\t: ")) << output.toStdString();
    // Only the two ends of the line are compared, which leaves the mixing rate in between free to
    // vary.
    EXPECT_TRUE(output.endsWith("hz 16 bit STEREO")) << output.toStdString();
}

TEST_F(Playback, EachPlaybackLoadsTheLibraryAnewAndStartsWithTheDefaultDevice) {
    std::vector<int> startRows;
    watcher.on<DeviceDialog>([&](DeviceDialog& d) {
        startRows.push_back(d.deviceList()->currentRow());
        // Moves the choice away from row 0 when there is a second device. Had the first run's
        // choice been remembered, the second run would start at row 1.
        if (d.deviceList()->count() > 1) d.deviceList()->setCurrentRow(1);
        clickButton(d, DeviceDialog::kOk);
    });
    watcher.on<VantirDialog>([](VantirDialog& d) { clickButton(d, VantirDialog::kOk); });
    for (int run = 0; run < 2; ++run) {
        // Needed in each run, because starting playback releases the image. In the first run it
        // repeats the Compile of SetUp.
        ASSERT_TRUE(fixture.conversion().Compile());
        VantirDialog dialog(&owner, fixture.conversion());
        EXPECT_EQ(dialog.Execute(), 1);
        EXPECT_FALSE(LibraryIsMapped(VANTIR_LIBRARY));
    }
    EXPECT_EQ(startRows, (std::vector<int>{0, 0}));
}

} // namespace
