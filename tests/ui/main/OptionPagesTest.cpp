// The Channels, Events, Quantization and Optimization pages: what they show
// for the values in Settings, and what each control stores.
#include "AppFixture.h"

#include <QTest>

#include "ui/main/ChannelsDialog.h"
#include "ui/main/EventsDialog.h"
#include "ui/main/MainDialogIds.h"
#include "ui/main/OptimizDialog.h"
#include "ui/main/QuantizDialog.h"

using namespace korven;
using namespace korven::ui;
using namespace korven::ui::main_dialog;

namespace {

// Drives the option pages the way a user would: a test may write a settings file, calls start(),
// opens a page through its button, works the controls and compares the page with the record behind
// settings(). The settings file has to be written before start(), because the values under test
// are the ones read then. Where reading a setting is checked apart from storing it, the test calls
// stop(), writes another file, starts again and fetches the page anew.
class OptionPages : public test::AppTest {
protected:
    // Nothing here ties W to the page number, so the caller has to name the window class that
    // belongs to the page.
    template <class W>
    W* show(int page) {
        // Page numbers count from 1 and kPages from 0, so page 1 uses entry 0; passing 0 would
        // index before the first entry.
        click(kPages[page - 1].button);
        return pageWindow<W>();
    }
    // A real mouse click also emits clicked(), which setChecked() does not. It toggles a check
    // box, so the result depends on the state before it.
    void clickBox(QAbstractButton* box) { QTest::mouseClick(box, Qt::LeftButton); }
};

// ---- Channels ---------------------------------------------------------------

struct ChannelCountCase {
    // Kept as text so that a number such as 65534, which an int16_t cannot hold, still reaches the
    // settings reader unchanged.
    const char* setting; // "Channels" in the settings file
    int16_t channels;    // as read
    int entry;           // -1: none selected
    const char* shown;
};

class ChannelCount : public OptionPages, public ::testing::WithParamInterface<ChannelCountCase> {};

TEST_P(ChannelCount, SelectsTheEntryOfTheSetting) {
    const ChannelCountCase& c = GetParam();
    writeSettingsFile("PatchConfigFile=\r\nChannels=" + std::string(c.setting) + "\r\n");
    start();
    ChannelsDialog* page = show<ChannelsDialog>(Channels);
    // Entry 0 is Auto and entry n stands for 2n channels, so 17 entries reach 32. The setting 7 is
    // read as 8 and therefore selects entry 4.
    EXPECT_EQ(page->channelCountBox()->count(), 17);
    EXPECT_EQ(page->channelCountBox()->currentIndex(), c.entry);
    EXPECT_EQ(page->channelCountBox()->currentText(), c.shown);
    EXPECT_EQ(settings().Channels, c.channels); // showing the page stores nothing
}

// 33 would round up to 34, so the limit of 32 has to hold after rounding as well. 65534 would
// become -2 if it were narrowed to int16_t first; expecting 32 catches that.
INSTANTIATE_TEST_SUITE_P(Values, ChannelCount,
                         ::testing::Values(ChannelCountCase{"0", 0, 0, "Auto"}, ChannelCountCase{"32", 32, 16, "32"},
                                           // Read as a channel count: odd counts go up to even, larger ones to 32.
                                           ChannelCountCase{"7", 8, 4, "8"}, ChannelCountCase{"33", 32, 16, "32"},
                                           ChannelCountCase{"34", 32, 16, "32"},
                                           ChannelCountCase{"65534", 32, 16, "32"}));

// A settings file far beyond any real one is not read: the application
// says so once and starts with the defaults.
TEST_F(OptionPages, AHugeSettingsFileIsRefusedWithAMessage) {
    // 2 << 20 is 2,097,152 line feeds, well above the 1 MB named in the message. Channels=8 stands
    // before them, so reading just the start of the file would show up as 8 instead of the default
    // 0 at the end of the test.
    writeSettingsFile("PatchConfigFile=\r\nChannels=8\r\n" + std::string(size_t(2) << 20, '\n'));
    start();
    ASSERT_FALSE(messages_.seen().empty()); // (the default patch set may be reported after it)
    EXPECT_EQ(messages_.seen()[0].title, "Settings File Error");
    EXPECT_NE(messages_.seen()[0].text.find("is larger than 1 MB and was not read"), std::string::npos);
    EXPECT_EQ(settings().Channels, 0);
}

TEST_F(OptionPages, ChoosingAChannelCountStoresItAutoStoresZero) {
    writeSettingsFile("PatchConfigFile=\r\nChannels=7\r\n");
    start();
    ChannelsDialog* page = show<ChannelsDialog>(Channels);
    // The setting 7 was read as 8, which is entry 4, so moving to entry 5 is a real change; a
    // combo box does not signal a change when it is set to the index it already has. Entry 5
    // stores 2 * 5 = 10.
    page->channelCountBox()->setCurrentIndex(5);
    EXPECT_EQ(settings().Channels, 10);
    page->channelCountBox()->setCurrentIndex(0);
    EXPECT_EQ(settings().Channels, 0);
}

TEST_F(OptionPages, ChannelTenShowsItsOwnMaskAndAClickRebuildsOnlyIt) {
    // MIDI channel 10 (mask entry 9) may use XM channels 0 to 15 only, and is off.
    const std::string cflags2 = "ffffffff0000ffff" + std::string(48, 'f');
    // Cflags2 holds 64 hex digits, eight for each mask, and begins at mask entry 8: the second
    // group, 0000ffff, is entry 9. ChanOff has one digit for each MIDI channel, so its tenth digit
    // sets ChanOff[9]. Masks the file does not give keep their default of all ones.
    writeSettingsFile("PatchConfigFile=\r\nCflags2=" + cflags2 + "\r\nChanOff=0000000001\r\n");
    start();
    ChannelsDialog* page = show<ChannelsDialog>(Channels);
    EXPECT_EQ(page->midiChannelBox()->count(), 16);
    EXPECT_EQ(page->midiChannelBox()->currentText(), "1");
    EXPECT_EQ(page->shownMask(), 0xFFFFFFFFu);
    EXPECT_FALSE(page->channelOffBox()->isChecked());

    // The box index counts from 0 like the mask entries. Changing it has to reload both the grid
    // and the off box.
    page->midiChannelBox()->setCurrentIndex(9); // MIDI channel 10
    EXPECT_EQ(page->shownMask(), 0x0000FFFFu);
    EXPECT_TRUE(page->channelOffBox()->isChecked());
    // XM box i stands for bit i of the mask, so unchecking box 0 turns 0x0000FFFF into 0x0000FFFE.
    clickBox(page->xmChannelBox(0));
    EXPECT_EQ(settings().ChanMask[9], 0x0000FFFEu);
    // A click rebuilds the mask of the selected MIDI channel alone. The other fifteen are compared
    // to catch a store under the wrong index.
    for (int m = 0; m < 16; ++m) {
        if (m == 9) continue;
        EXPECT_EQ(settings().ChanMask[m], 0xFFFFFFFFu) << m;
    }
    clickBox(page->channelOffBox());
    EXPECT_EQ(settings().ChanOff[9], 0);
    EXPECT_EQ(settings().ChanOff[0], 0);
}

// The default mask has all bits set, so one click on each box clears them one by one. Zero has to
// be stored as it is, not replaced by the default, and the neighbouring entry 2 has to stay full.
TEST_F(OptionPages, WithAllBoxesUncheckedTheMaskIsZero) {
    start();
    ChannelsDialog* page = show<ChannelsDialog>(Channels);
    page->midiChannelBox()->setCurrentIndex(3);
    for (int i = 0; i < ChannelsDialog::kXmChannels; ++i) clickBox(page->xmChannelBox(i));
    EXPECT_EQ(settings().ChanMask[3], 0u);
    EXPECT_EQ(settings().ChanMask[2], 0xFFFFFFFFu);
}

TEST_F(OptionPages, TheChannelGridFollowsTheTemplate) {
    start();
    ChannelsDialog* page = show<ChannelsDialog>(Channels);
    for (int i = 0; i < ChannelsDialog::kXmChannels; ++i) {
        // Ten boxes to a row, 10 template units apart and 9 wide, which leaves a gap of one. Box
        // 23 is in column 3 of row 2, at x = 145 and y = 85; units() turns that into the page's
        // own coordinates.
        const QRect expected = page->units().rect(QRect(115 + 10 * (i % 10), 65 + 10 * (i / 10), 9, 9));
        EXPECT_EQ(page->xmChannelBox(i)->geometry(), expected) << i;
    }
}

TEST_F(OptionPages, TheChannelsPageStartsAtMidiChannelOneEachTime) {
    start();
    ChannelsDialog* page = show<ChannelsDialog>(Channels);
    page->midiChannelBox()->setCurrentIndex(6);
    click(kPages[Events - 1].button);
    // The pointer is fetched again after coming back, so the test does not depend on whether the
    // window was kept or created anew. The expected 0 is the index of MIDI channel 1.
    page = show<ChannelsDialog>(Channels);
    EXPECT_EQ(page->shownMidiChannel(), 0);
}

// ---- Events -------------------------------------------------------------------

TEST_F(OptionPages, EventFlagsAreShownAndAllStoredOnAnyClick) {
    // Two flags are switched off and Hold is given as 1; the flags not named here take their
    // defaults, which the table below expects to be on.
    writeSettingsFile("PatchConfigFile=\r\nPan=0\r\nHold=1\r\nTempo=0\r\n");
    start();
    EventsDialog* page = show<EventsDialog>(Events);
    const std::vector<std::pair<int, bool>> shown = {
        {EventsDialog::kPanBox, false},   {EventsDialog::kModulationBox, true}, {EventsDialog::kHoldBox, true},
        {EventsDialog::kExpressionBox, true}, {EventsDialog::kVolumeBox, true}, {EventsDialog::kPitchBox, true},
        {EventsDialog::kTempoBox, false}};
    for (const auto& [id, checked] : shown) EXPECT_EQ(page->onBox(id)->isChecked(), checked) << id;
    // A flag whose value is not 0 or 1 becomes 1 at the next click.
    settings().Modulation = 5;
    // One click writes the flags from the state of all boxes, not just the one clicked. The
    // Modulation box was checked when the page opened, so the 5 placed in the record behind the
    // page's back is replaced by 1.
    clickBox(page->onBox(EventsDialog::kPanBox));
    EXPECT_EQ(settings().Pan, 1);
    EXPECT_EQ(settings().Modulation, 1);
    EXPECT_EQ(settings().Hold, 1);
    EXPECT_EQ(settings().Tempo, 0);
}

// The velocity curve box: the General MIDI curve by default, the linear
// formula unchecked; the GM Defaults button leaves it as it is.
TEST_F(OptionPages, TheVelocityCurveBoxShowsAndStoresItsSetting) {
    start();
    EventsDialog* page = show<EventsDialog>(Events);
    QCheckBox* curve = page->onBox(EventsDialog::kVelocityCurveBox);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->text(), "General MIDI");
    EXPECT_TRUE(curve->isChecked());
    clickBox(curve);
    EXPECT_EQ(settings().VelocityCurve, 0);
    EXPECT_EQ(settings().Tempo, 1); // the other flags stay
    QTest::mouseClick(page->control<QPushButton>(EventsDialog::kGmDefaultsButton), Qt::LeftButton);
    EXPECT_FALSE(curve->isChecked());
    EXPECT_EQ(settings().VelocityCurve, 0);
    stop();

