/*
 * Wires three buttons to close the message dialog, then centres it on the owner's top-level
 * window.
 */
#include "SaveChangesDialog.h"

#include "MessageDialogIds.h"

namespace korven::ui {

SaveChangesDialog::SaveChangesDialog(QWidget* owner, const QString& text, const QString& title)
    : MessageDialog(message::kSaveDiscardTemplate, owner, text, title, 0) {
    closeOnClick(message::kSave);
    closeOnClick(message::kDiscard);
    closeOnClick(message::kCancel);
    if (owner) {
        const QWidget* window = owner->window();
        move(window->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    // Follows the move, because centring over a window near a screen edge can put part of the
    // dialog outside.
    keepOnScreen();
}

} // namespace korven::ui
