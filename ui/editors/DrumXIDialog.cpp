/*
 * Edits an XI file through a copy held in memory. readXi() fills the name, note map, sample 0 and
 * slots from the file, storeSampleName() and storePan() change the selected slot as the user
 * edits, and writeChanges() puts the copy back. Clearing and loading write the copy first, change
 * the file, then read it again; note editing changes the map, then writes and rereads. Slot index
 * s stands for XI sample s + 1 in the file calls and the note map alike. When a reload fails, the
 * controls are disabled and the owner is asked to close the editor.
 */
#include "DrumXIDialog.h"

#include "EditNotesDialog.h"
#include "FixedText.h"

#include "ui/common/ErrorDialog.h"
#include "ui/common/Help.h"
#include "ui/common/NoteDialog.h"
#include "ui/common/RememberedFolder.h"
#include "ui/common/SampleConvInfoDialog.h"
#include "ui/common/WAVFileDialog.h"
#include "ui/common/YesNoDialog.h"

#include "instruments/access/InstrumentFile.h"
#include "instruments/formats/FileErrorText.h"
#include "instruments/formats/WaveReader.h"
#include "instruments/xi/XiOperations.h"
#include "platform/CurrentDirectory.h"
#include "platform/ErrorState.h"
#include "platform/NoteName.h"

#include <QFile>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korven::ui {

namespace {

constexpr int kYes = 6;
constexpr size_t kSampleNameBytes = 21; // of 22: the last stays a terminator
constexpr const char* kWaveCaption = "Select a WAVE to insert into this drum XI";
constexpr const char* kNoteCaption = "Select the note of this drum sample";

QString pathText(const std::string& path) { return QFile::decodeName(path.c_str()); }

bool isEmpty(const SampleHeader& sample) { return sample.length.get() == 0; }

} // namespace

DrumXIDialog::DrumXIDialog(QWidget* parent, const std::string& xiPath, WavePreviewConfig previewConfig)
    : TemplateDialog(kTemplate, parent), xiPath_(xiPath), previewConfig_(std::move(previewConfig)) {
    setWindowTitle(QStringLiteral("Editing Drum XI - %1").arg(pathText(xiPath_)));
    showText(kFileBox, pathText(xiPath_));
    // The range is that of the 8-bit panning field, so the cast in storePan() loses nothing.
    panBar()->setRange(0, 255);
    panBar()->setPageStep(16);
    connectControls();
    if (!loadXi()) {
        requestClose();
        updateControls();
        return;
    }
    fillSlotList();
    selectSlot(0);
}

// The list has no current item (-1) until it is filled. Clamping keeps the result a valid index
// into slots_ even then, which updateControls() needs when the constructor gives up before filling
// the list.
int DrumXIDialog::selectedSlot() const { return std::clamp(slotList()->currentIndex(), 0, kSlots - 1); }

// The combo box reports a change only when the index differs, yet after a reload the same slot
// must be shown afresh. So its signal is blocked and showDetails() is called directly, which runs
// it exactly once in both cases.
void DrumXIDialog::selectSlot(int s) {
    const QSignalBlocker blocker(slotList());
    slotList()->setCurrentIndex(std::clamp(s, 0, kSlots - 1));
    showDetails();
}

QStringList DrumXIDialog::slotTexts() const {
    QStringList texts;
    for (int i = 0; i < slotList()->count(); ++i) texts << slotList()->itemText(i);
    return texts;
}

// In 1/64 semitones, with the finetune's half unit kept: only the
// finetune's own truncation is lost.
long DrumXIDialog::frequencyAt(const SampleHeader& sample, int note) {
    // Note 48 without tuning gives 0 units and a rate of 8363; note 60 gives 768 units, one
    // octave, and 16726. A finetune of 64 adds 32 units, half a semitone.
    const long double units = sample.finetune / 2.0L + (sample.relativeNote + note) * 64 - 3072;
    return long(std::trunc(8363.0L * std::pow(2.0L, units / 768.0L)));
}

