/*
 * Shows the quantize grid, the rounding mode and three tempo and pattern options, and stores them
 * as the user clicks. The radio buttons and the check boxes have separate store handlers, so
 * clicking in one set leaves the other's fields untouched.
 */
#include "QuantizDialog.h"

#include "engine/midi/QuantizeGrid.h"

namespace korven::ui {

QuantizDialog::QuantizDialog(QWidget* parent, Settings& settings)
    : TemplateDialog(kTemplate, parent), settings_(settings) {
    // The grid a conversion would use: a value outside 0..2 checks the nearest.
    button(kSixtyFourth - QuantizeGrid::of(settings_).setting())->setChecked(true);
    // Any other value checks no rounding button here; the next radio click then replaces it with 0
    // or 1.
    if (settings_.RoundDown >= 0 && settings_.RoundDown <= 1)
        button(kRoundToNearest - settings_.RoundDown)->setChecked(true);
    for (int id : {kSixteenth, kThirtySecond, kSixtyFourth, kRoundDown, kRoundToNearest})
        connect(button(id), &QRadioButton::clicked, this, &QuantizDialog::store);
    box(kExactTempoBox)->setChecked(settings_.ExactTempo != 0);
    box(kAutoQuantizeBox)->setChecked(settings_.AutoQuantize != 0);
    box(kLongPatternsBox)->setChecked(settings_.LongPatterns != 0);
    for (int id : {kExactTempoBox, kAutoQuantizeBox, kLongPatternsBox})
        connect(box(id), &QCheckBox::clicked, this, &QuantizDialog::storeBoxes);
}

void QuantizDialog::storeBoxes() {
    settings_.ExactTempo = box(kExactTempoBox)->isChecked() ? 1 : 0;
    settings_.AutoQuantize = box(kAutoQuantizeBox)->isChecked() ? 1 : 0;
    settings_.LongPatterns = box(kLongPatternsBox)->isChecked() ? 1 : 0;
}

// The first grid button found checked wins; with none checked Quantize stays.
void QuantizDialog::store() {
    // Mirrors the constructor's id arithmetic: Quantize 2 is the button two ids below
    // kSixtyFourth, so the three grid ids must stay consecutive.
    for (int16_t i = 0; i <= 2; ++i) {
        if (button(kSixtyFourth - i)->isChecked()) {
            settings_.Quantize = i;
            break;
        }
    }
    settings_.RoundDown = button(kRoundDown)->isChecked() ? 1 : 0;
}

} // namespace korven::ui
