/*
 * Keeps a value clamped within a range and paints it as a bar whose length follows the value's
 * share of that range.
 */
#include "Gauge.h"

#include <QPainter>

#include <algorithm>

namespace korven::ui {

Gauge::Gauge(QWidget* parent, QColor barColor) : QWidget(parent), barColor_(barColor) {
    // paintEvent fills the whole rectangle, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Gauge::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    // A maximum below the minimum collapses to an empty range. This must precede the clamp, which
    // requires ordered bounds.
    maximum_ = std::max(minimum, maximum);
    value_ = std::clamp(value_, minimum_, maximum_);
    update();
}

void Gauge::setValue(int value) {
    const int clamped = std::clamp(value, minimum_, maximum_);
    if (clamped == value_) return;
    value_ = clamped;
    update();
}

int Gauge::filledWidth(int wellWidth) const {
    const int64_t span = int64_t(maximum_) - minimum_;
    if (span <= 0 || wellWidth <= 0) return 0;
    // Multiplying before dividing keeps the fraction, and 64 bits prevent overflow. For range 0 to
    // 200, value 50 and a well of 98, 4900 / 200 rounds down to 24 pixels.
    return int(int64_t(wellWidth) * (int64_t(value_) - minimum_) / span);
}

// A one-pixel sunken frame (grey above and left, white below and right)
// around a light grey well.
void Gauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all, QColor(192, 192, 192));
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(all.topLeft(), all.topRight());
    painter.drawLine(all.topLeft(), all.bottomLeft());
    painter.setPen(Qt::white);
    painter.drawLine(all.bottomLeft(), all.bottomRight());
    painter.drawLine(all.topRight(), all.bottomRight());
    const QRect well = all.adjusted(1, 1, -1, -1);
    painter.fillRect(QRect(well.topLeft(), QSize(filledWidth(well.width()), well.height())), barColor_);
}

} // namespace korven::ui
