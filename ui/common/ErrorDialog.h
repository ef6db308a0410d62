// The program's modal error box: a heading, the message, OK and, when asked
// for, a Help button that opens the help topic on errors without closing.
#pragma once

#include "MessageDialog.h"

namespace korven::ui {

class ErrorDialog : public MessageDialog {
    Q_OBJECT
public:
    // Centred on the screen. Without help the Help button is hidden and OK
    // moves to the middle of the free space. Execute() returns 1 for OK and
    // 2 for Escape.
    ErrorDialog(QWidget* owner, const QString& text, const QString& title, int16_t showHelp);

private:
    void centreOnScreen(QWidget* owner);
    void hideHelpButton();
};

} // namespace korven::ui
