// A horizontal scroll bar bound to one field of Settings, with the
// read-only box beside it that shows the value. Arrows move it by 1, the
// page areas by 10; every position is within the bar's range.
#pragma once

#include <QLineEdit>
#include <QScrollBar>

#include <cstdint>

namespace korven::ui {

class ValueBar {
public:
    enum class Shown { Number, Percent };

    ValueBar(QScrollBar* bar, QLineEdit* box, int16_t& field, int minimum, int maximum, Shown shown = Shown::Number);

    // Range and position from the field (limited to the range); the field
    // itself is left alone until store().
    void load();
    // The position goes into the field and the box.
    void store();
    // Sets the field and moves the bar there.
    void moveTo(int16_t value);
    // Every scroll action stores the new position.
    void storeOnScroll();

    QScrollBar* bar() const { return bar_; }
    QString shownText() const;

private:
    QScrollBar* bar_;
    QLineEdit* box_;
    int16_t& field_;
    int minimum_;
    int maximum_;
    Shown shown_;
};

} // namespace korven::ui
