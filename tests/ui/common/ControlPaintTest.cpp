// The owner-drawn controls, checked pixel by pixel against their drawing rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include "ui/common/DialogUnits.h"
#include "ui/common/DisplayColors.h"
#include "ui/common/MyButton.h"
#include "ui/common/MyList.h"
#include "ui/common/ProgressGadget.h"

using namespace korven::ui;

namespace {

// Sets the display's colour count for one test and puts the old one back on leaving the scope,
// also when an ASSERT returns early. Without it the count would carry over into later tests.
struct ColorCountGuard {
    // Initialised before the constructor's body runs, so it holds the count from before the
    // change.
    int32_t previous = displayColorCount();
    explicit ColorCountGuard(int32_t count) { setDisplayColorCount(count); }
    ~ColorCountGuard() { setDisplayColorCount(previous); }
};

// Grabs of different controls come out in one pixel format without alpha, so colours can be
// compared exactly.
QImage render(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// A 60 x 30 button without a caption, so that only face and frame show.
struct BlankButton {
    // Must stand before button, whose initialiser takes its address. As the parent, the window
    // also deletes the button.
    QWidget window;
    MyButton* button = new MyButton(&window);
    BlankButton() {
        button->setGeometry(0, 0, 60, 30);
        // Larger than the button, which leaves a strip below it where the focus test puts a second
        // one.
        window.resize(80, 40);
    }
};

} // namespace

// Checks that the painted pixels agree with shadedRowColor; the values that function returns are
// checked on their own in the next test.
TEST(MyButton, ShadedFacesFollowTheRowRule) {
    ColorCountGuard colors(-1);
    struct Case { const char* what; bool active, pressed, dimmed; };
    const Case cases[] = {
        {"normal", false, false, false}, {"normal active", true, false, false},
        {"pressed", false, true, false}, {"pressed active", true, true, false},
        {"dimmed", false, false, true},  {"dimmed active", true, false, true},
    };
    for (const Case& c : cases) {
        BlankButton b;
        b.button->setActive(c.active);
        b.button->setDown(c.pressed);
        b.button->setDimmed(c.dimmed);
        const QImage image = render(*b.button);
        // Taken from the button rather than from the case, so the expected colour follows the
        // state the button itself reports.
        const MyButton::Face face = b.button->face();
        // In a button 30 high, rows 1 and 28 are the first and last inside the frame. Column 58 is
        // the last before the frame at 59, so the face has to reach right up to it.
        for (int k : {1, 10, 28}) {
            EXPECT_EQ(pixel(image, 30, k), MyButton::shadedRowColor(face, c.active, k, 30)) << c.what << " row " << k;
            EXPECT_EQ(pixel(image, 58, k), MyButton::shadedRowColor(face, c.active, k, 30)) << c.what << " last column";
        }
        EXPECT_EQ(pixel(image, 0, 15), QColor(Qt::black)) << c.what << " frame";
        EXPECT_EQ(pixel(image, 59, 29), QColor(Qt::black)) << c.what << " frame";
    }
}

TEST(MyButton, RowColoursAreTheDocumentedValues) {
    // h = 30: step = 5.
    using F = MyButton::Face;
    // The normal values fit 250 - step x row: 250 - 5 x 1 = 245 in row 1 and 250 - 5 x 28 = 110 in
    // row 28. The pressed ones rise instead: 100 + 5 x 1 = 105 and 100 + 5 x 28 = 240. When
    // active, blue is 255 in both.
    EXPECT_EQ(MyButton::shadedRowColor(F::Normal, false, 1, 30), QColor(245, 245, 245));
    EXPECT_EQ(MyButton::shadedRowColor(F::Normal, true, 28, 30), QColor(110, 110, 255));
    EXPECT_EQ(MyButton::shadedRowColor(F::Pressed, false, 1, 30), QColor(105, 105, 105));
    EXPECT_EQ(MyButton::shadedRowColor(F::Pressed, true, 28, 30), QColor(240, 240, 255));
    // Active is set, yet the colour stays grey: a dimmed button does not turn blue.
    EXPECT_EQ(MyButton::shadedRowColor(F::Dimmed, true, 10, 30), QColor(150, 150, 150));
    // h = 14 (the page buttons): step = 10.
    EXPECT_EQ(MyButton::shadedRowColor(F::Normal, false, 12, 14), QColor(130, 130, 130));
    EXPECT_EQ(MyButton::captionColor(F::Pressed), QColor(Qt::white));
    EXPECT_EQ(MyButton::captionColor(F::Normal), QColor(Qt::black));
    EXPECT_EQ(MyButton::captionColor(F::Dimmed), QColor(Qt::black));
}

// With 256 colours the face is one flat colour. Each state is tried active and not active, and
// only the dimmed face is the same in both.
TEST(MyButton, FlatFacesOn256Colours) {
    ColorCountGuard colors(256);
    struct Case { bool active, pressed, dimmed; QColor face; };
    const Case cases[] = {
        {false, false, true, QColor(192, 191, 0)}, // dimmed is yellowish, not grey
        {true, false, true, QColor(192, 191, 0)},
        {false, true, false, QColor(0, 0, 0)},
        {true, true, false, QColor(0, 0, 191)},
        {false, false, false, QColor(192, 191, 191)},
        {true, false, false, QColor(0, 255, 255)},
    };
    for (const Case& c : cases) {
        BlankButton b;
        b.button->setActive(c.active);
        b.button->setDown(c.pressed);
        b.button->setDimmed(c.dimmed);
        const QImage image = render(*b.button);
        // The three flags are printed as digits, so 110 means active and pressed but not dimmed.
        EXPECT_EQ(pixel(image, 30, 15), c.face) << c.active << c.pressed << c.dimmed;
        // The corner just inside the frame has the same colour as the middle, as there is no
        // shading by row.
        EXPECT_EQ(pixel(image, 1, 1), c.face);
    }
}

// The border stays black; the focus shows as a second black frame two
// pixels inside it, on the face (a white border on the light face was
// hard to see).
TEST(MyButton, TheFocusShowsAsAFrameInsideTheBorder) {
    BlankButton b;
    // Something else that can take the focus, so that the first button can be drawn again without
    // it. At y = 32 it lies clear of the first, which ends at row 29.
    auto* other = new MyButton(&b.window);
    other->setGeometry(0, 32, 20, 8);
    b.window.show();
    b.window.activateWindow();
    // hasFocus() is true only in the active window, so the test has to wait for that before it
    // sets the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b.window));
    b.button->setFocus();
    ASSERT_TRUE(b.button->hasFocus());
    const QImage focused = render(*b.button);
    EXPECT_EQ(pixel(focused, 0, 0), QColor(Qt::black));
    // One point on each side, two pixels in from the border: 59 - 2 = 57 across and 29 - 2 = 27
    // down.
    for (const QPoint p : {QPoint(2, 15), QPoint(57, 15), QPoint(30, 2), QPoint(30, 27)})
        EXPECT_EQ(pixel(focused, p.x(), p.y()), QColor(Qt::black)) << p.x() << "," << p.y();
    other->setFocus();
    const QImage plain = render(*b.button);
    EXPECT_EQ(pixel(plain, 0, 0), QColor(Qt::black));
    EXPECT_NE(pixel(plain, 2, 15), QColor(Qt::black));
    // Both points lie in row 15, so they match on a shaded face too, and the test needs no fixed
    // colour count.
    EXPECT_EQ(pixel(plain, 2, 15), pixel(plain, 4, 15)) << "the face";
}

TEST(MyButton, CaptionIsCentredWithABlackShadow) {
    ColorCountGuard colors(256);
    QWidget window;
    auto* button = new MyButton(&window);
    button->setGeometry(0, 0, 100, 30);
    button->setText("CONVERT");
    button->setDown(true); // white caption on black: the shadow shows as the offset copy
    const QImage image = render(*button);
    // The limits start reversed, so the first pixel found sets all four.
    int minX = 100, maxX = -1, minY = 30, maxY = -1, white = 0;
    for (int y = 1; y < 29; ++y)
        for (int x = 1; x < 99; ++x) {
            // Face and frame are both pure black here, so what is left is the caption's ink.
            if (pixel(image, x, y) == QColor(0, 0, 0)) continue;
            if (pixel(image, x, y).lightness() > 200) ++white;
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    // Must come before the centre checks: with no ink the starting limits give (100 - 1) / 2 =
    // 49.5 and (30 - 1) / 2 = 14.5, and both checks would pass.
    ASSERT_GT(white, 10);
    // 49.5 is the middle of columns 0 to 99; the three pixels of play allow for the shapes of the
    // letters.
    EXPECT_NEAR((minX + maxX) / 2.0, 49.5, 3.0);
    EXPECT_NEAR((minY + maxY) / 2.0, 14.5, 3.0);
}

TEST(MyList, HeadingIsARedBarWithCentredText) {
    QWidget window;
    auto* list = new MyList(&window);
    list->setGeometry(0, 0, 120, 80);
    list->addItem("Tracks");
    window.show();
    // The item's rectangle is read from the laid-out list, so the window has to be on screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect item = list->visualItemRect(list->item(0));
    EXPECT_EQ(item.height(), list->fontMetrics().height());
    const QImage image = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(pixel(image, item.left() + 1, item.top()), QColor(255, 0, 0));
    EXPECT_EQ(pixel(image, item.right() - 1, item.bottom()), QColor(255, 0, 0));
    // The text sits in the middle: dark pixels both sides of the centre line.
    int left = 0, right = 0;
    for (int y = item.top(); y <= item.bottom(); ++y)
        for (int x = item.left(); x <= item.right(); ++x)
            if (pixel(image, x, y).red() < 100) (x < item.center().x() ? left : right)++;
    EXPECT_GT(left, 5);
    EXPECT_GT(right, 5);
    // Below the heading the list's own background.
    EXPECT_NE(pixel(image, item.left() + 1, item.bottom() + 3), QColor(255, 0, 0));
}

TEST(MyList, ItemsAreLeftAlignedAndTheSelectionIsNotShown) {
    QWidget window;
    auto* list = new MyList(&window, QColor(255, 0, 0));
    list->setGeometry(0, 0, 120, 80);
    list->addItems({"Samples", "one", "two"});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage plain = list->viewport()->grab().toImage();
    // Makes "one" the current row; the two pictures must then be equal in every pixel.
    list->setCurrentRow(1);
    const QImage selected = list->viewport()->grab().toImage();
    EXPECT_EQ(plain, selected);
    const QRect item = list->visualItemRect(list->item(1));
    bool inkNearLeft = false;
    // Only the first four columns are searched: text set in the middle of the row would leave them
    // without ink.
    for (int y = item.top(); y <= item.bottom(); ++y)
        for (int x = item.left(); x < item.left() + 4; ++x)
            if (QColor(plain.pixel(x, y)).lightness() < 128) inkNearLeft = true;
    EXPECT_TRUE(inkNearLeft);
}

TEST(ProgressGadget, RedBandDarkestAtItsEdges) {
    ColorCountGuard colors(-1);
    ProgressGadget gadget("KORVEN converts MIDI files to XM modules");
    EXPECT_EQ(gadget.size(), QSize(100, 20));
    gadget.resize(300, 20);
    const QImage image = render(gadget);
    // The red grows by 10 a row from either edge: 160 in rows 0 and 19, 160 + 5 x 10 = 210 in row
    // 5, and 250 in the two middle rows, 9 and 10.
    EXPECT_EQ(pixel(image, 2, 0), QColor(160, 0, 0));
    EXPECT_EQ(pixel(image, 2, 19), QColor(160, 0, 0));
    EXPECT_EQ(pixel(image, 2, 9), QColor(250, 0, 0));
    EXPECT_EQ(pixel(image, 2, 10), QColor(250, 0, 0));
    EXPECT_EQ(pixel(image, 299, 5), QColor(210, 0, 0));
}

TEST(ProgressGadget, KeepsAtMost79Characters) {
    ProgressGadget gadget(QString(100, 'x'));
    EXPECT_EQ(gadget.text().size(), 79);
}

// "Play XM" in the results dialog's 25 x 30 dialog units once touched the
// frame on both sides; a caption as wide as its button breaks instead, and
// leaves two face pixels between itself and the frame's sides.
TEST(MyButton, ACaptionKeepsClearOfTheFrame) {
    ColorCountGuard colors(-1);
    // Dialog units depend on the font, so they are worked out from the same font that the window
    // gets below.
    const DialogUnits units(dialogFont(QStringLiteral("MS Sans Serif"), 8));
    for (const char* caption : {"Play XM", "Edit Sample Optimizations", "CONVERT", "Optimiz."}) {
        QWidget window;
        window.setFont(dialogFont(QStringLiteral("MS Sans Serif"), 8));
        auto* button = new MyButton(&window);
        button->setText(caption);
        // A caption with a space can break into lines and gets the narrow, tall button; a single
        // word gets the wide, low one.
        const bool tall = std::string(caption).find(' ') != std::string::npos;
        button->setGeometry(QRect(QPoint(0, 0), units.size(tall ? QSize(25, 30) : QSize(40, 12))));
        window.resize(button->size() + QSize(10, 10));
        const QImage image = render(*button);
        const int w = image.width(), h = image.height();
        int inked = 0;
        for (int y = 1; y < h - 1; ++y) {
            // The face changes from row to row, so each row is compared with its own colour, and a
            // pixel that differs counts as ink.
            const QColor face = MyButton::shadedRowColor(MyButton::Face::Normal, false, y, h);
            for (int x = 1; x < w - 1; ++x) {
                // Columns 1 and 2 and columns w - 3 and w - 2, the two face pixels next to the
                // frame on each side. Only the sides are checked, not the top and bottom.
                const bool nearFrame = x <= 2 || x >= w - 3;
                if (pixel(image, x, y) != face) {
                    ++inked;
                    EXPECT_FALSE(nearFrame) << caption << " ink at " << x << "," << y << " of " << w << "x" << h;
                }
            }
        }
        // Without this a button that drew no caption at all would pass.
        EXPECT_GT(inked, 20) << caption << ": the caption is drawn";
    }
}
