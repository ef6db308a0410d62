/*
 * Connects the controls of the page to the fields of Settings, which are changed in place as the
 * user works, so the Settings object must outlive the page. Check boxes go through the kFlags
 * table and numeric values through ValueBar objects. Set-up order matters: fields are loaded into
 * the controls first, then the bars are stored back, and only then are changes followed.
 */
#include "EventsDialog.h"

#include <QLineEdit>
#include <QPushButton>

namespace korven::ui {

// Loading, storing and connecting all loop over this table, so a new flag needs only a row here
// and a larger array size. A size without its row would leave a null member pointer that those
// loops then use.
const EventsDialog::Flag EventsDialog::kFlags[8] = {
    {kPanBox, &Settings::Pan},       {kModulationBox, &Settings::Modulation},
    {kHoldBox, &Settings::Hold},     {kExpressionBox, &Settings::Expression},
    {kVolumeBox, &Settings::Volume}, {kPitchBox, &Settings::Pitch},
    {kTempoBox, &Settings::Tempo},   {kVelocityCurveBox, &Settings::VelocityCurve},
};

EventsDialog::EventsDialog(QWidget* parent, Settings& settings) : TemplateDialog(kTemplate, parent), settings_(settings) {
    loadFlags();
    buildBars();
    // A field outside its bar's range takes the nearest limit now.
    for (ValueBar& b : bars_) b.store();
    for (ValueBar& b : bars_) b.storeOnScroll();
    for (const Flag& f : kFlags) connect(onBox(f.box), &QCheckBox::clicked, this, &EventsDialog::storeFlags);
    connect(control<QPushButton>(kGmDefaultsButton), &QPushButton::clicked, this, &EventsDialog::applyGmDefaults);
}

QString EventsDialog::valueText(int valueBoxId) const {
    const auto* box = control<QLineEdit>(valueBoxId);
    return box ? box->text() : QString();
}

void EventsDialog::applyGmDefaults() {
    barFor(kExpressionBar).moveTo(127);
    barFor(kTempoBar).moveTo(120);
    barFor(kVolumeBar).moveTo(90);
    barFor(kPitchRangeBar).moveTo(2);
}

void EventsDialog::loadFlags() {
    for (const Flag& f : kFlags) onBox(f.box)->setChecked(settings_.*f.field != 0);
}

// Every flag is taken from its box, whichever was clicked.
void EventsDialog::storeFlags() {
    // Writes exactly 1 or 0: a field loaded as 2 shows as checked and becomes 1 at the next click
    // on any of the boxes.
    for (const Flag& f : kFlags) settings_.*f.field = onBox(f.box)->isChecked() ? 1 : 0;
}

void EventsDialog::buildBars() {
    auto make = [this](int barId, int valueId, int16_t& field, int minimum, int maximum, ValueBar::Shown shown) {
        bars_.emplace_back(bar(barId), control<QLineEdit>(valueId), field, minimum, maximum, shown);
        bars_.back().load();
    };
    // Room for all five bars up front, so that emplace_back never moves those already built. Raise
    // the number when adding a bar.
    bars_.reserve(5);
    make(kExpressionBar, kExpressionValue, settings_.DefExpression, 1, 127, ValueBar::Shown::Number);
    make(kTempoBar, kTempoValue, settings_.DefTempo, 10, 300, ValueBar::Shown::Number);
    make(kVolumeBar, kVolumeValue, settings_.DefVolume, 1, 127, ValueBar::Shown::Number);
    make(kBoostBar, kBoostValue, settings_.VolumeBoost, 0, 100, ValueBar::Shown::Percent);
    make(kPitchRangeBar, kPitchRangeValue, settings_.PitchRange, 1, 12, ValueBar::Shown::Number);
}

ValueBar& EventsDialog::barFor(int barId) {
    // Finds the bar by comparing widget pointers, so buildBars must have run before.
    for (ValueBar& b : bars_)
        if (b.bar() == bar(barId)) return b;
    return bars_.front(); // every id asked for is built above
}

} // namespace korven::ui
