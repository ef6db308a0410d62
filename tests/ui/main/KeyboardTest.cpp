// The keyboard in the desktop application: F1 shows the help topic of the
// window or dialog in front, modal ones included; Escape closes the help
// window; the focus frame of the owner-drawn buttons stands out from their
// face; the main window's buttons and pages have accelerators; a page's
// first focus on a radio group is the button chosen.
#include "AppFixture.h"

#include <QApplication>
#include <QImage>
#include <QRadioButton>
#include <QTest>

#include <algorithm>

#include "WidgetFit.h"
#include "ui/common/ErrorDialog.h"
#include "ui/common/MessageDialog.h"
#include "ui/main/HelpWindow.h"
#include "ui/main/MainDialogIds.h"
#include "ui/main/MainFrame.h"
#include "ui/main/QuantizDialog.h"

using namespace korven;
using namespace korven::ui;
using namespace korven::ui::main_dialog;

namespace {

class Keyboard : public test::AppTest {
protected:
    void SetUp() override {
        start();
        app().frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&app().frame()));
    }
    HelpWindow& help() { return app().helpWindow(); }
    // F1 as the focused widget of the main window gets it.
    void pressF1() {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget*>(&dialog()), Qt::Key_F1);
    }
};

TEST_F(Keyboard, F1ShowsTheTopicOfThePageShown) {
    for (int number = 1; number <= kPageCount; ++number) {
        click(kPages[number - 1].button);
        pressF1();
        EXPECT_TRUE(help().isVisible()) << number;
        EXPECT_EQ(help().currentTopic(), kPages[number - 1].helpContext) << number;
        help().close();
    }
}

// After CONVERT the frame itself may have the focus: F1 still shows the
// topic of what it shows.
TEST_F(Keyboard, F1OnTheFrameShowsTheTopicOfItsView) {
    click(kPages[Events - 1].button);
    app().frame().setFocus();
    QTest::keyClick(&app().frame(), Qt::Key_F1);
    EXPECT_TRUE(help().isVisible());
    EXPECT_EQ(help().currentTopic(), kPages[Events - 1].helpContext);
}

TEST_F(Keyboard, F1InAModalDialogShowsItsTopic) {
    int topicWhileOpen = 0;
    messages_.inspect([&](MessageDialog& d) {
        QTest::keyClick(d.control<QWidget>(1), Qt::Key_F1);
        topicWhileOpen = help().isVisible() ? help().currentTopic() : 0;
    });
    ErrorDialog(&dialog(), "The file is not a MIDI file.", "MIDI File Error", 0).Execute();
    EXPECT_EQ(topicWhileOpen, 10002);
}

TEST_F(Keyboard, EscapeClosesTheHelpWindow) {
    help().showTopic(10004);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help()));
    help().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help()));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &help(), Qt::Key_Escape);
    EXPECT_FALSE(help().isVisible());
}

TEST_F(Keyboard, AltAndTheUnderlinedLetterPressesTheButton) {
    const struct {
        Qt::Key key;
        int page;
    } pages[] = {{Qt::Key_E, Events},  {Qt::Key_Q, Quantization}, {Qt::Key_O, Optimization},
                 {Qt::Key_P, Patches}, {Qt::Key_N, Channels},     {Qt::Key_M, MidiFile}};
    for (const auto& [key, page] : pages) {
        QTest::keyClick(&app().frame(), key, Qt::AltModifier);
        // A shortcut presses the button as a click does, releasing it after a moment.
        QTRY_COMPARE_WITH_TIMEOUT(dialog().currentPage(), page, 5000);
    }
    QTest::keyClick(&app().frame(), Qt::Key_H, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(help().isVisible(), 5000);
    EXPECT_EQ(help().currentTopic(), kPages[MidiFile - 1].helpContext);
}

// The pixels that change when a button takes the focus are its focus
// frame: each must stand out from the face beside it (toward the button's
// middle) by at least 3:1, as WCAG asks of the parts of a control.
TEST_F(Keyboard, TheFocusFrameOfTheOwnerDrawnButtonsStandsOutFromTheFace) {
    for (int id : {kConvertButton, kExitButton, kPages[Events - 1].button}) {
        MyButton* button = dialog().button(id);
        dialog().button(kHelpButton)->setFocus();
        const QImage without = button->grab().toImage();
        button->setFocus();
        ASSERT_TRUE(button->hasFocus()) << id;
        const QImage with = button->grab().toImage();
        ASSERT_EQ(with.size(), without.size());
        int frame = 0, standingOut = 0;
        const auto differs = [&](int x, int y) { return with.pixel(x, y) != without.pixel(x, y); };
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                if (!differs(x, y)) continue;
                ++frame;
                // The nearest unchanged pixels toward the middle, across and down.
                const int sx = x < with.width() / 2 ? 1 : -1, sy = y < with.height() / 2 ? 1 : -1;
                double least = 21;
                for (const QPoint step : {QPoint(sx, 0), QPoint(0, sy)}) {
                    QPoint p(x, y);
                    while (with.rect().contains(p) && differs(p.x(), p.y())) p += step;
                    if (with.rect().contains(p))
                        least = std::min(least, test::contrastRatio(with.pixelColor(x, y), with.pixelColor(p)));
                }
                if (least >= 3) ++standingOut;
            }
        EXPECT_GT(frame, 0) << id;
        EXPECT_GE(standingOut, frame * 95 / 100) << id << ": " << standingOut << " of " << frame;
    }
}

// The space bar on the first focus must not change the grid.
TEST_F(Keyboard, TheQuantizationPageFocusesTheGridChosen) {
    settings().Quantize = 0; // 1/64
    click(kPages[Quantization - 1].button);
    auto* page = pageWindow<QuantizDialog>();
    ASSERT_NE(page, nullptr);
    auto* chosen = page->control<QRadioButton>(QuantizDialog::kSixtyFourth);
    ASSERT_TRUE(chosen->isChecked());
    EXPECT_EQ(page->focusWidget(), chosen);
    QTest::keyClick(chosen, Qt::Key_Space);
    EXPECT_EQ(settings().Quantize, 0);
}

} // namespace
