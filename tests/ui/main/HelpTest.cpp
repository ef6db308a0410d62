// The help pages and the help window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <cctype>
#include <functional>
#include <memory>

#include "ui/common/ErrorDialog.h"
#include "ui/common/Help.h"
#include "ui/common/MessageDialogIds.h"
#include "ui/common/WAVFileDialog.h"
#include "ui/main/HelpWindow.h"

using namespace korven::ui;

namespace {

// Reads a page from the program's Qt resources, where the file name is the context number, so
// 10013 is :/help/10013.html. A page that can't be opened gives an empty string, which then fails
// the title and content checks instead of stopping the test.
QString topicText(int context) {
    QFile file(QStringLiteral(":/help/%1.html").arg(context));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The parameter is a help context number; the class is empty because TEST_P needs a fixture type
// of its own.
class HelpTopic : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(HelpTopic, HasATitledPageWhoseLinksLeadToTopics) {
    const int context = GetParam();
    ASSERT_TRUE(HelpWindow::hasTopic(context));
    const QString html = topicText(context);
    EXPECT_TRUE(html.contains(QRegularExpression("<title>[^<]+</title>"))) << context;
    // Captures what stands between the quotes, so href="10003.html" yields 10003.html.
    const QRegularExpression link("href=\"([^\"]+)\"");
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QString target = it.next().captured(1);
        // Anchored at both ends: a link must be five digits and .html and nothing else, so a web
        // address or a link with a fragment such as 10003.html#top fails here. The ASSERT stops
        // the loop before a number is taken from a failed match.
        const QRegularExpression topicLink("^(\\d{5})\\.html$");
        const auto m = topicLink.match(target);
        ASSERT_TRUE(m.hasMatch()) << context << ": " << target.toStdString();
        EXPECT_TRUE(HelpWindow::hasTopic(m.captured(1).toInt())) << context << ": " << target.toStdString();
    }
}

// Range leaves out its end, so this covers 10001 to 10018. A new topic number needs the end
// raised.
INSTANTIATE_TEST_SUITE_P(EveryContextNumber, HelpTopic, ::testing::Range(10001, 10019));

TEST(HelpWindow, ShowsTheTopicAndFollowsLinks) {
    HelpWindow help;
    help.showTopic(10013);
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.currentTopic(), 10013);
    EXPECT_EQ(help.currentTitle(), "Quantization page");
    EXPECT_TRUE(help.windowTitle().contains("Quantization page"));
    // Moves the browser itself, as a click on a link would, without showTopic(). The current topic
    // therefore has to follow the browser's source, and backward() below depends on this step
    // having entered the history.
    help.browser()->setSource(QUrl("10003.html"));
    EXPECT_EQ(help.currentTopic(), 10003);
    help.browser()->backward();
    EXPECT_EQ(help.currentTopic(), 10013);
}

TEST(HelpWindow, ANumberWithoutTopicSaysSo) {
    HelpWindow help;
    // A number without a page still becomes the current topic, and the text shown names it. The
    // call after it checks that the window goes on to a real topic from that state.
    help.showTopic(12345);
    EXPECT_EQ(help.currentTopic(), 12345);
    EXPECT_TRUE(help.browser()->toPlainText().contains("12345"));
    help.showTopic(10010);
    EXPECT_EQ(help.currentTopic(), 10010);
}

TEST(HelpWindow, TheErrorDialogsHelpButtonOpensTheErrorTopic) {
    HelpWindow help;
    // The handler is shared by the whole program and holds a reference to the local help window,
    // so the previous one is kept and put back before the window is destroyed.
    const HelpHandler previous = setHelpHandler([&help](int context) { help.showTopic(context); });
    ErrorDialog dialog(nullptr, "The file is not a MIDI file.", "MIDI File Error", 1);
    dialog.control<QPushButton>(998)->click();
    EXPECT_EQ(help.currentTopic(), 10002);
    setHelpHandler(previous);
}

