/*
 * Drives the progress popup and the message pump through the objects a long operation would use. A
 * GuiProgress has to exist first; the outermost ProgInt created under it then opens the window,
 * and destroying that ProgInt removes it. Steps turn into whole percents, a new percent
 * invalidates the window, and painting waits until a pump pass delivers the events. The pump is
 * throttled by a clock handed in from outside, so the tests count passes with clocks of their own
 * instead of real time.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include "platform/Progress.h"
#include "ui/common/ProgressWindowSink.h"

using namespace korven;
using namespace korven::ui;

namespace {

// grab() renders the widget on the spot, so the pixel tests need no pump pass before reading it.
// RGB32 has no alpha, which lets pixelColor() compare equal to plain opaque colours.
QImage clientImage(const ProgressWindow& w) {
    return w.client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Stops at the first pass that delivers nothing. The limit of 20 keeps a window that goes on
// posting events from hanging the test.
void pumpUntilIdle() {
    for (int i = 0; i < 20 && pumpQtEvents(); ++i) {}
}

} // namespace

TEST(ProgressWindow, OutermostProgressOpensOnePopupAndNestedOnesAreSilent) {
    GuiProgress gui;
    EXPECT_EQ(gui.sink().window(), nullptr);
    {
        ProgInt outer(10, "Loading MIDI File");
        ProgressWindow* window = gui.sink().window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isEnabled());
        EXPECT_EQ(window->client()->size(), QSize(240, 30));
        EXPECT_EQ(window->cursor().shape(), Qt::WaitCursor);
        {
            ProgInt inner(4, "Compiling XM");
            EXPECT_EQ(gui.sink().window(), window);
            // One step of 4 moves the inner progress by 25 percent, yet the window belongs to the
            // outer one and must not be invalidated.
            inner.Step();
            EXPECT_EQ(window->invalidations(), 0);
        }
        EXPECT_EQ(gui.sink().window(), window);
        outer.Step();
        EXPECT_EQ(window->invalidations(), 1);
    }
    // The window goes with the outermost ProgInt, while the GuiProgress is still alive.
    EXPECT_EQ(gui.sink().window(), nullptr);
}

namespace {

// A clock that moves 1 ms on every reading: the pump makes a pass on every
// tenth call, whatever the machine's speed.
std::chrono::steady_clock::time_point steppingClock() {
    // The reading carries on from one use to the next within a thread; only the differences
    // between readings matter.
    thread_local std::chrono::steady_clock::time_point now{};
    return now += std::chrono::milliseconds(1);
}

} // namespace

TEST(ProgressWindow, RepaintsOncePerWholePercentAndOnlyWhenPumped) {
    GuiProgress gui(nullptr, steppingClock);
    ProgInt progress(10000, "Converting");
    ProgressWindow* window = gui.sink().window();
    ASSERT_NE(window, nullptr);
    pumpUntilIdle();
    // Paints made while the window came up are taken off below, so that only those of the loop
    // count.
    const int paintsAtStart = window->paints();
    // 10000 steps make 100 per percent, hence 100 invalidations. With a pass on every tenth call,
    // about ten passes fall within each percent, and most find nothing new to paint.
    for (int i = 0; i < 10000; ++i) {
        progress.Step();
        PumpMessage();
    }
    pumpUntilIdle();
    EXPECT_EQ(window->invalidations(), 100);
    // Qt may merge several updates into one paint, so the count has an upper bound close to the
    // invalidations and a lower bound of just one.
    EXPECT_LE(window->paints() - paintsAtStart, 101);
    EXPECT_GE(window->paints() - paintsAtStart, 1);
}

TEST(ProgressWindow, BarIsPercentTimes2Point4) {
    struct Case { int16_t percent; int width; };
    // The product is cut, not rounded: 99 * 2.4 = 237.6 gives 237. Nothing is clamped either, so
    // 250 gives 600 and -5 gives -12.
    const Case cases[] = {{0, 0}, {1, 2}, {10, 24}, {45, 108}, {50, 120}, {99, 237}, {100, 240}, {250, 600}, {-5, -12}};
    for (const Case& c : cases) EXPECT_EQ(ProgressWindow::barWidth(c.percent), c.width) << c.percent;
}

TEST(ProgressWindow, PaintsARedBarWithABlackEdgeOnWhite) {
    GuiProgress gui;
    ProgInt progress(100, "Compiling XM");
    // 45 percent is a bar 108 pixels wide, columns 0 to 107: column 107 is its black edge and 108
    // is already white.
    progress.Set(45);
    const QImage image = clientImage(*gui.sink().window());
    EXPECT_EQ(image.pixelColor(0, 14), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(107, 14), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(54, 27), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(3, 24), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(108, 26), QColor(Qt::white)); // below the title
    EXPECT_EQ(image.pixelColor(20, 28), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(200, 29), QColor(Qt::white));
    // The title is drawn around x = 120 from y = 6.
    int ink = 0;
    // Counting starts at x = 110, right of the bar's edge, so only the title can supply black
    // pixels. A low threshold keeps the check independent of the font.
    for (int y = 6; y < 28; ++y)
        for (int x = 110; x < 240; ++x)
            if (image.pixelColor(x, y) == QColor(Qt::black)) ++ink;
    EXPECT_GT(ink, 10);
}

TEST(ProgressWindow, BarAbove100PercentIsClippedByTheClientArea) {
    GuiProgress gui;
    ProgInt progress(100, "");
    // The bar becomes 600 pixels wide in a client area of 240, so the last visible column is still
    // red filling.
    progress.Set(250);
    EXPECT_EQ(progress.percent(), 250);
    const QImage image = clientImage(*gui.sink().window());
    ASSERT_EQ(image.width(), 240);
    EXPECT_EQ(image.pixelColor(239, 14), QColor(255, 0, 0)); // the black right edge lies outside
}

TEST(ProgressWindow, ShrinkingBarShrinksOnScreen) {
    GuiProgress gui;
    ProgInt progress(100, "");
    progress.Set(80);
    // Paints the wide bar once, 192 pixels at 80 percent. At 20 percent it is 48, so x = 100 lies
    // inside the first bar and outside the second.
    clientImage(*gui.sink().window());
    progress.Set(20);
    const QImage image = clientImage(*gui.sink().window());
    EXPECT_EQ(image.pixelColor(100, 14), QColor(Qt::white));
}

TEST(ProgressWindow, RefusesToBeClosed) {
    GuiProgress gui;
    ProgInt progress(10, "Busy");
    ProgressWindow* window = gui.sink().window();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
}

TEST(ProgressWindow, IsCentredOverTheMainWindow) {
    QWidget main;
    // An odd width can leave half a pixel over when centring; the integer division below drops it.
    main.setGeometry(100, 80, 601, 400);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    GuiProgress gui(&main);
    ProgInt progress(10, "Busy");
    ProgressWindow* window = gui.sink().window();
    const QRect frame = main.frameGeometry();
    EXPECT_EQ(window->x(), frame.left() + (frame.width() - window->width()) / 2);
    EXPECT_EQ(window->y(), frame.top() + (frame.height() - window->height()) / 2);
    EXPECT_EQ(window->parentWidget(), &main);
}

TEST(ProgressWindow, GuiProgressPutsBackWhatWasInstalled) {
    int calls = 0;
    // The handler refers to the local counter, so it has to be replaced again before this test
    // returns.
    auto previousPump = setMessagePump([&] { return ++calls; });
    {
        GuiProgress gui;
        PumpMessage();
        EXPECT_EQ(calls, 0);
    }
    PumpMessage();
    EXPECT_EQ(calls, 1);
    setMessagePump(previousPump);
}

// One pass of the dispatcher, as the throttled pump makes it.
TEST(PumpMessage, APassReturnsZeroWhenNothingIsWaitingAndNeverBlocks) {
    for (int i = 0; i < 20 && pumpQtEvents(); ++i) {}
    EXPECT_EQ(pumpQtEvents(), 0);
    bool delivered = false;
    // A queued call is posted even within the same thread, so it can run only when a pass delivers
    // it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { delivered = true; }, Qt::QueuedConnection);
    EXPECT_EQ(pumpQtEvents(), 1);
    EXPECT_TRUE(delivered);
}

// A pass on the first call, then at most every 10 ms of the clock, however
// often it is called and however many percents go by.
TEST(PumpMessage, TheThrottledPumpMakesAPassEveryTenMilliseconds) {
    using namespace std::chrono_literals;
    std::chrono::steady_clock::time_point now{};
    int passes = 0;
    // The pass counts itself and returns 1, so a 0 from pump() shows that no pass was made.
    ThrottledPump pump([&] { return now; }, [&] { return ++passes, 1; });
    EXPECT_EQ(pump(), 1) << "the first call";
    for (int i = 0; i < 9; ++i) {
        now += 1ms;
        EXPECT_EQ(pump(), 0) << i;
    }
    EXPECT_EQ(passes, 1);
    now += 1ms;
    EXPECT_EQ(pump(), 1) << "10 ms after the last pass";
    EXPECT_EQ(pump(), 0);
    // A gap of 25 ms earns one pass, not two: intervals that were missed are not made up for.
    now += 25ms;
    EXPECT_EQ(pump(), 1);
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(pump.passes(), 3);
}

TEST(PumpMessage, TheGuiProgressPumpsAtMostOncePerIntervalWhileTheWindowFills) {
    using namespace std::chrono_literals;
    std::chrono::steady_clock::time_point now{};
    GuiProgress gui(nullptr, [&] { return now; });
    ProgInt progress(1000, "Converting");
    ASSERT_NE(gui.sink().window(), nullptr);
    for (int i = 0; i < 1000; ++i) {
        progress.Step();
        PumpMessage();
        // The clock moves after steps 100, 200 and so on. The tenth move comes after the last pump
        // call, which leaves the first pass and nine more.
        if (i % 100 == 99) now += 10ms;
    }
    EXPECT_EQ(gui.sink().window()->invalidations(), 100);
    EXPECT_EQ(gui.pump().passes(), 10) << "the first call and one per 10 ms";
}
