/*
 * Edits the option words of a finished conversion's samples directly in the caller's
 * ConversionStats. The instrument row decides which samples are read, the sample row gives a
 * module sample number, and that number selects the word whose flags, percentage and resulting
 * size are shown. Edits run the other way, from a control into the word and then on to the new
 * size. Lists are refilled with their signals blocked and the next step is called directly, so one
 * refill causes one refresh. The settings and stats passed in are kept by reference and must
 * outlive the dialog.
 */
#include "SampleOptDialog.h"

#include "engine/module/XmWriter.h"
#include "ui/common/Help.h"

#include <QPushButton>
#include <QSignalBlocker>

namespace korven::ui {
namespace {

// Names in instrument files come from many tools: UTF-8 when they are valid
// UTF-8, else the bytes as Latin-1.
QString nameText(const std::string& bytes) {
    // fromUtf8 puts U+FFFD in place of bytes it cannot decode, so finding that character means the
    // name was not UTF-8. A lone 0xE9 takes this way and becomes "é" through Latin-1.
    const QString utf8 = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return utf8.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes.data(), qsizetype(bytes.size()))
                                                      : utf8;
}

// Only %1 is a place marker; the last percent sign stays as text, so 80 gives "80%".
QString percentText(int percent) { return QStringLiteral("%1%").arg(percent); }

} // namespace

SampleOptDialog::SampleOptDialog(QWidget* parent, const Settings& settings, ConversionStats& stats)
    : TemplateDialog(kTemplate, parent), settings_(settings), stats_(stats), codes_(ModuleInstrumentCodes(stats)) {
    // The range is set before valueChanged is connected: moving the bar from 0 up to the lowest
    // percentage must not count as an edit.
    percentBar()->setRange(kLowestPercent, kHighestPercent);
    firstSample_ = FirstSampleNumbers(settings_, stats_);
    fillInstrumentList();
    if (instrumentList()->count() > 0) {
        const QSignalBlocker quiet(instrumentList());
        instrumentList()->setCurrentRow(0);
    }
    fillSampleList();

    // Connected only after the first fill, so that setting up the dialog stores nothing. The check
    // boxes use clicked, which setChecked does not emit; the bar's valueChanged also fires on
    // setValue, so showWord has to block it.
    connect(instrumentList(), &QListWidget::currentRowChanged, this, &SampleOptDialog::fillSampleList);
    connect(sampleList(), &QListWidget::currentRowChanged, this, &SampleOptDialog::showSample);
    connect(box(kTo8BitBox), &QCheckBox::clicked, this, &SampleOptDialog::storeFlags);
    connect(box(kResampleBox), &QCheckBox::clicked, this, &SampleOptDialog::storeFlags);
    connect(percentBar(), &QScrollBar::valueChanged, this, &SampleOptDialog::storePercent);
    connect(box(kInstrumentNamesBox), &QCheckBox::clicked, this, &SampleOptDialog::setInstrumentNames);
    connect(control<QPushButton>(kOk), &QPushButton::clicked, this, [this] { done(kOk); });
    setHelpContext(this, kHelpContext);
    connect(control<QPushButton>(kHelp), &QPushButton::clicked, this, [] { showHelpTopic(kHelpContext); });
}

void SampleOptDialog::setInstrumentNames(bool byName) {
    instrumentNames_ = byName ? 1 : 0;
    fillInstrumentList();
}

uint16_t SampleOptDialog::currentWord() const {
    return editable() ? stats_.sampleOptions[size_t(current_.number)] : uint16_t(0);
}

QString SampleOptDialog::fieldText(int id) const {
    const auto* field = control<QLineEdit>(id);
    return field ? field->text() : QString();
}

// The selection stays where it was: only the texts change.
void SampleOptDialog::fillInstrumentList() {
    // Keeps the box in step when setInstrumentNames is called from code rather than by a click.
    box(kInstrumentNamesBox)->setChecked(instrumentNames());
    QListWidget* list = instrumentList();
    // Without the blocker, clear() and setCurrentRow() would report row changes, refill the sample
    // list and throw the user back to its first sample.
    const QSignalBlocker quiet(list);
    const int selected = list->currentRow();
    list->clear();
    // A path too long for the list loses its middle, not the file's name.
    list->setTextElideMode(Qt::ElideMiddle);
    for (uint8_t code : codes_) {
        list->addItem(instrumentText(code));
        list->item(list->count() - 1)->setToolTip(QString::fromStdString(instrumentPath(settings_, code)));
    }
    // On the first fill there was no row, so this passes -1 and the constructor selects row 0
    // afterwards.
    list->setCurrentRow(selected);
}

