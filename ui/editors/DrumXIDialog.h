// The drum XI editor: a drum kit is one XI whose sample 0 is silent and
// whose samples 1 to 15 are the kit's sounds, each played by the notes that
// map to it. The editor shows the 15 slots, renames the instrument and its
// samples, sets their panning, loads WAVE files into empty slots, clears
// slots and changes which notes play which sample.
//
// It takes the main dialog's place while it is open; it asks to be closed
// with closeRequested() (after DONE, or when the XI can't be used), and its
// owner then puts the main dialog back and destroys it.
//
// The names, pannings and note map in memory are the working copy: they are
// written into the XI before every file operation and on DONE, and the XI
// is read again after each file operation.
#pragma once

#include "ui/common/MyButton.h"
#include "ui/common/TemplateDialog.h"
#include "ui/common/WavePreview.h"

#include "instruments/formats/XiFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <array>
#include <cstdint>
#include <string>

namespace korven::ui {

class DrumXIDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 2012;
    static constexpr int kDoneButton = 1, kHelpButton = 998, kFileBox = 10, kInstrumentNameBox = 11,
                         kSampleNameBox = 12, kNotesBox = 13, kSizeBox = 14, k16BitBox = 15, kFrequencyBox = 16,
                         kClearButton = 17, kLoadButton = 18, kEditNotesButton = 19, kSampleCountBox = 20,
                         kNoteCountBox = 21, kPanBar = 23, kPanBox = 24, kSlotList = 25, kLoopBox = 43;
    static constexpr int kHelpContext = 10016;
    static constexpr int kSlots = 15;
    static constexpr int kNotes = 96;

    // Reads the XI at xiPath, offering to create a new drum XI when there is
    // none or the file is no XI. When the XI can't be used the editor asks to
    // be closed at once (isClosing()).
    DrumXIDialog(QWidget* parent, const std::string& xiPath, WavePreviewConfig previewConfig = {});

    const std::string& xiPath() const { return xiPath_; }
    // Slot s (0..14) holds XI sample s + 1; an empty slot has length 0.
    const SampleHeader& slot(int s) const { return slots_.at(size_t(s)); }
    const std::array<uint8_t, kNotes>& noteMap() const { return noteMap_; }
    // The slot shown, 0..14.
    int selectedSlot() const;
    void selectSlot(int s);
    // True once the editor has asked to be closed.
    bool isClosing() const { return closing_; }

    // The command handlers, as the buttons call them.
    void clearSample();
    void loadSample();
    void editNotes();
    // DONE: writes the changes, then asks to be closed.
    void finish();
    // Writes the instrument name, the note map and the sample headers into
    // the XI; a failure is shown. True when everything was written.
    bool writeChanges();

    MyButton* button(int id) const { return control<MyButton>(id); }
    QPushButton* pushButton(int id) const { return control<QPushButton>(id); }
    QLineEdit* box(int id) const { return control<QLineEdit>(id); }
    QComboBox* slotList() const { return control<QComboBox>(kSlotList); }
    QScrollBar* panBar() const { return control<QScrollBar>(kPanBar); }
    QCheckBox* sixteenBitBox() const { return control<QCheckBox>(k16BitBox); }
    // The texts of the slot list.
    QStringList slotTexts() const;

    // The playback rate at `note` of a sample with these tuning values, as
    // the details show it.
    static long frequencyAt(const SampleHeader& sample, int note);

signals:
    void closeRequested();

private:
    bool loadXi();
    enum class ReadResult { Read, NotAnXi, Corrupt };
    ReadResult readXi();
    bool createXi();
    void showText(int id, const QString& text);
    void fillSlotList();
    void showDetails();
    void showNotes(int s);
    void showCounts();
    void storeSampleName();
    void storePan();
    bool insertWave(int s);
    void reloadAndShow(int s);
    void setBusy(bool busy);
    void updateControls();
    void connectControls();
    void showError(const QString& text, const QString& title);
    void requestClose();

    std::string xiPath_;
    std::array<uint8_t, kNotes> noteMap_{};
    // The name field as read, written back as it was while control 11 shows
    // it unchanged.
    char instrumentName_[sizeof(InstrumentHeader::name)] = {};
    // XI sample 0 as read: written back unchanged, so that an XI whose first
    // sample holds data keeps it.
    SampleHeader firstSample_{};
    std::array<SampleHeader, kSlots> slots_{};
    WavePreviewConfig previewConfig_;
    bool busy_ = false;
    bool closing_ = false;
};

// The messages and titles of the editor.
inline constexpr const char* kDrumFileErrorTitle = "File Error";
inline constexpr const char* kDrumEditingErrorTitle = "Drum XI Editing Error";
inline constexpr const char* kSlotNotClearText = "The sample slot is not clear. Clear it first.";
inline constexpr const char* kSlotClearText = "The sample slot is clear. Load a sample first.";
inline constexpr const char* kCantCreateXiText = "Can't create XI file.";
inline constexpr const char* kNewDrumXiName = "New Drum XI";

} // namespace korven::ui
