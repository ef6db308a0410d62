// The Events page: which MIDI events are converted, and the values assumed
// before a file sets them (expression, volume, pitch wheel range, tempo),
// with the volume boost and the velocity curve.
#pragma once

#include "ValueBar.h"

#include "ui/common/TemplateDialog.h"

#include "settings/Settings.h"

#include <QCheckBox>

#include <vector>

namespace korven::ui {

class EventsDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 2006;
    // "On" boxes.
    static constexpr int kPanBox = 40, kModulationBox = 26, kHoldBox = 31, kExpressionBox = 43, kVolumeBox = 41,
                         kPitchBox = 42, kTempoBox = 22;
    // VelocityCurve: the General MIDI curve, or the linear formula when unchecked.
    static constexpr int kVelocityCurveBox = 44;
    // Scroll bars and their value boxes.
    static constexpr int kExpressionBar = 23, kExpressionValue = 24;
    static constexpr int kVolumeBar = 25, kVolumeValue = 27;
    static constexpr int kBoostBar = 34, kBoostValue = 36;
    static constexpr int kPitchRangeBar = 32, kPitchRangeValue = 33;
    static constexpr int kTempoBar = 28, kTempoValue = 29;
    static constexpr int kGmDefaultsButton = 30;

    EventsDialog(QWidget* parent, Settings& settings);

    QCheckBox* onBox(int id) const { return control<QCheckBox>(id); }
    QScrollBar* bar(int id) const { return control<QScrollBar>(id); }
    QString valueText(int valueBoxId) const;

    // The GM defaults: expression 127, tempo 120, volume 90, pitch wheel
    // range 2; the "On" flags and the volume boost stay.
    void applyGmDefaults();

private:
    struct Flag {
        int box;
        int16_t Settings::*field;
    };
    static const Flag kFlags[8];

    void loadFlags();
    void storeFlags();
    void buildBars();
    ValueBar& barFor(int barId);

    Settings& settings_;
    std::vector<ValueBar> bars_; // filled once by buildBars, in the order their values are stored at set-up
};

} // namespace korven::ui
