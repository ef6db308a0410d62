/*
 * Runs ErrorDialog and YesNoDialog and checks their texts, their geometry and the number Execute
 * returns. Controls are fetched by id: 10 is the text, 11 the title, 1 OK, 6 YES, 7 NO and 998
 * Help. Execute blocks until the dialog closes, so executeWith queues the clicks and key presses
 * to happen inside its loop. HelpRecorder replaces the help handler for the length of a test and
 * notes the topics asked for.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

#include "ui/common/ErrorDialog.h"
#include "ui/common/Help.h"
#include "ui/common/YesNoDialog.h"

using namespace korven::ui;

namespace {

// Runs the dialog modally; `action` is carried out once its loop runs.
int executeWith(TemplateDialog& dialog, std::function<void()> action) {
    // The timer has to be set before Execute, which does not return until the dialog is closed; it
    // fires once that loop handles events. The lambda keeps its own copy of the action.
    QTimer::singleShot(0, &dialog, [&dialog, action] {
        // If the window does not appear, done(-1) ends the loop, and the test fails on the result
        // instead of hanging.
        if (QTest::qWaitForWindowExposed(&dialog)) action();
        else dialog.done(-1);
    });
    return dialog.Execute();
}

// The handler captures this, so the destructor has to put the previous one back before the object
// is gone. contexts is declared first and is thus built before the handler is installed.
struct HelpRecorder {
    std::vector<int> contexts;
    HelpHandler previous;
    HelpRecorder() : previous(setHelpHandler([this](int c) { contexts.push_back(c); })) {}
    ~HelpRecorder() { setHelpHandler(previous); }
};

QLabel* label(TemplateDialog& d, int id) { return d.control<QLabel>(id); }

} // namespace

TEST(ErrorDialog, ShowsTitleAndTextOnGrey) {
    ErrorDialog d(nullptr, "The file is not a MIDI file.", "MIDI File Error", 1);
    EXPECT_EQ(d.windowTitle(), "KORVEN");
    EXPECT_EQ(label(d, 11)->text(), "MIDI File Error");
    EXPECT_EQ(label(d, 10)->text(), "The file is not a MIDI file.");
    EXPECT_EQ(label(d, 10)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(d.palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(d.palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(d.control<QPushButton>(1)->text(), "OK");
    EXPECT_TRUE(d.control<QPushButton>(1)->isDefault());
}

TEST(ErrorDialog, WithHelpBothButtonsKeepTheirTemplatePlaces) {
    ErrorDialog d(nullptr, "text", "title", 1);
    const DialogUnits& u = d.units();
    auto* ok = d.control<QPushButton>(1);
    auto* help = d.control<QPushButton>(998);
    // The template rectangle is in dialog units, which depend on the font; units() turns it into
    // pixels for the comparison.
    EXPECT_EQ(ok->geometry(), u.rect(QRect(15, 47, 70, 15)));
    EXPECT_EQ(help->geometry(), u.rect(QRect(95, 47, 60, 15)));
    EXPECT_FALSE(help->isHidden());
    EXPECT_TRUE(help->isEnabled());
}

TEST(ErrorDialog, WithoutHelpOkMovesToTheMiddleSixSeventhsDown) {
    ErrorDialog d(nullptr, "text", "title", 0);
    auto* ok = d.control<QPushButton>(1);
    auto* help = d.control<QPushButton>(998);
    EXPECT_TRUE(help->isHidden());
    EXPECT_FALSE(help->isEnabled());
    EXPECT_EQ(ok->size(), d.units().size(QSize(70, 15)));
    EXPECT_EQ(ok->x(), (d.width() - ok->width()) / 2);
    // Multiplying before dividing matters in integers: with 100 free pixels this gives 85, while
    // dividing first would give 84.
    EXPECT_EQ(ok->y(), ((d.height() - ok->height()) * 6) / 7);
}

TEST(ErrorDialog, IsCentredOnTheScreen) {
    ErrorDialog d(nullptr, "text", "title", 0);
    // The available area can start away from 0,0, for example beside a panel, so its left and top
    // are added below.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(d.x(), area.left() + (area.width() - d.width()) / 2);
    EXPECT_EQ(d.y(), area.top() + (area.height() - d.height()) / 2);
}

// Escape gives 2 though no button is pressed, and Return gives 1 because OK is the default button.
TEST(ErrorDialog, ReturnsTheIdOfTheClosingButton) {
    {
        ErrorDialog d(nullptr, "text", "title", 1);
        EXPECT_EQ(executeWith(d, [&] { d.control<QPushButton>(1)->click(); }), 1);
    }
    {
        ErrorDialog d(nullptr, "text", "title", 1);
        EXPECT_EQ(executeWith(d, [&] { QTest::keyClick(&d, Qt::Key_Escape); }), 2);
    }
    {
        ErrorDialog d(nullptr, "text", "title", 0);
        EXPECT_EQ(executeWith(d, [&] { QTest::keyClick(&d, Qt::Key_Return); }), 1);
    }
}

TEST(ErrorDialog, HelpOpensTheErrorTopicAndLeavesTheDialogOpen) {
    HelpRecorder help;
    ErrorDialog d(nullptr, "text", "title", 1);
    bool openAfterHelp = false;
    const int result = executeWith(d, [&] {
        d.control<QPushButton>(998)->click();
        // Visibility is read between the two clicks, since after the OK click the dialog would be
        // closed in either case.
        openAfterHelp = d.isVisible();
        d.control<QPushButton>(1)->click();
    });
    EXPECT_TRUE(openAfterHelp);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(help.contexts, std::vector<int>{10002});
}

TEST(YesNoDialog, ShowsItsTextsAndStaysAtTheTemplatePosition) {
    YesNoDialog d(nullptr, "Overwrite the file?", "Save", 1);
    EXPECT_EQ(label(d, 11)->text(), "Save");
    EXPECT_EQ(label(d, 10)->text(), "Overwrite the file?");
    EXPECT_EQ(d.control<QPushButton>(6)->text(), "YES");
    EXPECT_EQ(d.control<QPushButton>(7)->text(), "NO");
    EXPECT_EQ(d.control<QPushButton>(998), nullptr);
    EXPECT_TRUE(d.showsHelp()); // kept, though there is no Help button
    // Unlike the error dialog this one is placed from the corner of the full screen geometry, at
    // 10,40 in dialog units.
    const QPoint screenOrigin = QGuiApplication::primaryScreen()->geometry().topLeft();
    EXPECT_EQ(d.pos(), screenOrigin + d.units().point(QPoint(10, 40)));
}

TEST(YesNoDialog, ReturnsYesNoOrCancel) {
    struct Case { const char* what; std::function<void(YesNoDialog&)> act; int result; };
    const Case cases[] = {
        {"YES", [](YesNoDialog& d) { d.control<QPushButton>(6)->click(); }, 6},
        {"NO", [](YesNoDialog& d) { d.control<QPushButton>(7)->click(); }, 7},
        {"Enter", [](YesNoDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, 6},
        {"Escape", [](YesNoDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 2},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh dialog, because the one before it has already been closed with a
        // result.
        YesNoDialog d(nullptr, "text", "title", 0);
        EXPECT_EQ(executeWith(d, [&] { c.act(d); }), c.result) << c.what;
    }
}
