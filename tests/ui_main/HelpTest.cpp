// The help pages and the help window.
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>

#include "ui/common/ErrorDialog.h"
#include "ui/common/Help.h"
#include "ui/main/HelpWindow.h"

using namespace korven::ui;

namespace {

// A page that cannot be opened gives a null string. The title check then fails on it, while the
// link loop simply finds nothing.
QString topicText(int context) {
    QFile file(QStringLiteral(":/help/%1.html").arg(context));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class HelpTopic : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(HelpTopic, HasATitledPageWhoseLinksLeadToTopics) {
    const int context = GetParam();
    ASSERT_TRUE(HelpWindow::hasTopic(context));
    const QString html = topicText(context);
    EXPECT_TRUE(html.contains(QRegularExpression("<title>[^<]+</title>"))) << context;
    const QRegularExpression link("href=\"([^\"]+)\"");
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QString target = it.next().captured(1);
        // The anchors admit only a bare five-digit page name, so a web address or a link with a
        // fragment fails here. ASSERT stops the test before an empty capture could be turned into
        // 0.
        const QRegularExpression topicLink("^(\\d{5})\\.html$");
        const auto m = topicLink.match(target);
        ASSERT_TRUE(m.hasMatch()) << context << ": " << target.toStdString();
        EXPECT_TRUE(HelpWindow::hasTopic(m.captured(1).toInt())) << context << ": " << target.toStdString();
    }
}

// Range leaves out its end value, so this covers 10001 to 10018.
INSTANTIATE_TEST_SUITE_P(EveryContextNumber, HelpTopic, ::testing::Range(10001, 10019));

TEST(HelpWindow, ShowsTheTopicAndFollowsLinks) {
    HelpWindow help;
    help.showTopic(10013);
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.currentTopic(), 10013);
    EXPECT_EQ(help.currentTitle(), "Quantization page");
    EXPECT_TRUE(help.windowTitle().contains("Quantization page"));
    // The topic changes through the browser here, not through showTopic, so currentTopic must keep
    // up with links and with the history.
    help.browser()->setSource(QUrl("10003.html"));
    EXPECT_EQ(help.currentTopic(), 10003);
    help.browser()->backward();
    EXPECT_EQ(help.currentTopic(), 10013);
}

TEST(HelpWindow, ANumberWithoutTopicSaysSo) {
    HelpWindow help;
    help.showTopic(12345);
    EXPECT_EQ(help.currentTopic(), 12345);
    EXPECT_TRUE(help.browser()->toPlainText().contains("12345"));
    help.showTopic(10010);
    EXPECT_EQ(help.currentTopic(), 10010);
}

TEST(HelpWindow, TheErrorDialogsHelpButtonOpensTheErrorTopic) {
    HelpWindow help;
    // The handler holds a reference to the local window, so the previous one must be put back
    // before this test returns. The check before that is an EXPECT, which lets the restoring line
    // run even when it fails.
    const HelpHandler previous = setHelpHandler([&help](int context) { help.showTopic(context); });
    ErrorDialog dialog(nullptr, "The file is not a MIDI file.", "MIDI File Error", 1);
    dialog.control<QPushButton>(998)->click();
    EXPECT_EQ(help.currentTopic(), 10002);
    setHelpHandler(previous);
}