// Help from a modal dialog: the help window belongs to that dialog (so the
// window manager keeps it on top of it) and takes clicks while the dialog
// still waits for its answer. The clicks go through the window system, where
// modality blocks other windows.
namespace {

// Finds the first button with exactly this caption, or gives nullptr. The result goes straight
// into clickThroughWindow(), which dereferences it, so the caption has to match the one in the
// help window.
QPushButton* helpButton(HelpWindow& help, const char* caption) {
    for (QPushButton* b : help.findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

// Clicks the middle of the button, translated to its window's coordinates, because the event is
// sent to the QWindow and not to the widget. The window handle exists once the window has been
// created natively, so the window must have been shown. A failed ASSERT leaves this helper but not
// the calling test.
void clickThroughWindow(QWidget* button) {
    QWindow* window = button->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint at = button->mapTo(button->window(), button->rect().center());
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
}

// One dialog to ask for help from: what names the case in messages and in the test's name, make
// builds the dialog for an owner, helpId is its Help button and topic the context that button must
// open.
struct HelpFromModal {
    const char* what;
    std::function<TemplateDialog*(QWidget*)> make;
    int helpId;
    int topic;
};

class HelpFromModalDialog : public ::testing::TestWithParam<HelpFromModal> {};

} // namespace

TEST_P(HelpFromModalDialog, StaysUsableAndOnTopWhileTheDialogRuns) {
    const HelpFromModal& c = GetParam();
    HelpWindow help;
    const HelpHandler previous = setHelpHandler([&help](int context) { help.showTopic(context); });
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    // Declared after owner, so it is destroyed first. The other way round, an owner that is the
    // dialog's Qt parent would delete it and the unique_ptr would delete it again.
    std::unique_ptr<TemplateDialog> dialog(c.make(&owner));
    int topicInHelp = 0;
    int topicAfterContents = 0;
    QWindow* helpOwner = nullptr;
    bool blockedDialogStillOpen = false;
    // Execute() doesn't return until the dialog is done, so the clicks are queued beforehand and
    // run from the dialog's own event loop. The lambda notes what it sees in locals, and the
    // checks follow once the loop has ended.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(dialog->control<QAbstractButton>(c.helpId), Qt::LeftButton);
        topicInHelp = help.currentTopic();
        helpOwner = help.windowHandle() ? help.windowHandle()->transientParent() : nullptr;
        clickThroughWindow(helpButton(help, "Contents"));
        topicAfterContents = help.currentTopic();
        // Has to be read before done(), which hides the dialog and ends its modality.
        blockedDialogStillOpen = dialog->isVisible() && QApplication::activeModalWidget() == dialog.get();
        dialog->done(2);
    });
    dialog->Execute();
    setHelpHandler(previous);
    EXPECT_EQ(topicInHelp, c.topic) << c.what;
    EXPECT_TRUE(blockedDialogStillOpen) << c.what;
    EXPECT_EQ(helpOwner, dialog->windowHandle()) << c.what << ": the help window is the dialog's";
    EXPECT_EQ(topicAfterContents, kHelpContentsContext) << c.what << ": Contents was clicked";
    help.close();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, HelpFromModalDialog,
                         ::testing::Values(HelpFromModal{"error message",
                                                         [](QWidget* owner) -> TemplateDialog* {
                                                             return new ErrorDialog(owner, "Something failed.",
                                                                                    "Conversion Error", 1);
                                                         },
                                                         message::kHelp, kMessageDialogHelpContext},
                                           HelpFromModal{"WAVE browser",
                                                         [](QWidget* owner) -> TemplateDialog* {
                                                             // Statics outlive this lambda, so a dialog that
                                                             // holds on to the path or the options still finds
                                                             // them when it runs later.
                                                             static std::string file = "/";
                                                             static korven::WaveReadOptions options;
                                                             return new WAVFileDialog(owner, file, options,
                                                                                      "Choose a WAVE",
                                                                                      WavePreviewConfig{"dummy"});
                                                         },
                                                         WAVFileDialog::kHelpButton, kWaveDialogHelpContext}),
                         [](const ::testing::TestParamInfo<HelpFromModal>& param) {
                             // GoogleTest takes letters, digits and underscores in a parameter
                             // name, so "error message" becomes "error_message". The cast is
                             // needed because isalnum is undefined for negative char values.
                             std::string name = param.param.what;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The Patches page's Import takes SoundFonts and TiMidity++ configurations
// as well as UltraSound files: its help says so, and what each import does.
TEST(HelpPages, ThePatchesPageDescribesTheSoundFontAndTimidityImports) {
    // Both topics have to name the two kinds of import and their file patterns, so a change to one
    // page must be carried over to the other.
    for (int context : {10005, 10015}) {
        const QString html = topicText(context);
        EXPECT_TRUE(html.contains("SoundFont")) << context;
        EXPECT_TRUE(html.contains("TiMidity++")) << context;
        EXPECT_TRUE(html.contains("*.sf2")) << context;
        EXPECT_TRUE(html.contains("*.cfg")) << context;
    }
    const QString patches = topicText(10015);
    EXPECT_TRUE(patches.contains("bank 0")) << "what the SoundFont import makes of the presets";
    EXPECT_TRUE(patches.contains("drumset 0")) << "what the TiMidity++ import makes of the drums";
    EXPECT_FALSE(topicText(10017).contains("of the peak")) << "trigger levels are of full scale";
}