    // Starts afresh from a file holding 0, so that reading the setting is checked apart from
    // storing it by a click.
    writeSettingsFile("PatchConfigFile=\r\nVelocityCurve=0\r\n");
    start();
    EXPECT_FALSE(show<EventsDialog>(Events)->onBox(EventsDialog::kVelocityCurveBox)->isChecked());
}

// One row for each limit to try. The key and the field must name the same setting, and the bar and
// the value box must belong to it; the compiler cannot check this.
struct BarCase {
    const char* key;
    const char* value;
    // A pointer to member lets one test body read whichever setting the row is about.
    int16_t Settings::*field;
    int bar;
    int valueBox;
    // Must differ from the value as read, since the test first checks that the setting has not
    // been limited yet.
    int16_t limited;
    const char* shown;
};

class EventBars : public OptionPages, public ::testing::WithParamInterface<BarCase> {};

TEST_P(EventBars, AValueOutsideTheRangeTakesTheNearestLimitWhenShown) {
    const BarCase& c = GetParam();
    writeSettingsFile("PatchConfigFile=\r\n" + std::string(c.key) + "=" + c.value + "\r\n");
    start();
    EXPECT_NE(settings().*c.field, c.limited); // not before the page is shown
    // Opening the page is enough to change the record: DefTempo=400 becomes 300 in both the bar
    // and the setting, with no click. The text is compared separately because the boost is shown
    // with a percent sign.
    EventsDialog* page = show<EventsDialog>(Events);
    EXPECT_EQ(page->bar(c.bar)->value(), c.limited);
    EXPECT_EQ(settings().*c.field, c.limited);
    EXPECT_EQ(page->valueText(c.valueBox), c.shown);
}