// A file that can no longer be read is listed by its path, which tells the
// user which file it is.
QString SampleOptDialog::instrumentText(uint8_t code) const {
    const QString path = QString::fromStdString(instrumentPath(settings_, code));
    if (!instrumentNames()) return path;
    const std::optional<std::string> name = ReadInstrumentName(settings_, code);
    return name ? nameText(*name) : path;
}

void SampleOptDialog::fillSampleList() {
    QListWidget* list = sampleList();
    {
        const QSignalBlocker quiet(list);
        list->clear();
        // Emptied before the read because samples_ is also the fallback of value_or below: an
        // instrument that cannot be read then shows no samples instead of those of the previous
        // one.
        samples_.clear();
        const int instrument = instrumentList()->currentRow();
        if (instrument >= 0 && size_t(instrument) < codes_.size())
            samples_ = ReadWrittenSamples(settings_, stats_, codes_[size_t(instrument)]).value_or(samples_);
        for (const WrittenSample& s : samples_)
            list->addItem(QStringLiteral("%1: %2").arg(s.fileIndex).arg(nameText(s.name)));
        if (list->count() > 0) list->setCurrentRow(0);
    }
    // The blocked list reported no new row, so the sample is shown from here. This also clears the
    // fields when the list is empty.
    showSample();
}

// The listed samples are the instrument's written ones in file order, so the
// row counts on from the instrument's first module sample. An instrument
// without a known first sample shows its samples without their words.
void SampleOptDialog::showSample() {
    const int instrument = instrumentList()->currentRow();
    const int row = sampleList()->currentRow();
    if (instrument < 0 || row < 0 || size_t(row) >= samples_.size()) {
        clearSample();
        return;
    }
    const WrittenSample& sample = samples_[size_t(row)];
    // firstSample_ can be shorter than codes_. With a first sample of 5, row 2 is module sample 7;
    // an instrument past the end gets -1, which makes its samples read-only.
    const bool numbered = size_t(instrument) < firstSample_.size();
    current_ = CurrentSample{numbered ? firstSample_[size_t(instrument)] + row : -1, sample.length, sample.is16Bit};
    setField(kOriginalSize, QString::number(current_.length));
    showWord();
}

void SampleOptDialog::showWord() {
    const uint16_t word = currentWord();
    box(kTo8BitBox)->setChecked((word & kOptionTo8Bit) != 0);
    box(kResampleBox)->setChecked((word & kOptionResample) != 0);
    {
        // setValue limits the value to the bar's range, and an unblocked signal would have
        // storePercent write that limited value into the word merely because the sample was
        // selected.
        const QSignalBlocker quiet(percentBar());
        percentBar()->setValue(word & kOptionPercentMask);
    }
    // Taken from the word, not from the bar, so the text shows the stored percentage even where
    // the bar had to stop at its limit.
    setField(kPercentValue, editable() ? percentText(word & kOptionPercentMask) : QString());
    showNewSize();
    stabilize();
}

void SampleOptDialog::showNewSize() {
    setField(kNewSize, editable() ? QString::number(OptimizedSampleBytes(current_.length, current_.is16Bit,
                                                                         currentWord()))
                                  : QString());
}

void SampleOptDialog::clearSample() {
    // The reset number of -1 makes editable() false, so showWord unchecks the boxes, blanks the
    // percentage and new size and disables the controls.
    current_ = CurrentSample{};
    setField(kOriginalSize, QString());
    showWord();
}

void SampleOptDialog::storeFlags() {
    if (!editable()) return;
    uint16_t& word = stats_.sampleOptions[size_t(current_.number)];
    // Both flags are passed whichever box was clicked, so the boxes must already show the current
    // word; showWord sees to that on each change of sample.
    word = WithConversionFlags(word, box(kResampleBox)->isChecked(), box(kTo8BitBox)->isChecked());
    showNewSize();
}

void SampleOptDialog::storePercent(int position) {
    if (!editable()) return;
    uint16_t& word = stats_.sampleOptions[size_t(current_.number)];
    word = WithResamplePercent(word, position);
    setField(kPercentValue, percentText(position));
    showNewSize();
}

// Only a sample that has an option word can be edited.
void SampleOptDialog::stabilize() {
    const bool enabled = editable();
    for (int id : {kTo8BitBox, kResampleBox, kPercentBar}) controlWidget(id)->setEnabled(enabled);
}

bool SampleOptDialog::editable() const {
    // The guard for every index into sampleOptions in this class: the sign is tested before the
    // cast, and a number past the last word is refused as well.
    return current_.number >= 0 && size_t(current_.number) < stats_.sampleOptions.size();
}

void SampleOptDialog::setField(int id, const QString& text) {
    if (auto* field = control<QLineEdit>(id)) field->setText(text);
}

} // namespace korven::ui
