#include "NoteDialog.h"

#include "Help.h"

#include "platform/NoteName.h"

namespace korven::ui {

namespace {

constexpr int kNoteCount = 96;
constexpr int kFirstChoice = 48; // C4
constexpr int kHelpButton = 998;
constexpr int kWaveToXiHelpContext = 10017;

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
    // The key of a sample is the WAVE to XI topic; the drum editor gives
    // the dialog its own.
    setHelpContext(this, kWaveToXiHelpContext);
    connect(control<QPushButton>(kHelpButton), &QPushButton::clicked, this,
            [this] { showHelpTopic(helpContextOf(this)); });
}

// Each item carries its note, which its text begins with as well.
void NoteDialog::fillNotes(const uint8_t* noteMap) {
    for (int note = 0; note < kNoteCount; ++note) {
        if (noteMap && noteMap[note] != 0) continue;
        noteList()->addItem(noteText(note), note);
    }
    // C4, the usual key of a sample, when it is offered; else the first note.
    const int middle = noteList()->findData(kFirstChoice);
    noteList()->setCurrentIndex(middle >= 0 ? middle : (noteList()->count() > 0 ? 0 : -1));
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
