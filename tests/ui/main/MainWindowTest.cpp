// The frame and the main dialog: caption and fixed size, page buttons and
// page switching, HELP per page, closing, and the settings at start and exit.
#include "AppFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "ui/common/ProgressGadget.h"
#include "ui/main/BusyFlag.h"
#include "ui/main/ChannelsDialog.h"
#include "ui/main/EventsDialog.h"
#include "ui/main/HelpWindow.h"
#include "ui/main/MainDialogIds.h"
#include "ui/main/MainFrame.h"
#include "ui/main/QuantizDialog.h"

using namespace korven;
using namespace korven::ui;
using namespace korven::ui::main_dialog;

namespace {

// Starts the application through the fixture and looks at the frame and the main dialog from
// outside: sizes and captions, the page shown, help, and what an exit writes. Pages are numbered
// from 1, so page n is kPages[n - 1]. A page has a window only while it is shown, which is why
// pageWindow() is asked again after a switch. Tests that need a settings file write it before
// start(), and those that check the written file call stop() before they read KORVEN.INI.
class MainWindow : public test::AppTest {};

} // namespace

TEST_F(MainWindow, FrameHasTheCaptionTheNoticeAndTheMainDialogsSize) {
    start();
    MainFrame& frame = app().frame();
    EXPECT_EQ(frame.windowTitle(), "KORVEN v1.4");
    EXPECT_EQ(frame.client(), &dialog());
    // The size is given in dialog units and converted by the dialog itself, so no pixel count is
    // fixed here. The bar below adds to the height alone: frame and dialog are equally wide.
    EXPECT_EQ(dialog().size(), dialog().units().size(QSize(251, 179)));
    EXPECT_EQ(frame.size(), dialog().size() + QSize(0, frame.bottomBarHeight()));
    EXPECT_GE(frame.bottomBarHeight(), MainFrame::kBottomBarHeight);
    EXPECT_EQ(frame.minimumSize(), frame.maximumSize()); // no sizing
    EXPECT_TRUE(frame.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(frame.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(frame.bottomBar()->text(), kProductNotice);
    EXPECT_EQ(frame.bottomBar()->geometry(), QRect(0, dialog().height(), frame.width(), frame.bottomBarHeight()));
}

TEST_F(MainWindow, NineOwnerDrawnButtonsAndTheMidiFilePageAtStart) {
    start();
    // The ampersands belong to the expected texts. Qt takes the letter after one as the
    // accelerator, so a moved or lost ampersand fails here as well.
    const std::vector<std::pair<int, QString>> buttons = {{1, "&CONVERT"},      {2, "E&XIT"},
                                                          {998, "&HELP"},       {10002, "&MIDI File"},
                                                          {10000, "Cha&nnels"}, {10001, "&Events"},
                                                          {10005, "&Quantiz."}, {10003, "&Optimiz."},
                                                          {10004, "&Patches"}};
    for (const auto& [id, text] : buttons) {
        ASSERT_NE(dialog().button(id), nullptr) << id;
        EXPECT_EQ(dialog().button(id)->text().toStdString(), text.toStdString());
    }
    EXPECT_EQ(dialog().currentPage(), MidiFile);
    EXPECT_TRUE(dialog().button(10002)->isActive());
    for (int id : {10000, 10001, 10005, 10003, 10004}) EXPECT_FALSE(dialog().button(id)->isActive()) << id;
}

TEST_F(MainWindow, StartingMaximisedShowsTheFrameAtItsFixedSize) {
    start();
    const QSize fixed = app().frame().size();
    app().frame().showMaximized();
    // The change of window state may reach the frame as an event, so pending events are handled
    // before the state and the size are read.
    QApplication::processEvents();
    EXPECT_FALSE(app().frame().windowState() & Qt::WindowMaximized);
    EXPECT_EQ(app().frame().size(), fixed);
}

TEST_F(MainWindow, PageButtonsShowOnePageAtATimeAndMarkIt) {
    start();
    for (int n = 1; n <= kPageCount; ++n) {
        click(kPages[n - 1].button);
        EXPECT_EQ(dialog().currentPage(), n);
        // Going through all pages for each page shown also catches a button left marked or a
        // window left behind by the page before.
        for (int m = 1; m <= kPageCount; ++m) {
            EXPECT_EQ(dialog().button(kPages[m - 1].button)->isActive(), m == n) << n << " " << m;
            EXPECT_EQ(dialog().page(m).window() != nullptr, m == n) << n << " " << m;
        }
        TemplateDialog* window = dialog().page(n).window();
        EXPECT_EQ(window->parentWidget(), &dialog());
        // In dialog units the page starts at 40, below the buttons, and is 137 high. It ends at
        // 177, inside the dialog's 179.
        EXPECT_EQ(window->pos(), dialog().units().point(QPoint(0, 40)));
        EXPECT_EQ(window->size(), dialog().units().size(QSize(251, 137)));
    }
}

TEST_F(MainWindow, TheButtonOfThePageShownOnlyMovesTheFocus) {
    start();
    click(kPages[Quantization - 1].button);
    // A QPointer turns null when its window is deleted. A plain pointer could equal that of a
    // rebuilt window placed at the same address, and the comparison below would then prove
    // nothing.
    QPointer<TemplateDialog> window = dialog().page(Quantization).window();
    QuantizDialog* quantiz = pageWindow<QuantizDialog>();
    quantiz->button(QuantizDialog::kRoundDown)->setFocus();
    // Move the focus out of the page first, so that the click starts from a button of the main
    // dialog.
    dialog().button(kExitButton)->setFocus();
    click(kPages[Quantization - 1].button);
    EXPECT_EQ(dialog().page(Quantization).window(), window.data()); // not built again
    ASSERT_NE(window->focusWidget(), nullptr);
    EXPECT_TRUE(window->isAncestorOf(window->focusWidget()));
}

TEST_F(MainWindow, SwitchingPagesKeepsEveryValue) {
    start();
    click(kPages[Channels - 1].button);
    pageWindow<ChannelsDialog>()->channelCountBox()->setCurrentIndex(8); // "16"
    click(kPages[Events - 1].button);
    EventsDialog* events = pageWindow<EventsDialog>();
    QTest::mouseClick(events->onBox(EventsDialog::kHoldBox), Qt::LeftButton);
    events->bar(EventsDialog::kBoostBar)->setValue(55);
    click(kPages[Quantization - 1].button);
    QTest::mouseClick(pageWindow<QuantizDialog>()->button(QuantizDialog::kSixteenth), Qt::LeftButton);

    click(kPages[Channels - 1].button);
    EXPECT_EQ(pageWindow<ChannelsDialog>()->channelCountBox()->currentText(), "16");
    click(kPages[Events - 1].button);
    // The earlier pointer belongs to the window given up when the page was left, so it must be
    // fetched anew.
    events = pageWindow<EventsDialog>();
    EXPECT_TRUE(events->onBox(EventsDialog::kHoldBox)->isChecked());
    EXPECT_EQ(events->bar(EventsDialog::kBoostBar)->value(), 55);
    EXPECT_EQ(events->valueText(EventsDialog::kBoostValue), "55%");
    click(kPages[Quantization - 1].button);
    EXPECT_TRUE(pageWindow<QuantizDialog>()->button(QuantizDialog::kSixteenth)->isChecked());
    // Channels holds the number shown, 16, and not its list index 8. Quantize holds a code
    // instead, 2 for the sixteenth.
    EXPECT_EQ(settings().Channels, 16);
    EXPECT_EQ(settings().Hold, 1);
    EXPECT_EQ(settings().VolumeBoost, 55);
    EXPECT_EQ(settings().Quantize, 2);
}

// The parameter is the page number, counted from 1.
class PageHelp : public test::AppTest, public ::testing::WithParamInterface<int> {};

TEST_P(PageHelp, HelpOpensTheTopicOfThePageShown) {
    const int n = GetParam();
    start();
    click(kPages[n - 1].button);
    click(kHelpButton);
    EXPECT_TRUE(app().helpWindow().isVisible());
    EXPECT_EQ(app().helpWindow().currentTopic(), kPages[n - 1].helpContext);
    EXPECT_FALSE(app().helpWindow().currentTitle().isEmpty());
}

// Range leaves out its end, so the + 1 is needed to include the last page.
INSTANTIATE_TEST_SUITE_P(EveryPage, PageHelp, ::testing::Range(1, kPageCount + 1));

// PageHelp compares with the table kPages and would follow a wrong entry there. This test pins the
// number itself.
TEST_F(MainWindow, HelpOnTheQuantizationPageOpensContext10013) {
    start();
    click(kPages[Quantization - 1].button);
    click(kHelpButton);
    EXPECT_EQ(app().helpWindow().currentTopic(), 10013);
}

TEST_F(MainWindow, ClosingIsRefusedWhileBusy) {
    start();
    setApplicationBusy(true);
    EXPECT_FALSE(app().frame().close());
    EXPECT_TRUE(app().frame().isVisible());
    // The busy state is set by a free function and not on the frame, so it has to be cleared
    // before the same frame agrees to close.
    setApplicationBusy(false);
    EXPECT_TRUE(app().frame().close());
    EXPECT_FALSE(app().frame().isVisible());
}

// Discard at the question about the changed patch set: the settings are
// written, the patch set file is left as it was.
TEST_F(MainWindow, ExitWritesTheSettingsAndDiscardLeavesThePatchSetAlone) {
    const std::string patchFile = dir_.file("mine.kvp");
    test::writeTextFile(patchFile, "[Patches]\r\nName0=Piano\r\nInst0=piano.xi\r\n");
    // DefTempo is not touched by the test. Finding it again at the end shows that writing the
    // settings keeps values nobody edited.
    writeSettingsFile("PatchConfigFile=" + patchFile + "\r\nDefTempo=140\r\n");
    start();
    ASSERT_STREQ(settings().ProgramName[0], "Piano");
    setText(settings().ProgramName[0], "Changed"); // as an edit on the Patches page would
    click(kPages[Channels - 1].button);
    pageWindow<ChannelsDialog>()->channelCountBox()->setCurrentIndex(4); // "8"
    // The answer is set before the click, because the question comes up while the click on EXIT is
    // being handled.
    messages_.answer(7);                                                 // Discard
    click(kExitButton);
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "Unsaved Patch Set");
    EXPECT_FALSE(app().frame().isVisible());
    stop();

    const std::string ini = test::readTextFile(dir_.file("KORVEN.INI"));
    EXPECT_NE(ini.find("Channels=8"), std::string::npos) << ini;
    EXPECT_NE(ini.find("DefTempo=140"), std::string::npos) << ini;
    EXPECT_NE(ini.find("PatchConfigFile=" + patchFile), std::string::npos) << ini;
    // The whole text is compared, line ends included, so even rewriting the file with the same
    // names in another layout would fail.
    EXPECT_EQ(test::readTextFile(patchFile), "[Patches]\r\nName0=Piano\r\nInst0=piano.xi\r\n");
}

TEST_F(MainWindow, AMissingPatchSetIsReportedAtStartAndForgotten) {
    writeSettingsFile("PatchConfigFile=gone.kvp\r\n");
    start();
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "Patch File Load Error");
    EXPECT_EQ(messages_.seen()[0].text, "Patch file - gone.kvp does not exist");
    EXPECT_FALSE(messages_.seen()[0].showsHelp);
    EXPECT_STREQ(settings().PatchConfigFile, "");
    stop();
    // The line end is part of the search: without it, a line that still named gone.kvp would match
    // too.
    EXPECT_NE(test::readTextFile(dir_.file("KORVEN.INI")).find("PatchConfigFile=\r\n"), std::string::npos);
}

TEST_F(MainWindow, EveryStartBeginsWithoutAMidiFile) {
    start();
    setText(settings().MidiFile, dir_.file("song.mid"));
    stop();
    // The directory stays the same, so this start finds the KORVEN.INI of the first run and must
    // still come up without the file chosen there.
    start();
    EXPECT_STREQ(settings().MidiFile, "");
    // currentSettings() must refer to the settings of this second start, not to those of the run
    // that was stopped.
    EXPECT_EQ(&currentSettings(), &settings());
}