// The tempo is tried at both ends, 400 going down to 300 and 3 going up to 10. The other settings
// are tried at one end: the volume at its lower limit, the expression, pitch range and boost at
// their upper ones.
INSTANTIATE_TEST_SUITE_P(
    Limits, EventBars,
    ::testing::Values(
        BarCase{"DefTempo", "400", &Settings::DefTempo, EventsDialog::kTempoBar, EventsDialog::kTempoValue, 300, "300"},
        BarCase{"DefTempo", "3", &Settings::DefTempo, EventsDialog::kTempoBar, EventsDialog::kTempoValue, 10, "10"},
        BarCase{"DefVolume", "0", &Settings::DefVolume, EventsDialog::kVolumeBar, EventsDialog::kVolumeValue, 1, "1"},
        BarCase{"DefExpression", "200", &Settings::DefExpression, EventsDialog::kExpressionBar,
                EventsDialog::kExpressionValue, 127, "127"},
        BarCase{"PitchRange", "24", &Settings::PitchRange, EventsDialog::kPitchRangeBar,
                EventsDialog::kPitchRangeValue, 12, "12"},
        BarCase{"VolumeBoost", "150", &Settings::VolumeBoost, EventsDialog::kBoostBar, EventsDialog::kBoostValue,
                100, "100%"}));

