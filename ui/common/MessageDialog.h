// What the two message dialogs share: a heading above a shaded line, the
// message below it, light grey behind black text.
#pragma once

#include "TemplateDialog.h"

#include <cstdint>

namespace korven::ui {

class MessageDialog : public TemplateDialog {
    Q_OBJECT
public:
    QString text() const { return text_; }
    QString title() const { return title_; }
    bool showsHelp() const { return showHelp_ != 0; }

protected:
    MessageDialog(int templateId, QWidget* owner, const QString& text, const QString& title, int16_t showHelp);
    // Closes the dialog with `id` when the button `id` is clicked.
    void closeOnClick(int id);

private:
    QString text_;
    QString title_;
    int16_t showHelp_;
};

} // namespace korven::ui
