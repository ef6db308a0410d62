// The Quantization page: the row grid (1/16, 1/32 or 1/64 note per row),
// whether event times are rounded down or to the nearest row, whether BPM
// commands keep the module on the MIDI tempo map (ExactTempo), and whether a
// file refused on the grid is converted on a coarser one (AutoQuantize).
#pragma once

#include "ui/common/TemplateDialog.h"

#include "settings/Settings.h"

#include <QCheckBox>
#include <QRadioButton>

namespace korven::ui {

class QuantizDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 2009;
    // Button 33 - Quantize stands for each grid.
    static constexpr int kSixteenth = 31, kThirtySecond = 32, kSixtyFourth = 33;
    // Button 14 - RoundDown stands for each rounding.
    static constexpr int kRoundDown = 13, kRoundToNearest = 14;
    static constexpr int kExactTempoBox = 15, kAutoQuantizeBox = 16;
    static constexpr int kLongPatternsBox = 17;

    QuantizDialog(QWidget* parent, Settings& settings);

    QRadioButton* button(int id) const { return control<QRadioButton>(id); }
    QCheckBox* box(int id) const { return control<QCheckBox>(id); }

private:
    void store();
    void storeBoxes();

    Settings& settings_;
};

} // namespace korven::ui
