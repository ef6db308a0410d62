/*
 * Shows the state of a ProgInt that it refers to but does not own, so that object must outlive the
 * window. The frame draws only the border; a child widget covers the inside and passes its paint
 * events back to paintClient(), which reads percentage and title afresh each time. Nothing is
 * pushed into the window: invalidate() merely schedules a repaint.
 */
#include "ProgressWindow.h"

#include "DialogUnits.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace korven::ui {

// The client area: paints through its window, which keeps the counts.
class ProgressWindowClient : public QWidget {
public:
    explicit ProgressWindowClient(ProgressWindow* window) : QWidget(window), window_(window) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        window_->paintClient(painter);
    }

private:
    ProgressWindow* window_;
};

namespace {
constexpr int kFrameWidth = 3;
} // namespace

ProgressWindow::ProgressWindow(const ProgInt& owner, QWidget* mainWindow)
    : QFrame(mainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), owner_(owner),
      client_(new ProgressWindowClient(this)) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(kFrameWidth);
    // The border is added around the client area: 240 + 2 * 3 by 30 + 2 * 3 gives 246 x 36.
    setFixedSize(kClientWidth + 2 * kFrameWidth, kClientHeight + 2 * kFrameWidth);
    client_->setGeometry(kFrameWidth, kFrameWidth, kClientWidth, kClientHeight);
    // Keeps the keyboard focus where it is when the popup appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::WaitCursor);
    setEnabled(false);
    centreOver(mainWindow);
    show();
}

void ProgressWindow::invalidate() {
    // Counts requests, not repaints: Qt may merge several update() calls into one paint event, so
    // paints_ can lag behind.
    ++invalidations_;
    client_->update();
}

// 50 percent gives 120 pixels; 33 percent gives 79.2, cut to 79.
int ProgressWindow::barWidth(int16_t percent) { return int(double(percent) * kScale); }

// Refuses close requests. Deleting the window sends no close event, so its owner can still remove
// it.
void ProgressWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

// The whole client is painted each time, so a bar that shrinks shrinks on
// screen as well.
void ProgressWindow::paintClient(QPainter& painter) {
    ++paints_;
    painter.fillRect(0, 0, kClientWidth, kClientHeight, Qt::white);
    const int w = barWidth(owner_.percent());
    if (w > 0) {
        painter.setPen(Qt::black);
        painter.setBrush(QColor(255, 0, 0));
        // The outline pen adds one pixel to each dimension, hence the - 1: a bar of 120 covers
        // columns 0 to 119.
        painter.drawRect(0, 0, w - 1, kBarHeight - 1);
    }
    QFont font = dialogFont(QStringLiteral("System"), 9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 6, kClientWidth, kClientHeight - 6), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     QString::fromLocal8Bit(owner_.title()));
}

void ProgressWindow::centreOver(QWidget* mainWindow) {
    QRect area;
    if (mainWindow) {
        area = mainWindow->window()->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

} // namespace korven::ui