TEST_F(OptionPages, DefTempoOf400StaysWhenTheEventsPageIsNotShown) {
    writeSettingsFile("PatchConfigFile=\r\nDefTempo=400\r\n");
    start();
    // Another option page is opened on purpose: limiting DefTempo belongs to showing the Events
    // page, not to showing any page.
    click(kPages[Channels - 1].button);
    stop();
    // Read after stop(), so that anything the application writes while it ends is part of the
    // check.
    EXPECT_NE(test::readTextFile(dir_.file("KORVEN.INI")).find("DefTempo=400"), std::string::npos);
}

TEST_F(OptionPages, ScrollActionsMoveByOneAndTenWithinTheRange) {
    start();
    EventsDialog* page = show<EventsDialog>(Events);
    QScrollBar* boost = page->bar(EventsDialog::kBoostBar);
    boost->setValue(0);
    EXPECT_EQ(page->valueText(EventsDialog::kBoostValue), "0%"); // left end
    // triggerAction() takes the same steps as the arrows and the trough of the bar. From 0 a
    // single step gives 1, and a page step of 10 then gives 11.
    boost->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(settings().VolumeBoost, 1);
    boost->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(settings().VolumeBoost, 11);
    EXPECT_EQ(page->valueText(EventsDialog::kBoostValue), "11%");
    QScrollBar* range = page->bar(EventsDialog::kPitchRangeBar);
    range->setValue(12);
    // A page step from the upper end has to stay at 12 rather than reach 22.
    range->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(settings().PitchRange, 12);
    range->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(settings().PitchRange, 1);
    EXPECT_EQ(page->valueText(EventsDialog::kPitchRangeValue), "1");
}

