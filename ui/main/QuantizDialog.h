// The Quantization page: the row grid (1/16, 1/32 or 1/64 note per row) and
// whether event times are rounded down or to the nearest row.
#pragma once

#include "ui/common/TemplateDialog.h"

#include "settings/Settings.h"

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

    QuantizDialog(QWidget* parent, Settings& settings);

    QRadioButton* button(int id) const { return control<QRadioButton>(id); }

private:
    void store();

    Settings& settings_;
};

} // namespace korven::ui
