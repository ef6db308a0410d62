#include "ErrorDialog.h"

#include "Help.h"
#include "MessageDialogIds.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace korven::ui {

ErrorDialog::ErrorDialog(QWidget* owner, const QString& text, const QString& title, int16_t showHelp)
    : MessageDialog(message::kErrorTemplate, owner, text, title, showHelp) {
    setHelpContext(this, kMessageDialogHelpContext);
    centreOnScreen(owner);
    if (showHelp == 0) hideHelpButton();
    closeOnClick(message::kOk);
    if (auto* help = control<QPushButton>(message::kHelp))
        connect(help, &QPushButton::clicked, this, [] { showHelpTopic(kMessageDialogHelpContext); });
}

void ErrorDialog::centreOnScreen(QWidget* owner) {
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The area's own origin is added because a screen need not start at 0: an area 1920 wide
    // starting at 1920 puts a dialog 400 wide at 1920 + 760 = 2680.
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

// OK keeps its size and goes to the horizontal middle, six sevenths down
// the space the button leaves free (below a message that made the box
// grow, by as much as it grew).
void ErrorDialog::hideHelpButton() {
    if (auto* help = control<QPushButton>(message::kHelp)) {
        help->setEnabled(false);
        help->hide();
    }
    if (auto* ok = control<QPushButton>(message::kOk))
        ok->move((width() - ok->width()) / 2, ((height() - grownHeight() - ok->height()) * 6) / 7 + grownHeight());
}

} // namespace korven::ui
