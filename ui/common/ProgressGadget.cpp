/*
 * Paints one line of text over a band built row by row; on displays without the shaded style only
 * the text is drawn here.
 */
#include "ProgressGadget.h"

#include "DisplayColors.h"

#include <QPainter>

#include <algorithm>

namespace korven::ui {

ProgressGadget::ProgressGadget(const QString& text, QWidget* parent) : QWidget(parent), text_(text.left(79)) {
    resize(100, 20);
}

void ProgressGadget::setText(const QString& text) {
    text_ = text;
    setToolTip(text);
    update();
}

void ProgressGadget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (displayUsesShadedStyle()) {
        // Ten shades from each edge to the middle over 20 rows; a taller bar
        // (larger fonts) spreads them over its height.
        for (int y = 0; y < h; ++y) {
            const int fromEdge = std::min(y, h - 1 - y);
            // In a bar 40 high, row 10 gives 10 * 20 / 40 = 5, a red of 210; the middle rows reach
            // 9, a red of 250.
            const int shade = std::min(9, fromEdge * 20 / std::max(1, h));
            painter.setPen(QColor(160 + 10 * shade, 0, 0));
            painter.drawLine(0, y, w, y);
        }
    }
    painter.setPen(Qt::black);
    const int top = (h - painter.fontMetrics().height()) / 2;
    // Eliding to 8 pixels less than the width keeps the centred text off both ends.
    painter.drawText(QRect(0, top, w, h - top), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text_, Qt::ElideMiddle, std::max(0, w - 8)));
}

} // namespace korven::ui