void DrumXIDialog::connectControls() {
    connect(button(kDoneButton), &MyButton::clicked, this, &DrumXIDialog::finish);
    setHelpContext(this, kHelpContext);
    connect(button(kHelpButton), &MyButton::clicked, this, [] { showHelpTopic(kHelpContext); });
    connect(slotList(), &QComboBox::currentIndexChanged, this, &DrumXIDialog::showDetails);
    // Only what the user types is stored: showing a name must not cut it.
    connect(box(kSampleNameBox), &QLineEdit::textEdited, this, &DrumXIDialog::storeSampleName);
    // Unlike textEdited, valueChanged also fires when the program moves the bar, so code that only
    // shows a panning has to block it.
    connect(panBar(), &QScrollBar::valueChanged, this, &DrumXIDialog::storePan);
    connect(pushButton(kClearButton), &QPushButton::clicked, this, &DrumXIDialog::clearSample);
    connect(pushButton(kLoadButton), &QPushButton::clicked, this, &DrumXIDialog::loadSample);
    connect(pushButton(kEditNotesButton), &QPushButton::clicked, this, &DrumXIDialog::editNotes);
}

// ---- reading the XI ---------------------------------------------------------

// Reads the XI; a missing file or one that is no XI may be replaced by a new
// drum XI. False when the editor can't go on.
bool DrumXIDialog::loadXi() {
    ReadResult result = readXi();
    if (result == ReadResult::NotAnXi) {
        const QString question =
            QStringLiteral("Can't open XI file :\n%1\nDo you want to create it?").arg(pathText(xiPath_));
        // Before the editor is shown, as during construction, the question belongs to the parent
        // window instead. Declining returns without a further message.
        if (YesNoDialog(isVisible() ? this : parentWidget(), question, kDrumFileErrorTitle, 1).Execute() != kYes)
            return false;
        if (!createXi()) {
            showError(kCantCreateXiText, kDrumFileErrorTitle);
            return false;
        }
        // The new file goes through the same reading as an existing one, so the members are filled
        // from what is really on disk.
        result = readXi();
    }
    if (result == ReadResult::Read) return true;
    // NotAnXi gets this far only when the file just created still can't be read as an XI; readXi()
    // has then set the error that the text describes. It sets none of its own for Corrupt, which
    // therefore has its own message.
    if (result == ReadResult::NotAnXi) showError(QString::fromLocal8Bit(FileErrorText()), kDrumFileErrorTitle);
    else showError(QStringLiteral("Corrupt XI file - %1").arg(pathText(xiPath_)), kDrumFileErrorTitle);
    return false;
}

// Replaces the working copy with the file's contents. A Corrupt result can come after some members
// have been replaced, so the copy is usable only after Read; the callers of loadXi() close the
// editor on failure.
DrumXIDialog::ReadResult DrumXIDialog::readXi() {
    // The detection and header calls below take no file argument: they work on the file opened
    // here, so the guard has to live until the last of them.
    const InstrumentFileGuard file(xiPath_);
    if (!file.opened()) {
        setLastError(FileError::CantOpen, xiPath_);
        return ReadResult::NotAnXi;
    }
    if (DetectInstrumentFormat() != 1) {
        setLastError(FileError::NotXi, xiPath_);
        return ReadResult::NotAnXi;
    }
    InstrumentHeader header;
    if (!GetInstrumentHeader(header)) return ReadResult::Corrupt;
    std::memcpy(instrumentName_, header.name, sizeof instrumentName_);
    showText(kInstrumentNameBox, fixedFieldText(instrumentName_, sizeof instrumentName_));
    std::copy(std::begin(header.body.noteMap), std::end(header.body.noteMap), noteMap_.begin());
    // Emptied first, so that slots the file has no sample for don't keep the headers of an earlier
    // read.
    firstSample_ = SampleHeader{};
    slots_.fill(SampleHeader{});
    // Samples past the 15th stay in the file as they are; they have no slot.
    const int count = GetSampleCount();
    if (count >= 1 && !GetSampleHeader(firstSample_, 0)) return ReadResult::Corrupt;
    // With 4 samples in the file, samples 1 to 3 fill slots 0 to 2 and the others stay empty; with
    // 20, the loop ends after sample 15.
    for (int s = 0; s < kSlots && s + 1 < count; ++s)
        if (!GetSampleHeader(slots_[size_t(s)], s + 1)) return ReadResult::Corrupt;
    return ReadResult::Read;
}

