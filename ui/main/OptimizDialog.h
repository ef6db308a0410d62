// The Optimization page: duplicate pattern removal, zero-volume notes,
// automatic drum durations and the sample reductions (unused drum samples,
// samples no note plays, 16 to 8 bits, resampling to a percentage of each
// sample's rate).
#pragma once

#include "ValueBar.h"

#include "ui/common/TemplateDialog.h"

#include "settings/Settings.h"

#include <QCheckBox>

#include <memory>

namespace korven::ui {

class OptimizDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 2007;
    static constexpr int kDuplicatePatternsBox = 28, kIgnoreZeroVolumeBox = 34, kAutoDrumDurationBox = 35,
                         kUnusedDrumSamplesBox = 29, kSixteenToEightBox = 30, kResampleBox = 25, kPruneSamplesBox = 36;
    static constexpr int kResampleBar = 23, kResampleValue = 24;
    static constexpr int kFitRangeBox = 38, kLimitBendsBox = 39;

    OptimizDialog(QWidget* parent, Settings& settings);

    QCheckBox* box(int id) const { return control<QCheckBox>(id); }
    QString resampleText() const;

private:
    struct OptimizationBox {
        int box;
        int16_t bit;
    };
    static const OptimizationBox kBitBoxes[4];

    void load();
    // Rebuilds Optimization from the four boxes: bit 2, which no box shows, is cleared.
    void store();

    Settings& settings_;
    std::unique_ptr<ValueBar> resample_;
};

} // namespace korven::ui
