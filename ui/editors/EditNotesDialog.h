// Which notes play one sample of a drum XI: the notes no sample claims on
// the left, the notes of this sample on the right, moved across one at a
// time. Notes of other samples are not offered. OK writes both lists back
// into the note map; Cancel leaves it alone.
#pragma once

#include "ui/common/TemplateDialog.h"

#include <QListWidget>
#include <QPushButton>

#include <cstdint>
#include <span>

namespace korven::ui {

class EditNotesDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 2014;
    static constexpr int kFreeList = 18, kSampleList = 101, kAddButton = 103, kRemoveButton = 17, kHelpButton = 998;
    static constexpr int kHelpContext = 10016;

    // noteMap: note -> sample number, changed only by OK. Execute() returns 1
    // when OK wrote the map and 2 on Cancel or Escape.
    EditNotesDialog(QWidget* owner, std::span<uint8_t, 96> noteMap, uint8_t sampleNumber);

    QListWidget* freeList() const { return control<QListWidget>(kFreeList); }
    QListWidget* sampleList() const { return control<QListWidget>(kSampleList); }
    QPushButton* addButton() const { return control<QPushButton>(kAddButton); }
    QPushButton* removeButton() const { return control<QPushButton>(kRemoveButton); }
    static QStringList texts(const QListWidget& list);

    // ">>": the selected free note goes to this sample; "<<" the reverse.
    // Nothing happens without a selection.
    void addSelected();
    void removeSelected();

private:
    void fillLists();
    void writeMap();

    std::span<uint8_t, 96> noteMap_;
    uint8_t sampleNumber_;
};

// "%02d - %s": the number first, so that sorting the texts sorts the notes.
QString noteItemText(int note);

} // namespace korven::ui
