/*
 * Closes on a click on either answer button; text, title and position are left to the base class.
 */
#include "YesNoDialog.h"

#include "MessageDialogIds.h"

namespace korven::ui {

YesNoDialog::YesNoDialog(QWidget* owner, const QString& text, const QString& title, int16_t showHelp)
    : MessageDialog(message::kYesNoTemplate, owner, text, title, showHelp) {
    closeOnClick(message::kYes);
    closeOnClick(message::kNo);
    keepOnScreen();
}

} // namespace korven::ui
