/*
 * Operates a file list by keyboard, reads its entries, and saves pictures of widgets while
 * checking their layout. The list helpers go through the rows by index, so the first match wins
 * and names keep list order.
 */
#include "BrowseTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "WidgetFit.h"
#include "ui/common/MessageDialog.h"

namespace korven::test {

namespace fs = std::filesystem;

bool openEntry(ui::FileList& list, const std::string& name) {
    for (int row = 0; row < list.count(); ++row) {
        if (list.entry(row).name != name) continue;
        // The key acts on the current row, so the row is set first.
        list.setCurrentRow(row);
        QTest::keyClick(&list, Qt::Key_Space);
        QApplication::processEvents(); // the space bar's request comes through the event queue
        return true;
    }
    return false;
}

std::vector<std::string> entryNames(const ui::FileList& list, ui::EntryKind kind) {
    std::vector<std::string> names;
    for (int row = 0; row < list.count(); ++row)
        if (list.entry(row).kind == kind) names.push_back(list.entry(row).name);
    return names;
}

void saveScreenshot(QWidget& widget, const char* name) {
    QDir().mkpath(KORVEN_SCREENSHOT_DIR);
    const QString path = QStringLiteral(KORVEN_SCREENSHOT_DIR "/%1.png").arg(test::screenshotName(QString(name)));
    widget.show();
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    ASSERT_TRUE(widget.grab().save(path)) << path.toStdString();
    // A file of 100 bytes or less is taken as a picture that was not really written.
    EXPECT_GT(QFileInfo(path).size(), 100) << name;
    EXPECT_EQ(test::fitReport(widget), "") << name << test::scaleSuffix().toStdString();
}

} // namespace korven::test
