// A group box laid out as dialog templates expect it: the frame's top line
// runs through the middle of the title's line, so the title takes the top
// character height of the box and nothing below it (Qt's styles put the
// title above the frame instead, and the frame then crosses the controls the
// template places under the title).
#pragma once

#include <QGroupBox>

namespace korven::ui {

class TemplateGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TemplateGroupBox(QWidget* parent = nullptr);

    // In the box's own coordinates: where the title is drawn (empty without
    // one) and the rectangle of the frame's lines.
    QRect titleRect() const;
    QRect frameRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace korven::ui
