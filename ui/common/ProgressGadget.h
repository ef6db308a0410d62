// The bottom bar's notice: a red band, darkest at its edges, with a centred
// line of text.
#pragma once

#include <QWidget>

namespace korven::ui {

class ProgressGadget : public QWidget {
    Q_OBJECT
public:
    // Keeps at most 79 characters of `text`.
    explicit ProgressGadget(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    // A status in place of the notice (a name too long for the bar loses
    // its middle; the tooltip holds it whole).
    void setText(const QString& text);
    QSize sizeHint() const override { return {100, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace korven::ui
