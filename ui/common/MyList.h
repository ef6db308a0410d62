// A read-only list whose first item is a heading on a coloured bar ("Tracks",
// "Samples", "Instruments", "Drums"). Selection and focus are never shown:
// the list only displays.
#pragma once

#include <QColor>
#include <QListWidget>

namespace korven::ui {

class MyList : public QListWidget {
    Q_OBJECT
public:
    explicit MyList(QWidget* parent = nullptr, QColor headerColor = QColor(255, 0, 0));

    QColor headerColor() const { return HeaderColor; }
    void setHeaderColor(QColor color);

private:
    QColor HeaderColor;
};

} // namespace korven::ui
