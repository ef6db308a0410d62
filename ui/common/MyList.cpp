/*
 * A list whose first row serves as a coloured heading, drawn by a delegate that asks the list for
 * the colour at each paint. The heading is decided by row number alone, so whatever item stands
 * first gets it. The delegate draws no selection highlight.
 */
#include "MyList.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace korven::ui {

namespace {

// Paints item 0 as a heading bar and the others as plain left-aligned text,
// all with the font's height as the fixed item height.
class MyListDelegate : public QStyledItemDelegate {
public:
    explicit MyListDelegate(MyList* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect r = option.rect;
        // The painter is shared between rows, so the font and pen set here must be undone.
        painter->save();
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::Text));
        if (index.row() == 0) {
            painter->fillRect(r, list_->headerColor());
            painter->drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
        } else {
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Width 0 asks for no horizontal room; only the height matters.
        return {0, option.fontMetrics.height()};
    }

private:
    MyList* list_;
};

} // namespace

MyList::MyList(QWidget* parent, QColor headerColor) : QListWidget(parent), HeaderColor(headerColor) {
    // The list is the delegate's parent and deletes it, which keeps its back pointer valid.
    setItemDelegate(new MyListDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void MyList::setHeaderColor(QColor color) {
    HeaderColor = color;
    // Rows are drawn on the viewport, so that is what needs repainting.
    viewport()->update();
}

} // namespace korven::ui
