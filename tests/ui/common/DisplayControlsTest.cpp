// The controls that every dialog builds from its template, measured on their
// rendered images: boxes that only show a value are readable and not
// editable, and value bars have a small thumb that sits where the value is.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <algorithm>

#include "WidgetFit.h"
#include "ui/common/ControlFactory.h"
#include "ui/common/FileList.h"
#include "ui/common/TemplateDialog.h"

using namespace korven::ui;
using korven::test::contrastRatio;
using korven::test::renderedTextContrast;

namespace {

// The display-only boxes of every compiled-in template: the chosen MIDI and
// patch files, the browsers' format, instrument name and WAVE figures, the
// value boxes beside the bars.
struct Box {
    int templateId;
    int controlId;
};

std::vector<Box> displayOnlyBoxes() {
    std::vector<Box> boxes;
    for (int id : availableDialogTemplates())
        for (const ControlTemplate& c : dialogTemplate(id).controls)
            if (c.kind == ControlKind::Edit && c.has("disabled")) boxes.push_back({id, c.id});
    return boxes;
}

std::vector<int> scrollBarTemplates() {
    std::vector<int> ids;
    for (int id : availableDialogTemplates())
        for (const ControlTemplate& c : dialogTemplate(id).controls)
            if (c.kind == ControlKind::ScrollBar) {
                ids.push_back(id);
                break;
            }
    return ids;
}

QImage render(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The columns in which two renderings of a bar differ, as runs [first, last].
std::vector<std::pair<int, int>> differingRuns(const QImage& a, const QImage& b) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < a.width(); ++x) {
        bool differs = false;
        for (int y = 0; y < a.height() && !differs; ++y) differs = a.pixel(x, y) != b.pixel(x, y);
        if (!differs) continue;
        if (!runs.empty() && runs.back().second == x - 1) runs.back().second = x;
        else runs.push_back({x, x});
    }
    return runs;
}

} // namespace

TEST(DisplayOnlyBoxes, AreReadableAndNotEditable) {
    const std::vector<Box> boxes = displayOnlyBoxes();
    // Every template's boxes but the browsers' path boxes, which take typing.
    ASSERT_GE(boxes.size(), 14u);
    for (const Box& b : boxes) {
        TemplateDialog dialog(b.templateId);
        auto* box = dialog.control<QLineEdit>(b.controlId);
        ASSERT_NE(box, nullptr) << b.templateId << " " << b.controlId;
        box->setText(QStringLiteral("88"));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(box->isReadOnly()) << b.templateId << " " << b.controlId;
        EXPECT_EQ(box->focusPolicy(), Qt::NoFocus) << b.templateId << " " << b.controlId;
        // Greyed text on the face colour measured 1.6:1.
        EXPECT_GE(renderedTextContrast(*box), 4.5) << b.templateId << " " << b.controlId;
        // Typing changes nothing.
        QTest::keyClicks(box, "12");
        EXPECT_EQ(box->text(), "88") << b.templateId << " " << b.controlId;
    }
}

// The path boxes above the file lists of the MIDI File page and the two
// browsers take typing and the focus.
TEST(PathBoxes, AreEditableAndTakeTheFocus) {
    for (const Box& b : {Box{2005, 10}, Box{4000, 10}, Box{4001, 10}}) {
        TemplateDialog dialog(b.templateId);
        auto* box = dialog.control<QLineEdit>(b.controlId);
        ASSERT_NE(box, nullptr) << b.templateId;
        EXPECT_TRUE(box->isEnabled()) << b.templateId;
        EXPECT_FALSE(box->isReadOnly()) << b.templateId;
        EXPECT_TRUE(box->focusPolicy() & Qt::TabFocus) << b.templateId;
        QTest::keyClicks(box, "/Music");
        EXPECT_EQ(box->text(), "/Music") << b.templateId << ": kept as typed, not lower-cased";
    }
}

