/*
 * Moves notes between a list of free notes and the list of one sample's notes. The lists are the
 * only state while the dialog is open: each item carries its note as the number at the start of
 * its text, and writeMap() reads the numbers back on OK. Notes that play other samples appear in
 * neither list and keep their mapping.
 */
#include "EditNotesDialog.h"

#include "ui/common/Help.h"

#include "platform/NoteName.h"

namespace korven::ui {

namespace {

constexpr int kNoteCount = 96;

// The note an item stands for: the number its text begins with.
int noteOfItem(const QListWidgetItem& item) { return item.text().section(QLatin1Char(' '), 0, 0).toInt(); }

void moveSelected(QListWidget& from, QListWidget& to) {
    QListWidgetItem* item = from.currentItem();
    // A list can have a current item that isn't selected; nothing moves then.
    if (!item || !item->isSelected()) return;
    // takeItem() gives up ownership of the item and addItem() hands it to the other list. It lands
    // at the end, which is harmless because its note comes from the text, not the row.
    to.addItem(from.takeItem(from.row(item)));
}

} // namespace

QString noteItemText(int note) {
    // Note 7 becomes "07 - " and its name; noteOfItem() cuts at the first space and gets 7 back,
    // so the number must stay first.
    return QStringLiteral("%1 - %2").arg(note, 2, 10, QLatin1Char('0')).arg(QLatin1String(NoteName(int16_t(note))));
}

EditNotesDialog::EditNotesDialog(QWidget* owner, std::span<uint8_t, 96> noteMap, uint8_t sampleNumber)
    : TemplateDialog(kTemplate, owner), noteMap_(noteMap), sampleNumber_(sampleNumber) {
    fillLists();
    connect(addButton(), &QPushButton::clicked, this, &EditNotesDialog::addSelected);
    connect(removeButton(), &QPushButton::clicked, this, &EditNotesDialog::removeSelected);
    connect(control<QPushButton>(1), &QPushButton::clicked, this, &EditNotesDialog::writeMap);
    connect(control<QPushButton>(2), &QPushButton::clicked, this, [this] { done(2); });
    setHelpContext(this, kHelpContext);
    connect(control<QPushButton>(kHelpButton), &QPushButton::clicked, this, [] { showHelpTopic(kHelpContext); });
}

QStringList EditNotesDialog::texts(const QListWidget& list) {
    QStringList result;
    for (int row = 0; row < list.count(); ++row) result << list.item(row)->text();
    return result;
}

void EditNotesDialog::fillLists() {
    for (int note = 0; note < kNoteCount; ++note) {
        const uint8_t sample = noteMap_[size_t(note)];
        if (sample == 0) freeList()->addItem(noteItemText(note));
        else if (sample == sampleNumber_) sampleList()->addItem(noteItemText(note));
    }
    if (sampleList()->count() > 0) sampleList()->setCurrentRow(0);
}

void EditNotesDialog::addSelected() { moveSelected(*freeList(), *sampleList()); }

void EditNotesDialog::removeSelected() { moveSelected(*sampleList(), *freeList()); }

void EditNotesDialog::writeMap() {
    for (int row = 0; row < freeList()->count(); ++row) noteMap_[size_t(noteOfItem(*freeList()->item(row)))] = 0;
    for (int row = 0; row < sampleList()->count(); ++row)
        noteMap_[size_t(noteOfItem(*sampleList()->item(row)))] = sampleNumber_;
    done(1);
}

} // namespace korven::ui