bool DrumXIDialog::createXi() { return CreateXiFromWave(xiPath_, kNewDrumXiName, WaveInfo{}, -1) != 0; }

// ---- showing ------------------------------------------------------------------

// A text too long for its box shows its beginning.
void DrumXIDialog::showText(int id, const QString& text) {
    box(id)->setText(text);
    box(id)->setCursorPosition(0);
}

// Marks empty slots with an asterisk: slot index 2 reads "3*" when empty and "3" when filled.
// Clearing and refilling moves the current index, which would otherwise run showDetails() on a
// half-filled list; callers select a slot afterwards.
void DrumXIDialog::fillSlotList() {
    const QSignalBlocker blocker(slotList());
    slotList()->clear();
    for (int s = 0; s < kSlots; ++s)
        slotList()->addItem(QString::number(s + 1) + (isEmpty(slots_[size_t(s)]) ? QStringLiteral("*") : QString()));
}

void DrumXIDialog::showDetails() {
    const int s = selectedSlot();
    const SampleHeader& sample = slots_[size_t(s)];
    {
        // Showing a panning is not an edit, so storePan() is kept from running.
        const QSignalBlocker blocker(panBar());
        panBar()->setValue(sample.panning);
    }
    showText(kSampleNameBox, fixedFieldText(sample.name, sizeof sample.name));
    box(kPanBox)->setText(QString::number(sample.panning));
    box(kSizeBox)->setText(QString::number(sample.length.get()));
    sixteenBitBox()->setChecked((sample.type & Sample16Bit) != 0);
    // A loop that starts at 100 with length 50 reads "100 - 150". The start is widened to 64 bits
    // before the addition so that large values can't wrap around.
    box(kLoopBox)->setText((sample.type & SampleLoopMask) != 0
                               ? QStringLiteral("%1 - %2")
                                     .arg(sample.loopStart.get())
                                     .arg(uint64_t(sample.loopStart.get()) + sample.loopLength.get())
                               : QStringLiteral("-"));
    showNotes(s);
    showCounts();
    updateControls();
}

// The notes that play the slot and, when exactly one does, the rate there.
void DrumXIDialog::showNotes(int s) {
    QStringList names;
    int onlyNote = -1;
    for (int n = 0; n < kNotes; ++n) {
        // The map holds XI sample numbers, with 0 for a note that plays none, hence the + 1.
        // onlyNote ends up as the last match, so it is meaningful only if there was a single one.
        if (noteMap_[size_t(n)] != s + 1) continue;
        names << QLatin1String(NoteName(int16_t(n)));
        onlyNote = n;
    }
    showText(kNotesBox, names.isEmpty() ? QStringLiteral("-") : names.join(QStringLiteral(", ")));
    box(kFrequencyBox)->setText(names.size() == 1 ? QString::number(frequencyAt(slots_[size_t(s)], onlyNote))
                                                  : QStringLiteral("-"));
}

void DrumXIDialog::showCounts() {
    const auto samples = std::count_if(slots_.begin(), slots_.end(), [](const SampleHeader& h) { return !isEmpty(h); });
    // Counts every mapped note, including one mapped to a sample past the 15th, which no slot
    // shows.
    const auto notes = std::count_if(noteMap_.begin(), noteMap_.end(), [](uint8_t sample) { return sample != 0; });
    box(kSampleCountBox)->setText(QString::number(samples));
    box(kNoteCountBox)->setText(QString::number(notes));
}

// Every enabled state, from the selected slot and whether a command runs.
void DrumXIDialog::updateControls() {
    const bool filled = !isEmpty(slots_[size_t(selectedSlot())]);
    for (QWidget* control : controls()) {
        const int id = control->property("controlId").toInt();
        if (id == kNoControlId) continue;
        bool enabled = !busy_ && !closing_;
        if (id == k16BitBox) enabled = false;
        else if (id == kClearButton || id == kEditNotesButton) enabled = enabled && filled;
        else if (id == kLoadButton) enabled = enabled && !filled;
        control->setEnabled(enabled);
        if (auto* owned = qobject_cast<MyButton*>(control)) owned->setDimmed(!enabled);
    }
}

