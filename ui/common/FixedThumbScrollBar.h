// A scroll bar whose thumb is a small square, as on a value setting bar,
// whatever its page step: the trigger levels page by 10 over ranges of 10
// and 50, which would otherwise give a thumb of half the bar or more.
#pragma once

#include <QScrollBar>

namespace korven::ui {

class FixedThumbScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit FixedThumbScrollBar(QWidget* parent = nullptr);

protected:
    // Drawing and hit-testing ask for the thumb through this option; the
    // page step used for paging is not affected.
    void initStyleOption(QStyleOptionSlider* option) const override;
};

} // namespace korven::ui
