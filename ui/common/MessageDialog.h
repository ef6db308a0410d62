// What the two message dialogs share: a heading above a shaded line, the
// message below it, light grey behind black text.
//
// A message longer than the template's text area makes the box grow: first
// wider, up to half the screen's width, then taller; beyond three quarters
// of the screen's height the message scrolls. A word too long for a line (a
// path) is broken after its slashes, or anywhere when that is not enough.
#pragma once

#include "TemplateDialog.h"

#include <cstdint>

class QLabel;

namespace korven::ui {

class MessageDialog : public TemplateDialog {
    Q_OBJECT
public:
    QString text() const { return text_; }
    QString title() const { return title_; }
    bool showsHelp() const { return showHelp_ != 0; }
    // The message has more lines than the screen has room for and scrolls.
    bool scrolls() const { return scrolls_; }
    // How much taller than its template the message made the box.
    int grownHeight() const { return grownHeight_; }

protected:
    MessageDialog(int templateId, QWidget* owner, const QString& text, const QString& title, int16_t showHelp);
    // Closes the dialog with `id` when the button `id` is clicked.
    void closeOnClick(int id);
    // Moves the dialog back inside the screen's available area.
    void keepOnScreen();

private:
    void growToText(QLabel* label);

    QString text_;
    QString title_;
    int16_t showHelp_;
    bool scrolls_ = false;
    int grownHeight_ = 0;
};

// `text` with zero-width break opportunities in each word wider than
// `width` pixels: after its slashes, and between all its characters where
// a piece between slashes is still too wide.
QString breakableText(const QString& text, const QFontMetrics& metrics, int width);

} // namespace korven::ui