TEST_F(OptionPages, GmDefaultsLeaveTheBoostAndTheFlags) {
    writeSettingsFile("PatchConfigFile=\r\nPan=0\r\n");
    start();
    EventsDialog* page = show<EventsDialog>(Events);
    // The bars are first moved away from the values the button sets, so that a button doing
    // nothing would fail the test. The boost is moved too, because its 50 has to survive the
    // click.
    page->bar(EventsDialog::kBoostBar)->setValue(50);
    page->bar(EventsDialog::kTempoBar)->setValue(200);
    page->bar(EventsDialog::kVolumeBar)->setValue(10);
    page->bar(EventsDialog::kExpressionBar)->setValue(10);
    page->bar(EventsDialog::kPitchRangeBar)->setValue(7);
    QTest::mouseClick(page->control<QPushButton>(EventsDialog::kGmDefaultsButton), Qt::LeftButton);
    EXPECT_EQ(settings().DefExpression, 127);
    EXPECT_EQ(settings().DefTempo, 120);
    EXPECT_EQ(settings().DefVolume, 90);
    EXPECT_EQ(settings().PitchRange, 2);
    EXPECT_EQ(settings().VolumeBoost, 50);
    EXPECT_EQ(settings().Pan, 0);
    // The button has to update the controls as well as the record, so both are compared.
    EXPECT_EQ(page->bar(EventsDialog::kTempoBar)->value(), 120);
    EXPECT_EQ(page->valueText(EventsDialog::kTempoValue), "120");
    EXPECT_EQ(page->valueText(EventsDialog::kVolumeValue), "90");
    EXPECT_EQ(page->valueText(EventsDialog::kExpressionValue), "127");
    EXPECT_EQ(page->valueText(EventsDialog::kPitchRangeValue), "2");
    EXPECT_EQ(page->valueText(EventsDialog::kBoostValue), "50%");
}

// ---- Quantization ------------------------------------------------------------

TEST_F(OptionPages, QuantizationShowsTheDefaultsAndStoresEachButton) {
    start();
    QuantizDialog* page = show<QuantizDialog>(Quantization);
    EXPECT_TRUE(page->button(QuantizDialog::kSixtyFourth)->isChecked());
    EXPECT_TRUE(page->button(QuantizDialog::kRoundToNearest)->isChecked());
    // The finer the grid, the smaller the stored number. The list begins with a button that is not
    // checked yet and ends on the sixty-fourth, which the check after the rounding click relies
    // on.
    const std::vector<std::pair<int, int16_t>> grids = {
        {QuantizDialog::kSixteenth, 2}, {QuantizDialog::kThirtySecond, 1}, {QuantizDialog::kSixtyFourth, 0}};
    for (const auto& [id, value] : grids) {
        clickBox(page->button(id));
        EXPECT_EQ(settings().Quantize, value) << id;
        // Choosing a grid must leave the rounding at nearest.
        EXPECT_EQ(settings().RoundDown, 0) << id;
    }
    clickBox(page->button(QuantizDialog::kRoundDown));
    EXPECT_EQ(settings().RoundDown, 1);
    EXPECT_TRUE(page->button(QuantizDialog::kSixtyFourth)->isChecked()); // the groups are apart
    clickBox(page->button(QuantizDialog::kRoundToNearest));
    EXPECT_EQ(settings().RoundDown, 0);
}

