// A horizontal gauge: a sunken well filled from the left in proportion to a
// value within a range, without text. The playback dialog shows how far the
// song has played with it.
#pragma once

#include <QColor>
#include <QWidget>

namespace korven::ui {

class Gauge : public QWidget {
    Q_OBJECT
public:
    explicit Gauge(QWidget* parent = nullptr, QColor barColor = QColor(96, 0, 128));

    // A range of 0 to 0 (nothing known yet) shows an empty well.
    void setRange(int minimum, int maximum);
    void setValue(int value);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int value() const { return value_; }
    QColor barColor() const { return barColor_; }
    // Width of the filled part inside a well `wellWidth` pixels wide.
    int filledWidth(int wellWidth) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor barColor_;
    int minimum_ = 0;
    int maximum_ = 0;
    int value_ = 0;
};

} // namespace korven::ui
