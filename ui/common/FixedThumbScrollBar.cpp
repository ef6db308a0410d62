#include "FixedThumbScrollBar.h"

#include <QProxyStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace korven::ui {

namespace {

// The application's style, with a thumb as long as the bar is thick.
class SquareThumbStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_ScrollBarSliderMin && option) return std::min(option->rect.width(), option->rect.height());
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

FixedThumbScrollBar::FixedThumbScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    auto* style = new SquareThumbStyle;
    style->setParent(this); // a widget does not own the style it is given
    setStyle(style);
}

void FixedThumbScrollBar::initStyleOption(QStyleOptionSlider* option) const {
    QScrollBar::initStyleOption(option);
    option->pageStep = 0; // the style's smallest thumb
}

} // namespace korven::ui