TEST_F(OptionPages, ExactTempoAndCoarserGridBoxesShowAndStoreTheirSettings) {
    start();
    QuantizDialog* page = show<QuantizDialog>(Quantization);
    QCheckBox* exact = page->box(QuantizDialog::kExactTempoBox);
    QCheckBox* coarser = page->box(QuantizDialog::kAutoQuantizeBox);
    // Stops the test here, since the pointers are used on the following lines.
    ASSERT_NE(exact, nullptr);
    ASSERT_NE(coarser, nullptr);
    EXPECT_EQ(exact->text(), "Exact tempo");
    EXPECT_EQ(coarser->text(), "Coarser grid when needed");
    EXPECT_TRUE(exact->isChecked()); // both on by default
    EXPECT_TRUE(coarser->isChecked());
    // The two boxes are clicked one at a time. After the first click one setting is 0 and the
    // other still 1, so boxes wired to each other's setting would be noticed.
    clickBox(exact);
    EXPECT_EQ(settings().ExactTempo, 0);
    EXPECT_EQ(settings().AutoQuantize, 1);
    clickBox(coarser);
    EXPECT_EQ(settings().AutoQuantize, 0);
    EXPECT_EQ(settings().Quantize, 0); // the grid buttons are apart
    clickBox(exact);
    EXPECT_EQ(settings().ExactTempo, 1);
    stop();

    // Both values are the opposite of the defaults, so the unchecked boxes can only come from this
    // file.
    writeSettingsFile("PatchConfigFile=\r\nExactTempo=0\r\nAutoQuantize=0\r\n");
    start();
    page = show<QuantizDialog>(Quantization);
    EXPECT_FALSE(page->box(QuantizDialog::kExactTempoBox)->isChecked());
    EXPECT_FALSE(page->box(QuantizDialog::kAutoQuantizeBox)->isChecked());
}

TEST_F(OptionPages, TheNotesRangeAndBendBoxesShowAndStoreTheirSettings) {
    start();
    OptimizDialog* page = show<OptimizDialog>(Optimization);
    QCheckBox* fit = page->box(OptimizDialog::kFitRangeBox);
    QCheckBox* limit = page->box(OptimizDialog::kLimitBendsBox);
    ASSERT_NE(fit, nullptr);
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(fit->text(), "Fit notes to the XM range");
    EXPECT_EQ(limit->text(), "Limit wide bends");
    EXPECT_TRUE(fit->isChecked()); // both on by default
    EXPECT_TRUE(limit->isChecked());
    // Remembered before the clicks, because the two boxes have fields of their own and must not
    // touch the bits kept in Optimization.
    const int16_t optimization = settings().Optimization;
    clickBox(fit);
    EXPECT_EQ(settings().FitRange, 0);
    EXPECT_EQ(settings().LimitBends, 1);
    clickBox(limit);
    EXPECT_EQ(settings().LimitBends, 0);
    EXPECT_EQ(settings().Optimization, optimization); // the other boxes keep theirs
    stop();

    writeSettingsFile("PatchConfigFile=\r\nFitRange=0\r\nLimitBends=0\r\n");
    start();
    page = show<OptimizDialog>(Optimization);
    EXPECT_FALSE(page->box(OptimizDialog::kFitRangeBox)->isChecked());
    EXPECT_FALSE(page->box(OptimizDialog::kLimitBendsBox)->isChecked());
}

