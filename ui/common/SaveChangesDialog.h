// The program's question about unsaved changes: Save (the default),
// Discard and Cancel.
#pragma once

#include "MessageDialog.h"

namespace korven::ui {

class SaveChangesDialog : public MessageDialog {
    Q_OBJECT
public:
    // Centred over its owner. Execute() returns 6 for Save, 7 for Discard
    // and 2 for Cancel or Escape.
    SaveChangesDialog(QWidget* owner, const QString& text, const QString& title);
};

} // namespace korven::ui
