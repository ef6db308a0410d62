// Renders the main window with each of its pages, the conversion summary and
// the help window to PNG files under <build>/screenshots, to be looked at.
#include "AppFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "WidgetFit.h"
#include "fixtures/MidiWriter.h"
#include "ui/common/DisplayColors.h"
#include "ui/main/HelpWindow.h"
#include "ui/main/MainDialogIds.h"
#include "ui/main/MainFrame.h"

using namespace korven;
using namespace korven::ui;
using namespace korven::ui::main_dialog;
namespace fs = std::filesystem;

namespace {

// Grabs the widget into a PNG and fails when the file is 100 bytes or smaller, or when fitReport()
// names a clipped or overlapped text. The ASSERT leaves only this function, so the calling test
// goes on after a failed save.
void save(QWidget& widget, const QString& name) {
    QDir().mkpath(KORVEN_SCREENSHOT_DIR);
    const QString path = QStringLiteral(KORVEN_SCREENSHOT_DIR "/%1.png").arg(test::screenshotName(name));
    ASSERT_TRUE(widget.grab().save(path)) << path.toStdString();
    EXPECT_GT(QFileInfo(path).size(), 100) << name.toStdString();
    EXPECT_EQ(test::fitReport(widget), "") << name.toStdString() << test::scaleSuffix().toStdString();
}

class Screenshots : public test::AppTest {
protected:
    // Needs start() first, because settings() reaches through the running main dialog.
    void fillDirectory() {
        fs::create_directories(dir_.path() / "classics");
        fs::create_directories(dir_.path() / "games");
        test::MidiWriter w(96, 1);
        w.track().name("Conductor").tempo(500000);
        w.track().name("Grand Piano").program(1, 0).noteOn(1, 60, 100).wait(96).noteOff(1, 60);
        w.track().name("Strings & Pads").program(2, 48).noteOn(2, 64, 100).wait(96).noteOff(2, 64);
        w.track().name("Drums").noteOn(10, 36, 100).wait(96).noteOff(10, 36);
        // The three files hold the same song and differ only in name.
        for (const char* name : {"canyon.mid", "passport.mid", "town.mid"}) writeMidi(name, w.bytes());
        setText(settings().MidiFile, dir_.file("passport.mid"));
    }
};

// In page order: page n takes entry n - 1, so page 1 is saved as "main-1-midi-file". A page added
// to kPages needs its name at the same place here.
const char* const kPageNames[] = {"midi-file", "channels", "events", "quantization", "optimization", "patches"};

} // namespace

TEST_F(Screenshots, EveryPage) {
    start();
    fillDirectory();
    for (int n = kPageCount; n >= 1; --n) { // the MIDI File page last, so that it is read again
        click(kPages[n - 1].button);
        QTest::qWait(10);
        save(app().frame(), QStringLiteral("main-%1-%2").arg(n).arg(kPageNames[n - 1]));
    }
}

TEST_F(Screenshots, FlatFacesOnADisplayOf256Colours) {
    start();
    const int32_t previous = displayColorCount();
    setDisplayColorCount(256);
    click(kPages[Events - 1].button);
    // update() only asks for a repaint; the wait below lets the event loop carry it out before the
    // grab.
    app().frame().update();
    QTest::qWait(10);
    save(app().frame(), "main-256-colours");
    // The colour count is not part of the fixture and would stay at 256 for later tests in this
    // process. A failed ASSERT in save() does not skip this line.
    setDisplayColorCount(previous);
}

TEST_F(Screenshots, ConversionSummary) {
    start();
    fillDirectory();
    click(kConvertButton);
    // Any message box during the conversion fails the test. seen()[0] is evaluated only on
    // failure, when the list has an entry.
    ASSERT_TRUE(messages_.seen().empty()) << messages_.seen()[0].text;
    QTest::qWait(10);
    save(app().frame(), "main-conversion-summary");
    dialog().endConversion();
}

TEST_F(Screenshots, HelpWindow) {
    start();
    app().helpWindow().showTopic(10010);
    // The help window is a window of its own, so start() waiting for the frame does not cover it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app().helpWindow()));
    save(app().helpWindow(), "help-window");
}