TEST_F(OptionPages, TheLongPatternsBoxShowsAndStoresItsSetting) {
    start();
    QuantizDialog* page = show<QuantizDialog>(Quantization);
    QCheckBox* longPatterns = page->box(QuantizDialog::kLongPatternsBox);
    ASSERT_NE(longPatterns, nullptr);
    EXPECT_EQ(longPatterns->text(), "Patterns of up to 256 rows");
    EXPECT_TRUE(longPatterns->isChecked()); // on by default
    clickBox(longPatterns);
    EXPECT_EQ(settings().LongPatterns, 0);
    // The box shares its page with the grid options, so a click on it must not disturb them.
    EXPECT_EQ(settings().AutoQuantize, 1);
    clickBox(longPatterns);
    EXPECT_EQ(settings().LongPatterns, 1);
    stop();

    writeSettingsFile("PatchConfigFile=\r\nLongPatterns=0\r\n");
    start();
    page = show<QuantizDialog>(Quantization);
    EXPECT_FALSE(page->box(QuantizDialog::kLongPatternsBox)->isChecked());
}

// The page shows the grid a conversion uses: the nearest offered one for a
// value outside 0..2, which a click then stores.
TEST_F(OptionPages, AQuantizeWithoutButtonShowsTheGridTheConversionUses) {
    // Each row pairs a line of the settings file with the one button expected to be on: 5 and 3 go
    // to the upper limit 2, the sixteenth, and -1 goes to 0, the sixty-fourth.
    const std::vector<std::pair<const char*, int>> cases = {{"Quantize=5", QuantizDialog::kSixteenth},
                                                            {"Quantize=3", QuantizDialog::kSixteenth},
                                                            {"Quantize=-1", QuantizDialog::kSixtyFourth}};
    for (const auto& [line, id] : cases) {
        writeSettingsFile(std::string("PatchConfigFile=\r\n") + line + "\r\nRoundDown=1\r\n");
        start();
        QuantizDialog* page = show<QuantizDialog>(Quantization);
        // All three buttons are looked at, so a second checked button would fail as well as a
        // missing one.
        for (int other : {QuantizDialog::kSixteenth, QuantizDialog::kThirtySecond, QuantizDialog::kSixtyFourth})
            EXPECT_EQ(page->button(other)->isChecked(), other == id) << line << " " << other;
        EXPECT_TRUE(page->button(QuantizDialog::kRoundDown)->isChecked());
        // The click is on a rounding button, which shows that the grid on display is stored even
        // when no grid button is touched.
        clickBox(page->button(QuantizDialog::kRoundToNearest));
        // Works only while the three grid ids are consecutive and ascend from the sixteenth: the
        // difference is then 2 for the sixteenth and 0 for the sixty-fourth, the same numbers the
        // settings use.
        EXPECT_EQ(settings().Quantize, QuantizDialog::kSixtyFourth - id) << line;
        EXPECT_EQ(settings().RoundDown, 0);
        stop();
    }
}

// ---- Optimization --------------------------------------------------------------

TEST_F(OptionPages, OptimizationSevenShowsTwoBoxesAndLosesBitTwoOnAnyClick) {
    // 7 is 1 + 2 + 4. The bits of value 1 and 2 have boxes; the bit of value 4 has none, and 8 and
    // 16 are clear.
    writeSettingsFile("PatchConfigFile=\r\nOptimization=7\r\n");
    start();
    OptimizDialog* page = show<OptimizDialog>(Optimization);
    EXPECT_TRUE(page->box(OptimizDialog::kDuplicatePatternsBox)->isChecked());
    EXPECT_TRUE(page->box(OptimizDialog::kUnusedDrumSamplesBox)->isChecked());
    EXPECT_FALSE(page->box(OptimizDialog::kSixteenToEightBox)->isChecked());
    EXPECT_FALSE(page->box(OptimizDialog::kResampleBox)->isChecked());
    EXPECT_EQ(settings().Optimization, 7);
    // The clicked box has its own field, yet the click rebuilds Optimization from the boxes shown:
    // 1 + 2 = 3, so the 4 is gone. Showing the page alone kept the 7.
    clickBox(page->box(OptimizDialog::kIgnoreZeroVolumeBox));
    EXPECT_EQ(settings().Optimization, 3);
    EXPECT_EQ(settings().IgnoreZeroVol, 1);
}

