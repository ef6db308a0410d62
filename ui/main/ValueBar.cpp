/*
 * Keeps a scroll bar, a settings field and an optional text box in step, with the bar's position
 * as the value stored.
 */
#include "ValueBar.h"

namespace korven::ui {

ValueBar::ValueBar(QScrollBar* bar, QLineEdit* box, int16_t& field, int minimum, int maximum, Shown shown)
    : bar_(bar), box_(box), field_(field), minimum_(minimum), maximum_(maximum), shown_(shown) {}

void ValueBar::load() {
    bar_->setRange(minimum_, maximum_);
    bar_->setSingleStep(1);
    bar_->setPageStep(10);
    bar_->setValue(field_);
}

void ValueBar::store() {
    field_ = int16_t(bar_->value());
    if (box_) box_->setText(shownText());
}

// The bar limits the value and store() writes it back: 200 with maximum 127 ends as 127.
void ValueBar::moveTo(int16_t value) {
    field_ = value;
    bar_->setValue(value);
    store();
}

void ValueBar::storeOnScroll() {
    // The lambda holds this object's address, so it must not move.
    QObject::connect(bar_, &QScrollBar::valueChanged, bar_, [this] { store(); });
}

QString ValueBar::shownText() const {
    const QString number = QString::number(bar_->value());
    return shown_ == Shown::Percent ? number + QLatin1Char('%') : number;
}

} // namespace korven::ui
