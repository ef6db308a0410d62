// Asks for a note: the key of a new sample, or the note a drum sample is to
// play on. The list offers every note C0 to B7, or with a note map only the
// notes that no sample is mapped to yet; C4 is chosen first when offered.
// Help shows the WAVE to XI topic unless setHelpContext gives another.
//
//   int16_t key;
//   if (NoteDialog(this, "Select the key of this sample", key).Execute() == 1) use(key);
#pragma once

#include "TemplateDialog.h"

#include <QComboBox>
#include <QPushButton>

#include <cstdint>
#include <span>

namespace korven::ui {

class NoteDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 2013;
    static constexpr int kNoteList = 101;

    // `result` is set to 0 at once and receives the chosen note (0..95) on
    // OK. Execute() returns 1 for OK and 2 for Cancel or Escape.
    NoteDialog(QWidget* owner, const QString& caption, int16_t& result);
    // Only the notes whose entry in `noteMap` is 0 are offered. When every
    // note is taken there is nothing to choose, and only Cancel is possible.
    NoteDialog(QWidget* owner, const QString& caption, int16_t& result, std::span<const uint8_t, 96> noteMap);

    QComboBox* noteList() const { return control<QComboBox>(kNoteList); }
    QPushButton* okButton() const { return control<QPushButton>(1); }
    int16_t result() const { return result_; }

private:
    // noteMap: 96 entries, or nullptr for none.
    NoteDialog(QWidget* owner, const QString& caption, int16_t& result, const uint8_t* noteMap);
    void fillNotes(const uint8_t* noteMap);
    void takeSelectedNote();
    void accept() override;
    void updateControls();

    int16_t& result_;
};

} // namespace korven::ui
