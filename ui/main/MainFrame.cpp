/*
 * Holds one client widget above a bottom bar in a window whose size is fixed at construction.
 * setClient swaps the client without destroying the old one, and a close request has to pass the
 * busy flag and then the guard before closed() is emitted.
 */
#include "MainFrame.h"

#include "BusyFlag.h"

#include "ui/common/ProgressGadget.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPainter>

#include <algorithm>

namespace korven::ui {

namespace {

// CustomizeWindowHint turns off the default decorations, so only the hints listed here apply and
// there is no maximise button.
Qt::WindowFlags frameFlags() {
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
}

// The notice's font: small and narrow, like a status bar's.
QFont bottomBarFont(const QFont& base) {
    QFont font = base;
    font.setPointSize(8);
    font.setStretch(QFont::SemiCondensed);
    return font;
}

// The notice's line with three pixels above and below it, and never less
// than the bar has always been.
int barHeightFor(const QFont& font) { return std::max(MainFrame::kBottomBarHeight, QFontMetrics(font).height() + 6); }

} // namespace

MainFrame::MainFrame(const QString& caption, QWidget* client, const QString& notice)
    : QWidget(nullptr, frameFlags()), bar_(new ProgressGadget(notice, this)),
      barHeight_(barHeightFor(bottomBarFont(font()))) {
    setWindowTitle(caption);
    setWindowIcon(applicationIcon());
    const QSize clientSize = client ? client->size() : QSize(0, 0);
    // A client of 640 by 400 with a bar of 20 gives a frame of 640 by 420. Later clients do not
    // change it.
    setFixedSize(clientSize.width(), clientSize.height() + barHeight_);
    bar_->setFont(bottomBarFont(font()));
    bar_->setGeometry(0, clientSize.height(), clientSize.width(), barHeight_);
    setClient(client);
}

void MainFrame::setClient(QWidget* client) {
    if (client_ == client) return;
    // client_ is a QPointer: a client destroyed in the meantime reads as null and is not touched.
    if (client_) client_->hide();
    client_ = client;
    if (!client) return;
    // Qt::Widget makes a dialog a plain child instead of a window of its own. Changing the parent
    // hides a widget, hence the show() below.
    client->setParent(this, Qt::Widget);
    client->move(0, 0);
    client->show();
}

void MainFrame::closeEvent(QCloseEvent* event) {
    // The busy flag comes first, so the guard is not asked while work is under way.
    if (applicationBusy() || (closeGuard_ && !closeGuard_())) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

void MainFrame::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The state has already changed when this event arrives, so it is taken back. Other bits, such
    // as minimised, are kept, and the event this causes finds neither bit set and stops there.
    if (event->type() == QEvent::WindowStateChange && (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
}

QIcon applicationIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The bottom bar's red band, darkest at its edges.
    for (int i = 0; i < 10; ++i) {
        // Red runs from 160 to 250 while the lines close in from rows 6 and 25 to rows 15 and 16.
        painter.setPen(QColor(160 + 10 * i, 0, 0));
        painter.drawLine(0, 6 + i, 31, 6 + i);
        painter.drawLine(0, 25 - i, 31, 25 - i);
    }
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(18);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("K"));
    // The painter must let go of the pixmap before the icon copies it.
    painter.end();
    return QIcon(pixmap);
}

} // namespace korven::ui
