/*
 * Fills a template's heading and message controls and lets derived dialogs tie buttons to results.
 * The texts are also kept as members, so the accessors work without the labels.
 */
#include "MessageDialog.h"

#include "MessageDialogIds.h"

#include <QAbstractButton>
#include <QLabel>

namespace korven::ui {

MessageDialog::MessageDialog(int templateId, QWidget* owner, const QString& text, const QString& title,
                             int16_t showHelp)
    : TemplateDialog(templateId, owner), text_(text), title_(title), showHelp_(showHelp) {
    setDialogBackground(QColor(192, 192, 192));
    if (auto* label = control<QLabel>(message::kTitleControl)) label->setText(title);
    if (auto* label = control<QLabel>(message::kTextControl)) label->setText(text);
}

void MessageDialog::closeOnClick(int id) {
    // An id without a button in the template is skipped; otherwise the id becomes the dialog's
    // result.
    if (auto* button = control<QAbstractButton>(id))
        connect(button, &QAbstractButton::clicked, this, [this, id] { done(id); });
}

} // namespace korven::ui
