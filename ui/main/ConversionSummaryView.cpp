/*
 * Turns the results of a conversion into lines of plain text and shows them with a single OK
 * button. The constructor collects the results once into results_, and the static summaryLines
 * builds the text from them alone, so the lines can be made without a view. Clicking OK hands
 * control back to the main dialog, which ends the conversion.
 */
#include "ConversionSummaryView.h"

#include "korvenDialog.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korven::ui {

namespace {

QString figure(const char* label, unsigned value) {
    // A negative field width pads on the right, which lines the values up in one column. The colon
    // counts towards the 14 characters: "No instrument:" fills them exactly, and a longer label
    // would push its value out of line.
    return QStringLiteral("  %1 %2").arg(QString::fromLatin1(label) + QLatin1Char(':'), -14).arg(value);
}

void addMidiFigures(QStringList& lines, const MidiFileInfo& m) {
    lines << QStringLiteral("MIDI file") << figure("Format", m.format) << figure("Tracks", m.tracks)
          << figure("Chans", m.channels) << figure("Bars", m.bars);
    lines << QStringLiteral("Events") << figure("Notes", m.notes) << figure("Pan", m.pan)
          << figure("Volume", m.volume) << figure("Expres.", m.expression) << figure("Pitch", m.pitch)
          << figure("Tempo", m.tempo) << figure("Modul.", m.modulation) << figure("Hold", m.hold);
}

void addModuleFigures(QStringList& lines, const ConversionResults& r) {
    lines << QStringLiteral("XM module") << figure("Channels", r.channels) << figure("Song length", r.songLength)
          << figure("Patterns", r.patterns) << figure("Instruments", r.instruments) << figure("Samples", r.samples)
          << figure("Notes", r.notes);
    lines << figure("Merged notes", r.mergedNotes) << figure("Bends limited", r.bendsLimited);
    lines << QStringLiteral("Lost notes") << figure("No channel", r.lostNoChannel)
          << figure("No instrument", r.lostNoInstrument) << figure("Drums", r.lostDrums)
          << figure("Zero volume", r.lostZeroVolume) << figure("Out of range", r.lostRange)
          << figure("Total", r.lostTotal);
}

void addItems(QStringList& lines, const char* heading, const std::vector<std::string>& items) {
    // The heading is added even when there are no items, so a caller that wants no bare heading
    // has to test for that first.
    lines << QString::fromLatin1(heading);
    for (const std::string& item : items) lines << QString::fromStdString(item);
}

} // namespace

QStringList ConversionSummaryView::summaryLines(const ConversionResults& results) {
    QStringList lines;
    addMidiFigures(lines, results.midi);
    addModuleFigures(lines, results);
    addItems(lines, "Undefined programs", undefinedProgramItems(results));
    addItems(lines, "Undefined drum notes", undefinedDrumItems(results));
    const std::vector<std::string> remarks = instrumentRemarkItems(results);
    // Unlike the two lists above, which keep their headings when empty, this section is left out
    // when there is nothing to remark.
    if (!remarks.empty()) addItems(lines, "Instruments", remarks);
    return lines;
}

// Qt::Widget in place of the usual dialog flag lets the view sit inside another window. It takes
// the main dialog's font and fixed size to fill the same space.
ConversionSummaryView::ConversionSummaryView(korvenDialog& mainDialog, const Conversion& conversion)
    : QDialog(nullptr, Qt::Widget),
      results_(collectResults(conversion.midiInfo(), conversion.stats(), conversion.settings())),
      ok_(new QPushButton(QStringLiteral("OK"), this)) {
    setFont(mainDialog.font());
    setFixedSize(mainDialog.size());
    auto* title = new QLabel(QStringLiteral("Conversion results"), this);
    auto* text = new QPlainTextEdit(summaryLines(results_).join(QLatin1Char('\n')), this);
    text->setReadOnly(true);
    // The padding made by figure() only lines up in a font whose characters are all equally wide.
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(ok_, 0, Qt::AlignHCenter);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, &mainDialog, &korvenDialog::endConversion);
}

} // namespace korven::ui
