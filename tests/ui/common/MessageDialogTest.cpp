/*
 * Opens error and yes/no dialogs and checks their texts, their layout in template units, the
 * result each way of closing gives, and how they grow for long messages. Execute blocks until the
 * dialog closes, so tests that need a result go through executeWith, which queues the clicks and
 * keys beforehand. The later tests feed long run-time messages to both dialogs and measure whether
 * the whole text and the buttons are in sight. Past the height of the screen the text scrolls
 * instead.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

#include "WidgetFit.h"
#include "ui/common/ErrorDialog.h"
#include "ui/common/Help.h"
#include "ui/common/YesNoDialog.h"

using namespace korven::ui;

namespace {

// Runs the dialog modally; `action` is carried out once its loop runs.
int executeWith(TemplateDialog& dialog, std::function<void()> action) {
    // Queued before Execute because nothing after that call runs until the dialog is closed. The
    // action has to close the dialog itself, or the loop goes on. If the window never appears,
    // done(-1) ends the loop with a result no test expects, so the test fails instead of hanging.
    QTimer::singleShot(0, &dialog, [&dialog, action] {
        if (QTest::qWaitForWindowExposed(&dialog)) action();
        else dialog.done(-1);
    });
    return dialog.Execute();
}

// Puts its own help handler in place for its lifetime and gives the previous one back at the end,
// so later tests are not affected. The handler keeps a pointer to this object, so the recorder
// must stay where it was built.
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
    // The window title is fixed; the title handed to the constructor, after the text, goes into
    // label 11.
    EXPECT_EQ(d.windowTitle(), "KORVEN");
    EXPECT_EQ(label(d, 11)->text(), "MIDI File Error");
    EXPECT_EQ(label(d, 10)->text(), "The file is not a MIDI file.");
    // The mask leaves out the vertical and wrapping flags, which may be set as well.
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
    // The template numbers are converted by the dialog's own units, so no pixel sizes are fixed
    // here.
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
    // Multiplied before it is divided, as the order matters in whole numbers: 55 free pixels give
    // 330 / 7 = 47, while 55 / 7 * 6 would give 42.
    EXPECT_EQ(ok->y(), ((d.height() - ok->height()) * 6) / 7);
}

TEST(ErrorDialog, IsCentredOnTheScreen) {
    ErrorDialog d(nullptr, "text", "title", 0);
    // The available area may start away from 0, 0 where a panel takes up an edge, hence the added
    // left and top.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(d.x(), area.left() + (area.width() - d.width()) / 2);
    EXPECT_EQ(d.y(), area.top() + (area.height() - d.height()) / 2);
}

TEST(ErrorDialog, ReturnsTheIdOfTheClosingButton) {
    {
        ErrorDialog d(nullptr, "text", "title", 1);
        EXPECT_EQ(executeWith(d, [&] { d.control<QPushButton>(1)->click(); }), 1);
    }
    {
        ErrorDialog d(nullptr, "text", "title", 1);
        // Escape gives 2, which sets it apart from OK.
        EXPECT_EQ(executeWith(d, [&] { QTest::keyClick(&d, Qt::Key_Escape); }), 2);
    }
    {
        ErrorDialog d(nullptr, "text", "title", 0);
        // Return is sent to the dialog and not to a button, so this also shows that OK is the
        // default when Help is hidden.
        EXPECT_EQ(executeWith(d, [&] { QTest::keyClick(&d, Qt::Key_Return); }), 1);
    }
}

TEST(ErrorDialog, HelpOpensTheErrorTopicAndLeavesTheDialogOpen) {
    HelpRecorder help;
    ErrorDialog d(nullptr, "text", "title", 1);
    bool openAfterHelp = false;
    const int result = executeWith(d, [&] {
        d.control<QPushButton>(998)->click();
        // Read inside the loop, between the two clicks: once Execute has returned the dialog is
        // closed in either case.
        openAfterHelp = d.isVisible();
        d.control<QPushButton>(1)->click();
    });
    EXPECT_TRUE(openAfterHelp);
    EXPECT_EQ(result, 1);
    // Comparing the whole vector also shows that help was asked for just once.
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
    // The full screen's corner, not the available area's: this dialog stands at its template
    // position of 10, 40 and is not centred like the error box.
    const QPoint screenOrigin = QGuiApplication::primaryScreen()->geometry().topLeft();
    EXPECT_EQ(d.pos(), screenOrigin + d.units().point(QPoint(10, 40)));
}

TEST(YesNoDialog, ReturnsYesNoOrCancel) {
    struct Case { const char* what; std::function<void(YesNoDialog&)> act; int result; };
    // Enter counts as YES. Escape gives 2 and not 7, so a caller can tell a cancelled question
    // from a NO.
    const Case cases[] = {
        {"YES", [](YesNoDialog& d) { d.control<QPushButton>(6)->click(); }, 6},
        {"NO", [](YesNoDialog& d) { d.control<QPushButton>(7)->click(); }, 7},
        {"Enter", [](YesNoDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, 6},
        {"Escape", [](YesNoDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 2},
    };
    for (const Case& c : cases) {
        YesNoDialog d(nullptr, "text", "title", 0);
        EXPECT_EQ(executeWith(d, [&] { c.act(d); }), c.result) << c.what;
    }
}

// ---- messages made at run time: the longest error texts, with a path of 200 characters ----

namespace {

// A path of exactly 200 characters, of long directory names.
QString longPath() {
    QString path = QStringLiteral("/media/usb/A very long directory name for testing how the message dialog "
                                  "copes/Another folder with a long name/");
    while (path.size() < 196) path += QLatin1Char('x');
    return path + QStringLiteral(".XM");
}

// Without the break opportunities the dialog adds to long words.
QString withoutBreaks(QString text) { return text.remove(QChar(0x200B)); }

// The name is printed when a check fails, to tell which message it was.
struct LongMessage {
    const char* name;
    QString text;
};

std::vector<LongMessage> longMessages() {
    const QString path = longPath();
    // No space and no slash, so the text offers no natural place to wrap.
    const QString unbroken = QString(200, QLatin1Char('w'));
    return {
        {"FailedSave", "Can't create the file\n" + path + ": Read-only file system"},
        {"ModuleWouldReplaceMidi", "The module would replace the MIDI file it is made from - " + path + " is " + path},
        {"PatchSaveFailed",
         "Can't write patch file - " + path + "\nThe file could not be written: No space left on device"},
        {"PathTooLong", QStringLiteral("The path of this file is longer than 4095 characters; move the file to a "
                                       "directory with a shorter path to use it.")},
        {"OneWordWithoutSlashes", "Can't open the file " + unbroken + ": Permission denied"},
    };
}

// The whole message is in sight: every line inside the label, the label
// inside the dialog, the dialog on the screen, nothing cut.
void expectWholeMessage(MessageDialog& d, const QString& text, const char* name) {
    // The checks below need the label, so a missing one ends this helper; the calling test still
    // carries on.
    QLabel* message = d.control<QLabel>(10);
    ASSERT_NE(message, nullptr);
    // The label holds zero-width spaces that let long words wrap. They are taken out before
    // comparing, as they are no part of the message.
    EXPECT_EQ(withoutBreaks(message->text()), text) << name;
    EXPECT_FALSE(d.scrolls()) << name;
    const QRect area = d.screen()->availableGeometry();
    EXPECT_LE(d.width(), area.width()) << name;
    EXPECT_LE(d.height(), area.height()) << name;
    // Either corner will do: with a title bar and borders the frame starts further up and left
    // than the dialog's own area.
    EXPECT_TRUE(area.contains(d.frameGeometry().topLeft()) || area.contains(d.geometry().topLeft())) << name;
    // Lays the text out again at the label's width with wrapping on. A result higher than the
    // label means lines are cut off; a wider one means a word that could not be broken.
    const QRect needed = message->fontMetrics().boundingRect(message->contentsRect(),
                                                             Qt::TextWordWrap | Qt::TextExpandTabs, message->text());
    EXPECT_LE(needed.width(), message->width()) << name;
    EXPECT_LE(needed.height(), message->height()) << name;
    EXPECT_TRUE(d.rect().contains(message->geometry())) << name;
    // These ids cover both dialogs. control() gives null for a button the dialog does not have,
    // and a hidden Help button needs no room.
    for (int id : {1, 6, 7, 998}) {
        auto* button = d.control<QPushButton>(id);
        if (!button || button->isHidden()) continue;
        EXPECT_TRUE(d.rect().contains(button->geometry())) << name << " button " << id;
        // QRect::bottom() is the last row inside: a label at 20 with a height of 30 ends at 49.
        EXPECT_GE(button->y(), message->geometry().bottom()) << name << " button " << id;
    }
    EXPECT_EQ(korven::test::fitReport(d), "") << name << korven::test::scaleSuffix().toStdString();
}

} // namespace

TEST(MessageDialogFit, ErrorBoxesGrowToShowTheLongestRunTimeTextsWhole) {
    for (const LongMessage& m : longMessages()) {
        // Both layouts are tried, as OK moves to the middle when there is no Help button.
        for (int16_t help : {int16_t(0), int16_t(1)}) {
            ErrorDialog d(nullptr, m.text, "File Error", help);
            d.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
            expectWholeMessage(d, m.text, m.name);
            // text() gives the message as it was passed in, without the added break marks that the
            // label carries.
            EXPECT_EQ(d.text(), m.text);
        }
    }
}

TEST(MessageDialogFit, QuestionBoxesGrowToo) {
    for (const LongMessage& m : longMessages()) {
        YesNoDialog d(nullptr, m.text + "\nReplace it?", "Save", 0);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        expectWholeMessage(d, m.text + "\nReplace it?", m.name);
    }
}

TEST(MessageDialogFit, ATextLongerThanTheScreenScrollsAndTheButtonsStayInSight) {
    QStringList lines;
    // Enough lines to be higher than the screen, so growing alone cannot show them.
    for (int i = 0; i < 200; ++i) lines << QStringLiteral("Line %1 of a report that goes on and on").arg(i);
    ErrorDialog d(nullptr, lines.join(QLatin1Char('\n')), "Report", 1);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_TRUE(d.scrolls());
    const QRect area = d.screen()->availableGeometry();
    EXPECT_LE(d.height(), area.height());
    EXPECT_LE(d.width(), area.width());
    for (int id : {1, 998}) EXPECT_TRUE(d.rect().contains(d.control<QPushButton>(id)->geometry())) << id;
    auto* scroll = d.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // A maximum above 0 means that the text is higher than the part in view, so there is something
    // to scroll to.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // The dialog is already on the screen here; Execute must still run its loop and return the
    // button's id.
    EXPECT_EQ(executeWith(d, [&] { d.control<QPushButton>(1)->click(); }), 1);
}

TEST(MessageDialogFit, ShortTextsKeepTheTemplateSize) {
    ErrorDialog d(nullptr, "There are no samples to optimize!", "Sample Optimizations", 0);
    // 170 by 65 is the template's size: the dialog grows only when the text needs it, and the
    // label's text gets no break marks here.
    EXPECT_EQ(d.size(), d.units().size(QSize(170, 65)));
    EXPECT_EQ(d.control<QLabel>(10)->text(), "There are no samples to optimize!");
}

TEST(Screenshots, MessageDialogWithALongPath) {
    const QString text = "Can't create the file\n" + longPath() + ": Read-only file system";
    ErrorDialog d(nullptr, text, "File Error", 1);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // save() does not create missing directories, so the directory has to be there first.
    QDir().mkpath(KORVEN_SCREENSHOT_DIR);
    const QString path =
        QStringLiteral(KORVEN_SCREENSHOT_DIR "/%1.png").arg(korven::test::screenshotName("error-dialog-long-path"));
    EXPECT_TRUE(d.grab().save(path)) << path.toStdString();
}