TEST_F(OptionPages, EachOptimizationBoxStoresItsBitOrField) {
    // Starting from 0 makes each click add one bit, so the stored value runs through 1, 3, 11 and
    // 27.
    writeSettingsFile("PatchConfigFile=\r\nOptimization=0\r\n");
    start();
    OptimizDialog* page = show<OptimizDialog>(Optimization);
    const std::vector<std::pair<int, int16_t>> bits = {{OptimizDialog::kDuplicatePatternsBox, 1},
                                                       {OptimizDialog::kUnusedDrumSamplesBox, 2},
                                                       {OptimizDialog::kSixteenToEightBox, 8},
                                                       {OptimizDialog::kResampleBox, 16}};
    int16_t expected = 0;
    for (const auto& [id, bit] : bits) {
        clickBox(page->box(id));
        // The or of two int16_t values is an int, hence the cast back.
        expected = int16_t(expected | bit);
        EXPECT_EQ(settings().Optimization, expected) << id;
    }
    clickBox(page->box(OptimizDialog::kAutoDrumDurationBox));
    // This box is kept in HoldDrums rather than in a bit, so Optimization stays at 27.
    EXPECT_EQ(settings().HoldDrums, 1);
    EXPECT_EQ(settings().Optimization, 27);
}

TEST_F(OptionPages, ThePruneSamplesBoxShowsAndStoresItsSetting) {
    start();
    OptimizDialog* page = show<OptimizDialog>(Optimization);
    QCheckBox* prune = page->box(OptimizDialog::kPruneSamplesBox);
    ASSERT_NE(prune, nullptr);
    EXPECT_EQ(prune->text(), "Remove unplayed samples");
    EXPECT_TRUE(prune->isChecked());
    const int16_t optimization = settings().Optimization;
    clickBox(prune);
    EXPECT_EQ(settings().PruneSamples, 0);
    EXPECT_EQ(settings().Optimization, optimization); // not a bit of Optimization
    // This click rebuilds Optimization while PruneSamples is 0, and the 0 has to survive it.
    clickBox(page->box(OptimizDialog::kUnusedDrumSamplesBox));
    EXPECT_EQ(settings().PruneSamples, 0);
    clickBox(prune);
    EXPECT_EQ(settings().PruneSamples, 1);
    stop();

    writeSettingsFile("PatchConfigFile=\r\nPruneSamples=0\r\n");
    start();
    EXPECT_FALSE(show<OptimizDialog>(Optimization)->box(OptimizDialog::kPruneSamplesBox)->isChecked());
}

TEST_F(OptionPages, ResampleShowsPercentAndStopsAtTwentyFive) {
    start();
    OptimizDialog* page = show<OptimizDialog>(Optimization);
    EXPECT_EQ(page->resampleText(), "100%");
    QScrollBar* bar = page->control<QScrollBar>(OptimizDialog::kResampleBar);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(settings().Resample, 25);
    EXPECT_EQ(page->resampleText(), "25%");
    // One more step down from the lower end must leave 25 rather than store 24.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(settings().Resample, 25);
}

TEST_F(OptionPages, AResampleAboveTheRangeIsLimitedWhenShown) {
    writeSettingsFile("PatchConfigFile=\r\nResample=250\r\n");
    start();
    // Reading keeps the value as written; the limit of 100 is applied when the page is shown, the
    // same rule the bars of the Events page follow.
    EXPECT_EQ(settings().Resample, 250);
    OptimizDialog* page = show<OptimizDialog>(Optimization);
    EXPECT_EQ(settings().Resample, 100);
    EXPECT_EQ(page->resampleText(), "100%");
}

} // namespace
