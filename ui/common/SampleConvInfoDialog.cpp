/*
 * Shows the figures of a finished conversion and supplies the callbacks through which a conversion
 * reports to the user. A WaveInfo is first turned into figures, so both constructors fill the
 * controls in the same way.
 */
#include "SampleConvInfoDialog.h"

#include "ErrorDialog.h"
#include "FigureLabel.h"

#include <QFile>
#include <QPushButton>

#include <vector>

namespace korven::ui {

SampleConvInfoDialog::SampleConvInfoDialog(QWidget* owner, const WaveInfo& info)
    : SampleConvInfoDialog(owner, sampleConvFigures(info)) {}

SampleConvInfoDialog::SampleConvInfoDialog(QWidget* owner, const SampleConvFigures& figures)
    : TemplateDialog(kTemplate, owner) {
    // One line each, the colons in one column.
    std::vector<FigureLabel*> cuts;
    // The labels are swapped before any text is set, because attach() deletes the control it
    // replaces. The template must hold all three ids: attach() returns nullptr for a missing one,
    // and the next loop dereferences each label.
    for (int id : {kStartCut, kEndCut, kTotalCut}) cuts.push_back(attach<FigureLabel>(id));
    for (FigureLabel* label : cuts) label->setWordWrap(false);
    startCutText()->setText(QString::fromStdString(figures.startText));
    endCutText()->setText(QString::fromStdString(figures.endText));
    totalCutText()->setText(QString::fromStdString(figures.totalText));
    volumeScaleText()->setText(QString::fromStdString(figures.scaleText));
    alignFigureTabs(cuts);
    connect(control<QPushButton>(1), &QPushButton::clicked, this, [this] { done(1); });
}

// The dialog only informs: Escape closes it like OK.
void SampleConvInfoDialog::reject() { done(1); }

// Both callbacks keep a copy of the owner pointer, so the owner must still exist whenever the
// report is used.
WaveToXiReport waveToXiDialogs(QWidget* owner) {
    WaveToXiReport report;
    report.message = [owner](const std::string& text, const std::string& title) {
        // The message is decoded as a file name would be, in the file system's encoding, while the
        // title is read as UTF-8.
        ErrorDialog(owner, QFile::decodeName(text.c_str()), QString::fromStdString(title), 1).Execute();
    };
    report.figures = [owner](const SampleConvFigures& figures) { SampleConvInfoDialog(owner, figures).Execute(); };
    return report;
}

} // namespace korven::ui
