/*
 * Trims a list's height to whole rows, keeping at least one.
 */
#include "WholeItemHeight.h"

#include <QListWidget>

#include <algorithm>

namespace korven::ui {

void shrinkToWholeItems(QListWidget& list) {
    if (list.count() == 0) return;
    const int itemHeight = list.sizeHintForRow(0);
    if (itemHeight <= 0) return;
    int available = list.height();
    if (const QWidget* parent = list.parentWidget()) available = std::min(available, parent->height() - list.y());
    const int frame = 2 * list.frameWidth();
    // With 100 pixels available, a frame of 2 and 16-pixel items, 98 / 16 gives 6 rows.
    const int rows = std::max(1, (available - frame) / itemHeight);
    list.resize(list.width(), rows * itemHeight + frame);
}

} // namespace korven::ui
