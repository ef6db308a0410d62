/*
 * Draws a label in two pieces, split at the first tab, with the second piece starting at a common
 * stop. Measuring and painting use the same start, the larger of tabStop_ and nameWidth(), so the
 * size hint matches what is drawn. alignFigureTabs() sets the stop for a group of labels.
 */
#include "FigureLabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace korven::ui {

namespace {

QString beforeTab(const QString& text) { return text.section(QLatin1Char('\t'), 0, 0); }
// Later tabs stay in this part, since only the first one splits the text.
QString afterTab(const QString& text) { return text.section(QLatin1Char('\t'), 1); }

} // namespace

FigureLabel::FigureLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
}

void FigureLabel::setTabStop(int pixels) {
    tabStop_ = std::max(0, pixels);
    // The stop changes sizeHint(), so the layout has to be told as well as the painting.
    updateGeometry();
    update();
}

int FigureLabel::nameWidth() const { return fontMetrics().horizontalAdvance(beforeTab(text()) + QLatin1Char(' ')); }

int FigureLabel::textWidth() const {
    const QString t = text();
    const QFontMetrics metrics = fontMetrics();
    if (!t.contains(QLatin1Char('\t'))) return metrics.horizontalAdvance(t);
    // A stop shorter than the name gives way to it, so the value never overprints the name.
    return std::max(tabStop_, nameWidth()) + metrics.horizontalAdvance(afterTab(t));
}

QSize FigureLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return {textWidth() + m.left() + m.right() + 2 * margin(), fontMetrics().height() + m.top() + m.bottom()};
}

// The name, then the rest from the tab stop, on one line at the top.
void FigureLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QString t = text();
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    if (!t.contains(QLatin1Char('\t'))) {
        painter.drawText(r, flags, t);
        return;
    }
    painter.drawText(r, flags, beforeTab(t));
    painter.drawText(r.adjusted(std::max(tabStop_, nameWidth()), 0, 0, 0), flags, afterTab(t));
}

// Names of 40 and 55 pixels both get the stop 55. The widths are taken now, so a wider text or
// font set later needs another call.
void alignFigureTabs(const std::vector<FigureLabel*>& labels) {
    int stop = 0;
    for (const FigureLabel* label : labels) stop = std::max(stop, label->nameWidth());
    for (FigureLabel* label : labels) label->setTabStop(stop);
}

} // namespace korven::ui