// The WAVE browser's and the drum XI editor's "16 Bit": a flag shown, not
// set by the user, once drawn greyed.
TEST(DisplayOnlyBoxes, FlagsAreReadableAndCannotBeToggled) {
    for (const Box& b : {Box{4001, 15}, Box{2012, 15}}) {
        TemplateDialog dialog(b.templateId);
        auto* flag = dialog.control<QCheckBox>(b.controlId);
        ASSERT_NE(flag, nullptr) << b.templateId;
        flag->setChecked(true);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(flag->property(kDisplayOnlyProperty).toBool()) << b.templateId;
        EXPECT_GE(renderedTextContrast(*flag), 4.5) << b.templateId;
        QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {},
                          flag->mapTo(&dialog, QPoint(flag->width() - 4, flag->height() / 2)));
        EXPECT_EQ(flag->focusPolicy(), Qt::NoFocus) << b.templateId; // out of the keyboard's reach
        EXPECT_TRUE(flag->isChecked()) << b.templateId;
    }
}

TEST(DisplayOnlyBoxes, ContrastIsMeasuredAsWcagDefinesIt) {
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(0xBE, 0xBE, 0xBE), QColor(0xEF, 0xEF, 0xEF)), 1.6, 0.05);
    EXPECT_NEAR(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

// The thumb is no longer than the bar is thick, whatever the range and page
// step: at the lowest value it sits at the left end, at the highest at the
// right end (the Resample bar at 100 % looked as if at the left before).
TEST(ValueBars, EveryBarHasASmallThumbAtItsValue) {
    const std::vector<int> ids = scrollBarTemplates();
    ASSERT_GE(ids.size(), 4u);
    for (int id : ids) {
        TemplateDialog dialog(id);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        for (QWidget* w : dialog.controls()) {
            auto* bar = qobject_cast<QScrollBar*>(w);
            if (!bar || !bar->isVisible()) continue;
            const std::string what = std::to_string(id) + " bar " + std::to_string(bar->property("controlId").toInt());
            bar->setRange(25, 100);
            bar->setPageStep(10);
            bar->setValue(25);
            const QImage low = render(*bar);
            bar->setValue(100);
            const QImage high = render(*bar);
            const auto runs = differingRuns(low, high);
            ASSERT_EQ(runs.size(), 2u) << what << ": two separate thumb places";
            const int thickness = bar->height();
            for (const auto& [first, last] : runs) EXPECT_LE(last - first + 1, thickness + 2) << what;
            // Next to the arrows, which are as wide as the bar is thick.
            EXPECT_LE(runs.front().first, thickness + 2) << what;
            EXPECT_GE(runs.back().second, bar->width() - thickness - 3) << what;
        }
    }
}

// A name longer than its row was cut off at the list's edge with no way to
// read the rest: it now loses its middle, keeping its start and extension
// clear of the edge, and its tooltip shows it whole.
TEST(FileListNames, ALongNameIsElidedInTheMiddleAndWholeInItsTooltip) {
    const std::string longName = "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM_the_very_end.mid";
    FileList list;
    list.resize(220, 120);
    FileListEntry root{EntryKind::FixedRoot, 0, "/", "/"};
    FileListEntry file{EntryKind::File, 1, longName, "/" + longName};
    list.addEntry(root);
    list.addEntry(file);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QRect row = list.visualItemRect(list.item(1));
    const QImage image = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = image.pixel(row.right() - 1, row.top());
    int rightmostInk = -1;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            if (image.pixel(x, y) != background) rightmostInk = std::max(rightmostInk, x);
    EXPECT_GT(rightmostInk, row.right() - 40) << "the name fills its row";
    EXPECT_LE(rightmostInk, row.right() - 2) << "the name runs into the list's edge";

    QHelpEvent help(QEvent::ToolTip, row.center(), list.viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(list.viewport(), &help);
    EXPECT_EQ(QToolTip::text().toStdString(), longName);
    QToolTip::hideText();
}
