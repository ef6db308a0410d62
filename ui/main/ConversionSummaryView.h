// What a successful conversion found, shown in the main dialog's place: the
// MIDI file's figures, the module's figures, the notes lost and the
// programs and drum notes without instruments. OK ends the conversion.
#pragma once

#include "engine/driver/ConversionDriver.h"
#include "engine/driver/ConversionResults.h"

#include <QDialog>

class QPushButton;

namespace korven::ui {

class korvenDialog;

class ConversionSummaryView : public QDialog {
    Q_OBJECT
public:
    ConversionSummaryView(korvenDialog& mainDialog, const Conversion& conversion);

    const ConversionResults& results() const { return results_; }
    QPushButton* okButton() const { return ok_; }

    // The lines shown, one figure or list item each.
    static QStringList summaryLines(const ConversionResults& results);

public slots:
    // Escape would only hide the view and leave the frame empty: OK ends it.
    void reject() override {}

private:
    ConversionResults results_;
    QPushButton* ok_;
};

} // namespace korven::ui
