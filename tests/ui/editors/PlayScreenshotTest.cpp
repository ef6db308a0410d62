// Renders the playback dialog while it plays, the device choice and the
// sample optimisations dialog to PNG files under <build>/screenshots, to be
// looked at.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "ConversionFixture.h"
#include "ModalWatcher.h"
#include "PlayTestSupport.h"
#include "WidgetFit.h"
#include "ui/common/DeviceDialog.h"
#include "ui/common/VantirDialog.h"
#include "ui/editors/SampleOptDialog.h"

using namespace korven;
using namespace korven::test;
using namespace korven::ui;

namespace {

// A failed ASSERT leaves only this function. The dialog handlers that call it still go on to click
// their button, so the modal dialog closes and the test does not hang.
void save(QWidget& widget, const char* name) {
    // Dialogs caught by a watcher are already on screen, while the one in SampleOptimizations is
    // first shown here.
    if (!widget.isVisible()) widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QDir().mkpath(KORVEN_SCREENSHOT_DIR);
    const QString path = QStringLiteral(KORVEN_SCREENSHOT_DIR "/%1.png").arg(test::screenshotName(QString(name)));
    ASSERT_TRUE(widget.grab().save(path)) << path.toStdString();
    EXPECT_GT(QFileInfo(path).size(), 100) << name;
    // An empty report means that the fit check found nothing to complain about.
    EXPECT_EQ(test::fitReport(widget), "") << name << test::scaleSuffix().toStdString();
}

} // namespace

TEST(PlayScreenshots, PlaybackAndDeviceChoice) {
    // The library choice is made before the dialog exists and stays in force until the test ends.
    UsesPlayerLibrary library(VANTIR_LIBRARY);
    ConversionFixture fixture;
    ASSERT_TRUE(fixture.converted()) << fixture.firstMessage();
    ASSERT_TRUE(fixture.conversion().Compile());
    ModalWatcher watcher;
    watcher.on<DeviceDialog>([](DeviceDialog& d) {
        save(d, "device-dialog");
        clickButton(d, DeviceDialog::kOk);
    });
    watcher.on<VantirDialog>([](VantirDialog& d) {
        // Waiting keeps the event loop running, so playback moves on and the picture shows the
        // dialog at work.
        QTest::qWait(1500);
        save(d, "vantir-dialog");
        clickButton(d, VantirDialog::kOk);
    });
    QWidget owner;
    VantirDialog dialog(&owner, fixture.conversion());
    EXPECT_EQ(dialog.Execute(), 1);
    // The device is chosen first, and only then does the playback dialog appear.
    EXPECT_EQ(watcher.seen(), (std::vector<std::string>{"DeviceDialog", "VantirDialog"}));
}

TEST(PlayScreenshots, PlaybackFailure) {
    UsesPlayerLibrary library(VANTIR_NO_MODE_LIBRARY);
    ConversionFixture fixture;
    ASSERT_TRUE(fixture.converted()) << fixture.firstMessage();
    ASSERT_TRUE(fixture.conversion().Compile());
    ModalWatcher watcher;
    watcher.on<DeviceDialog>([](DeviceDialog& d) { clickButton(d, DeviceDialog::kOk); });
    watcher.on<ErrorDialog>([](ErrorDialog& d) {
        save(d, "vantir-error");
        clickButton(d, 1);
    });
    VantirDialog dialog(nullptr, fixture.conversion());
    // With this library playback ends in the error dialog, and Execute() returns 2 instead of the
    // 1 of a normal end.
    EXPECT_EQ(dialog.Execute(), 2);
}

TEST(PlayScreenshots, SampleOptimizations) {
    ConversionFixture fixture(OptRemoveUnusedDrumSamples);
    ASSERT_TRUE(fixture.converted()) << fixture.firstMessage();
    SampleOptDialog dialog(nullptr, fixture.settings(), fixture.stats());
    // Resampling is switched on and the percentage moved one page down, so the picture shows
    // edited values rather than the initial ones.
    dialog.box(SampleOptDialog::kResampleBox)->click();
    dialog.percentBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    save(dialog, "sample-opt-dialog");
    dialog.instrumentList()->setCurrentRow(1);
    // The second picture shows the same list with paths, which are longer than the names and test
    // the layout harder.
    dialog.setInstrumentNames(false);
    save(dialog, "sample-opt-dialog-paths");
}
