// The program's modal question box with YES (the default) and NO.
#pragma once

#include "MessageDialog.h"

namespace korven::ui {

class YesNoDialog : public MessageDialog {
    Q_OBJECT
public:
    // Stays at its template position (moved inside the screen when a long
    // message made it grow). Execute() returns 6 for YES, 7 for NO
    // and 2 for Escape; callers take anything but 6 as "no". `showHelp` is
    // kept but there is no Help button.
    YesNoDialog(QWidget* owner, const QString& text, const QString& title, int16_t showHelp);
};

} // namespace korven::ui
