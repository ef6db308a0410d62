#include "FileList.h"

#include "FileListBitmaps.h"

#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace korven::ui {

namespace {

enum Role { KindRole = Qt::UserRole, DepthRole, NameRole, PathRole, CodedRole };

constexpr int kBitmapHeight = 13;
constexpr int kTextOffset = 20; // from the bitmap's left edge to the name
constexpr int kRightMargin = 2; // between the name and the list's edge

// Indentation, bitmap on the item's bottom row, then the name; a name too
// long for the row loses its middle, so that its start and its extension
// still show (the tooltip has it whole). The item that has the focus is
// inverted; the selection is not drawn otherwise.
class FileListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto kind = EntryKind(index.data(KindRole).toInt());
        QRect r = option.rect;
        // Each level indents by 10 pixels after a margin of 2: depth 2 puts the bitmap at 22 and
        // the name at 42.
        r.setLeft(r.left() + 10 * index.data(DepthRole).toInt() + 2);
        painter->save();
        const QImage& bitmap = fileListBitmap(bitmapIdForKind(kind));
        // bottom() is the last row inside the rectangle, hence the + 1: with rows 0 to 15, a
        // bitmap 13 high starts at 3 and ends on 15.
        if (!bitmap.isNull()) painter->drawImage(r.left(), option.rect.bottom() - bitmap.height() + 1, bitmap);
        r.setLeft(r.left() + kTextOffset);
        r.setRight(r.right() - kRightMargin);
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::Text));
        const QString name = QFile::decodeName(index.data(NameRole).toByteArray());
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(option.font).elidedText(name, Qt::ElideMiddle, std::max(0, r.width())));
        // XOR with white inverts what is already there, so this has to come after the bitmap and
        // the name. The restore() below takes the composition mode back before the view paints the
        // next item.
        if (option.state & QStyle::State_HasFocus) {
            painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter->fillRect(option.rect, Qt::white);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The row is at least as high as the bitmap, even with a small font; the width is left at
        // 0.
        return {0, std::max(option.fontMetrics.height(), kBitmapHeight)};
    }
};

} // namespace

FileList::FileList(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new FileListDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    // The scroll bar stays, disabled, when everything fits.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { emit openRequested(); });
    // A change lists the directory again once the current event is done
    // (a file being written changes it several times: one listing for all).
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this] { QMetaObject::invokeMethod(this, &FileList::refresh, Qt::QueuedConnection); });
}

void FileList::addEntry(const FileListEntry& entry) {
    // The name is the item's text, which the type-ahead search looks at.
    auto* item = new QListWidgetItem(QFile::decodeName(QByteArray::fromStdString(entry.name)));
    item->setData(CodedRole, QFile::decodeName(QByteArray::fromStdString(entry.text())));
    item->setData(KindRole, int(entry.kind));
    item->setData(DepthRole, entry.depth);
    item->setData(NameRole, QByteArray::fromStdString(entry.name));
    item->setData(PathRole, QByteArray::fromStdString(entry.path));
    item->setToolTip(QFile::decodeName(QByteArray::fromStdString(entry.name)));
    addItem(item);
}

FileListEntry FileList::entry(int row) const {
    const QListWidgetItem* it = item(row);
    // A row outside the list has no item and gives a default entry.
    if (!it) return {};
    FileListEntry e;
    e.kind = EntryKind(it->data(KindRole).toInt());
    e.depth = it->data(DepthRole).toInt();
    e.name = it->data(NameRole).toByteArray().toStdString();
    e.path = it->data(PathRole).toByteArray().toStdString();
    return e;
}

// Asks the selection and not the current row, because clearSelection() leaves the current row in
// place.
int FileList::selectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

QString FileList::codedText(int row) const {
    const QListWidgetItem* it = item(row);
    return it ? it->data(CodedRole).toString() : QString();
}

int FileList::selectText(const QString& text) {
    for (int row = 0; row < count(); ++row) {
        if (codedText(row) != text) continue;
        setCurrentRow(row);
        scrollToItem(item(row));
        return row;
    }
    clearSelection();
    return -1;
}

void FileList::setListing(const std::string& directory, std::function<void()> relist) {
    relist_ = std::move(relist);
    if (directory == listedDirectory_) return;
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    listedDirectory_ = directory;
    if (!directory.empty()) watcher_.addPath(QFile::decodeName(QByteArray::fromStdString(directory)));
}

void FileList::refresh() {
    if (!relist_) return;
    const std::function<void()> relist = relist_; // the listing sets it anew
    relist();
    emit refreshed();
}

void FileList::keyPressEvent(QKeyEvent* event) {
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    const int key = event->key();
    if (plain && key == Qt::Key_Space) {
        QMetaObject::invokeMethod(this, &FileList::openRequested, Qt::QueuedConnection);
        return;
    }
    // Enter opens at once; on a file in a dialog window it then goes on to
    // the dialog, whose default button (OK) takes the file just opened.
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        emit openRequested();
        const bool file = hasEntry(currentRow()) && entry(currentRow()).kind == EntryKind::File;
        if (file && parentWidget() && parentWidget()->isWindow()) event->ignore();
        return;
    }
    if (plain && key == Qt::Key_F5) {
        refresh();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace korven::ui
