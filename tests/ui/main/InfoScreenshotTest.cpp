// Renders the frame with the results dialog as its client to PNG files under
// <build>/screenshots, to be looked at: a conversion with undefined programs
// and drum notes, and one with nothing undefined and no player library.
#include "InfoFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "WidgetFit.h"
#include "ui/main/MainFrame.h"

using namespace korven;
using namespace korven::test;

namespace {

void save(QWidget& widget, const QString& name) {
    QDir().mkpath(KORVEN_SCREENSHOT_DIR);
    const QString path = QStringLiteral(KORVEN_SCREENSHOT_DIR "/%1.png").arg(test::screenshotName(name));
    ASSERT_TRUE(widget.grab().save(path)) << path.toStdString();
    EXPECT_GT(QFileInfo(path).size(), 100) << name.toStdString();
    EXPECT_EQ(test::fitReport(widget), "") << name.toStdString() << test::scaleSuffix().toStdString();
}

TEST_F(InfoTest, ScreenshotOfAConversionWithUndefinedInstruments) {
    startWithPatchSet();
    ui::InfoDialog* info = convert(knownSong());
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->playerUsable());
    QTest::qWait(10);
    save(app().frame(), "info-dialog");
}

TEST_F(InfoTest, ScreenshotWithNothingUndefinedAndPlayXmDimmed) {
    vantir::SetLibraryPath("/nonexistent/libvantir.so");
    startWithPatchSet();
    ASSERT_NE(convert(definedSong()), nullptr);
    QTest::qWait(10);
    save(app().frame(), "info-dialog-none-no-player");
}

} // namespace
