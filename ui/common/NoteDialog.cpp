/*
 * Fills a combo box with the notes on offer and writes the selection straight into the caller's
 * variable, which must therefore outlive the dialog. The public constructors end in the private
 * one, which zeroes the result and fills the list before it connects any signals. Later selection
 * changes are copied as they happen, so the variable can hold a note even after Cancel.
 */
#include "NoteDialog.h"

#include "platform/NoteName.h"

namespace korven::ui {

namespace {

constexpr int kNoteCount = 96;

// The number is padded to two digits: note 5 gives a text that starts with "05 - ".
QString noteText(int note) {
    return QStringLiteral("%1 - %2").arg(note, 2, 10, QLatin1Char('0')).arg(NoteName(int16_t(note)));
}

} // namespace

NoteDialog::NoteDialog(QWidget* owner, const QString& caption, int16_t& result)
    : NoteDialog(owner, caption, result, static_cast<const uint8_t*>(nullptr)) {}

NoteDialog::NoteDialog(QWidget* owner, const QString& caption, int16_t& result,
                       std::span<const uint8_t, 96> noteMap)
    : NoteDialog(owner, caption, result, noteMap.data()) {}

NoteDialog::NoteDialog(QWidget* owner, const QString& caption, int16_t& result, const uint8_t* noteMap)
    : TemplateDialog(kTemplate, owner), result_(result) {
    setWindowTitle(caption);
    result_ = 0;
    fillNotes(noteMap);
    updateControls();
    connect(noteList(), &QComboBox::currentIndexChanged, this, &NoteDialog::takeSelectedNote);
    connect(okButton(), &QPushButton::clicked, this, &NoteDialog::accept);
    connect(control<QPushButton>(2), &QPushButton::clicked, this, [this] { done(2); });
    // Help has no topic of its own here.
}

// Each item carries its note, which its text begins with as well.
void NoteDialog::fillNotes(const uint8_t* noteMap) {
    for (int note = 0; note < kNoteCount; ++note) {
        if (noteMap && noteMap[note] != 0) continue;
        noteList()->addItem(noteText(note), note);
    }
    noteList()->setCurrentIndex(noteList()->count() > 0 ? 0 : -1);
}

void NoteDialog::takeSelectedNote() {
    const int index = noteList()->currentIndex();
    if (index >= 0) result_ = int16_t(noteList()->itemData(index).toInt());
}

void NoteDialog::accept() {
    if (noteList()->currentIndex() < 0) return;
    // Needed when the user keeps the preselected first item: it was selected before the signal was
    // connected, so the result is still 0 here.
    takeSelectedNote();
    done(1);
}

void NoteDialog::updateControls() { okButton()->setEnabled(noteList()->count() > 0); }

} // namespace korven::ui
