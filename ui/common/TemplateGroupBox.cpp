#include "TemplateGroupBox.h"

#include <QPainter>

namespace korven::ui {

namespace {

// The title starts one average character in from the frame's left line and
// has a little room on either side, where the line is left out.
constexpr int kTitlePadding = 2;

} // namespace

TemplateGroupBox::TemplateGroupBox(QWidget* parent) : QGroupBox(parent) {}

QRect TemplateGroupBox::titleRect() const {
    if (title().isEmpty()) return {};
    const QFontMetrics metrics = fontMetrics();
    const int width = metrics.horizontalAdvance(title()) + 2 * kTitlePadding;
    return {metrics.averageCharWidth(), 0, std::min(width, std::max(0, this->width() - 2 * metrics.averageCharWidth())),
            metrics.height()};
}

QRect TemplateGroupBox::frameRect() const {
    const int top = fontMetrics().height() / 2;
    return rect().adjusted(0, top, 0, 0);
}

// An etched frame: a dark line with a light one inside it, as the dialog's
// shaded lines are drawn.
void TemplateGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect titleArea = titleRect();
    if (!titleArea.isEmpty()) painter.setClipRegion(QRegion(rect()) - QRegion(titleArea));
    const QRect frame = frameRect().adjusted(0, 0, -1, -1);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, 0, 0));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    if (titleArea.isEmpty()) return;
    painter.setClipping(false);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(titleArea.adjusted(kTitlePadding, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     title());
}

} // namespace korven::ui
