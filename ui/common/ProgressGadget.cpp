#include "ProgressGadget.h"

#include "DisplayColors.h"

#include <QPainter>

namespace korven::ui {

ProgressGadget::ProgressGadget(const QString& text, QWidget* parent) : QWidget(parent), text_(text.left(79)) {
    resize(100, 20);
}

void ProgressGadget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (displayUsesShadedStyle()) {
        for (int i = 0; i < 10; ++i) {
            painter.setPen(QColor(160 + 10 * i, 0, 0));
            painter.drawLine(0, i, w, i);
            painter.drawLine(0, 19 - i, w, 19 - i);
        }
    }
    painter.setPen(Qt::black);
    const int top = (h - painter.fontMetrics().height()) / 2;
    painter.drawText(QRect(0, top, w, h - top), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text_);
}

} // namespace korven::ui
