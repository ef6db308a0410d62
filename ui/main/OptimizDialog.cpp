/*
 * Fills the check boxes and the resample bar from the settings when the page opens, then writes
 * all the check box values back whenever one of them is clicked. Four boxes share the Optimization
 * bit mask through one table that loading and storing both walk; the others each have a field of
 * their own. The resample bar goes through its ValueBar instead.
 */
#include "OptimizDialog.h"

#include <QLineEdit>

namespace korven::ui {

const OptimizDialog::OptimizationBox OptimizDialog::kBitBoxes[4] = {
    {kDuplicatePatternsBox, OptRemoveDuplicatePatterns},
    {kUnusedDrumSamplesBox, OptRemoveUnusedDrumSamples},
    {kSixteenToEightBox, OptConvert16To8},
    {kResampleBox, OptResample},
};

OptimizDialog::OptimizDialog(QWidget* parent, Settings& settings)
    : TemplateDialog(kTemplate, parent), settings_(settings),
      resample_(std::make_unique<ValueBar>(control<QScrollBar>(kResampleBar), control<QLineEdit>(kResampleValue),
                                           settings.Resample, 25, 100, ValueBar::Shown::Percent)) {
    load();
    resample_->storeOnScroll();
    // Qt emits clicked for user action but not for setChecked, so filling the boxes cannot store a
    // half-loaded page.
    for (int id : {kDuplicatePatternsBox, kIgnoreZeroVolumeBox, kAutoDrumDurationBox, kUnusedDrumSamplesBox,
                   kSixteenToEightBox, kResampleBox, kPruneSamplesBox, kFitRangeBox, kLimitBendsBox})
        connect(box(id), &QCheckBox::clicked, this, &OptimizDialog::store);
}

QString OptimizDialog::resampleText() const {
    const auto* value = control<QLineEdit>(kResampleValue);
    return value ? value->text() : QString();
}

void OptimizDialog::load() {
    box(kAutoDrumDurationBox)->setChecked(settings_.HoldDrums != 0);
    for (const OptimizationBox& b : kBitBoxes) box(b.box)->setChecked((settings_.Optimization & b.bit) != 0);
    box(kIgnoreZeroVolumeBox)->setChecked(settings_.IgnoreZeroVol != 0);
    box(kPruneSamplesBox)->setChecked(settings_.PruneSamples != 0);
    box(kFitRangeBox)->setChecked(settings_.FitRange != 0);
    box(kLimitBendsBox)->setChecked(settings_.LimitBends != 0);
    resample_->load();
    resample_->store();
}

void OptimizDialog::store() {
    int16_t optimization = 0;
    // Starting from zero lets an unchecked box clear its bit: with only the first and last boxes
    // checked, the result is OptRemoveDuplicatePatterns | OptResample.
    for (const OptimizationBox& b : kBitBoxes)
        if (box(b.box)->isChecked()) optimization = int16_t(optimization | b.bit);
    settings_.Optimization = optimization;
    settings_.IgnoreZeroVol = box(kIgnoreZeroVolumeBox)->isChecked() ? 1 : 0;
    settings_.HoldDrums = box(kAutoDrumDurationBox)->isChecked() ? 1 : 0;
    settings_.PruneSamples = box(kPruneSamplesBox)->isChecked() ? 1 : 0;
    settings_.FitRange = box(kFitRangeBox)->isChecked() ? 1 : 0;
    settings_.LimitBends = box(kLimitBendsBox)->isChecked() ? 1 : 0;
}

} // namespace korven::ui