// Ending the busy state doesn't bring the controls back if the editor has meanwhile asked to be
// closed, since updateControls() checks closing_ as well.
void DrumXIDialog::setBusy(bool busy) {
    busy_ = busy;
    if (busy) setCursor(Qt::WaitCursor);
    else unsetCursor();
    updateControls();
}

// ---- editing in place -----------------------------------------------------------

void DrumXIDialog::storeSampleName() {
    SampleHeader& sample = slots_[size_t(selectedSlot())];
    const std::string bytes = fixedFieldBytes(box(kSampleNameBox)->text(), kSampleNameBytes);
    // Zeroing the whole field removes the tail of a longer old name: "Kick" copied over "Snare"
    // would otherwise leave "Kicke".
    std::memset(sample.name, 0, sizeof sample.name);
    std::memcpy(sample.name, bytes.data(), bytes.size());
}

void DrumXIDialog::storePan() {
    const int pan = panBar()->value();
    slots_[size_t(selectedSlot())].panning = uint8_t(pan);
    box(kPanBox)->setText(QString::number(pan));
}

// ---- writing ----------------------------------------------------------------------

bool DrumXIDialog::writeChanges() {
    // The box shows decoded text, and encoding it again need not give the same bytes. An untouched
    // name is therefore written from the bytes as read; strnlen() stops at the field's end when
    // the name fills it without a terminator.
    const QString text = box(kInstrumentNameBox)->text();
    const std::string name = text == fixedFieldText(instrumentName_, sizeof instrumentName_)
                                 ? std::string(instrumentName_, strnlen(instrumentName_, sizeof instrumentName_))
                                 : fixedFieldBytes(text, kXiNameLength);
    uint8_t map[kXiNoteCount];
    std::copy(noteMap_.begin(), noteMap_.end(), map);
    // A count of 0 can mean a failure or an XI without samples. Only the error state tells them
    // apart, so it must be cleared before the call; without an error, an empty XI goes on and
    // simply gets no sample headers.
    setLastError(0);
    const uint16_t count = BeginXiUpdate(xiPath_, name, map);
    if (count == 0 && LastError != 0) {
        showError(QString::fromLocal8Bit(FileErrorText()), QStringLiteral("XI Error 1"));
        return false;
    }
    // Sample 0 comes first and the slots follow in order, the order in which the samples are
    // numbered. From here on each way out has to go through EndXiUpdate(), which finishes the
    // update begun above.
    if (count >= 1 && !WriteXiSampleHeader(firstSample_)) {
        EndXiUpdate();
        showError(QString::fromLocal8Bit(FileErrorText()), QStringLiteral("XI Error 2"));
        return false;
    }
    // Only headers of samples the file has are written: a count of 4 writes slots 0 to 2, a count
    // of 0 gives -1 and writes none, and anything above 16 is held to the 15 slots.
    const int headers = std::min(int(count) - 1, kSlots);
    for (int i = 0; i < headers; ++i) {
        if (WriteXiSampleHeader(slots_[size_t(i)])) continue;
        EndXiUpdate();
        showError(QString::fromLocal8Bit(FileErrorText()), QStringLiteral("XI Error 3"));
        return false;
    }
    // The headers are written in place: a failure to close the file may have
    // lost them, which the user must learn.
    if (!EndXiUpdate()) {
        showError(QString::fromLocal8Bit(FileErrorText()), QStringLiteral("XI Error"));
        return false;
    }
    return true;
}

// ---- commands -----------------------------------------------------------------------

void DrumXIDialog::clearSample() {
    const int s = selectedSlot();
    // The reload below replaces the working copy, so names, pannings and notes not yet in the file
    // would be lost without this.
    writeChanges();
    if (!ClearXiSample(xiPath_, int16_t(s + 1))) {
        showError(QString::fromLocal8Bit(FileErrorText()), QStringLiteral("XI Error"));
        requestClose();
        return;
    }
    reloadAndShow(s);
}

void DrumXIDialog::loadSample() {
    const int s = selectedSlot();
    // The button is disabled for a filled slot, but the handler is public and can be called
    // directly.
    if (!isEmpty(slots_[size_t(s)])) {
        showError(kSlotNotClearText, kDrumEditingErrorTitle);
        return;
    }
    setBusy(true);
    writeChanges();
    const bool goOn = insertWave(s);
    setBusy(false);
    // The editor is closing, so there is no slot left to show. A cancelled or failed load returns
    // true and shows the slot again.
    if (!goOn) return;
    selectSlot(s);
}

// Asks for the WAVE, its options and its note, and puts it into slot s.
// False when the XI could not be read again and the editor is closing.
bool DrumXIDialog::insertWave(int s) {
    // The WAVE browser opens where it was last used (Create XI shares it).
    Settings& settings = currentSettings();
    // The trailing slash gives the browser a folder without a file name.
    std::string wave = rememberedFolder(settings.WaveFolder, currentDirectory()) + "/";
    WaveReadOptions options;
    // OK with no file chosen counts as a cancel.
    if (WAVFileDialog(this, wave, options, kWaveCaption, previewConfig_).Execute() != 1 || wave.empty()) return true;
    // Stored before the note is asked for, so the folder is remembered even if the user cancels
    // there.
    rememberFolderOf(settings.WaveFolder, wave);
    int16_t note = 0;
    NoteDialog notes(this, kNoteCaption, note, std::span<const uint8_t, kNotes>(noteMap_));
    setHelpContext(&notes, kHelpContext);
    if (notes.Execute() != 1) return true;
    WaveInfo info;
    if (!ReadWaveInfo(wave, info, options)) {
        showError(QString::fromLocal8Bit(FileErrorText()), QStringLiteral("WAVE Error"));
        return true;
    }
    if (!AddSampleToXi(xiPath_, int16_t(s + 1), wave, info, note)) {
        showError(QString::fromLocal8Bit(FileErrorText()), QStringLiteral("XI Error"));
        return true;
    }
    const bool processed = options.startLevel != 0 || options.endLevel != 0 || options.maximize;
    if (processed) SampleConvInfoDialog(this, info).Execute();
    // The insertion changed the file, not the copy in memory; the new header and note mapping
    // reach the editor only through this read.
    if (!loadXi()) {
        requestClose();
        return false;
    }
    fillSlotList();
    return true;
}

void DrumXIDialog::editNotes() {
    const int s = selectedSlot();
    if (isEmpty(slots_[size_t(s)])) {
        showError(kSlotClearText, kDrumEditingErrorTitle);
        return;
    }
    // The dialog works on noteMap_ itself but changes it only on OK, so a cancel needs no undoing.
    if (EditNotesDialog(this, noteMap_, uint8_t(s + 1)).Execute() != 1) return;
    writeChanges();
    reloadAndShow(s);
}

void DrumXIDialog::reloadAndShow(int s) {
    if (!loadXi()) {
        requestClose();
        return;
    }
    fillSlotList();
    selectSlot(s);
}

void DrumXIDialog::finish() {
    writeChanges();
    requestClose();
}

void DrumXIDialog::showError(const QString& text, const QString& title) {
    // During construction the editor is not visible yet, so the parent window owns the message.
    ErrorDialog(isVisible() ? this : parentWidget(), text, title, 1).Execute();
}

// The owner closes the editor once the handler that asks has returned.
void DrumXIDialog::requestClose() {
    // Several paths can ask in turn; the owner gets one signal only.
    if (closing_) return;
    closing_ = true;
    updateControls();
    // Queued, so that a request made in the constructor is delivered by the event loop, after the
    // owner has had the chance to connect to the signal.
    QMetaObject::invokeMethod(this, &DrumXIDialog::closeRequested, Qt::QueuedConnection);
}

} // namespace korven::ui
