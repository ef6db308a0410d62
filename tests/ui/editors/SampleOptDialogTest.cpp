// The sample optimisations dialog over a real conversion: which instruments
// and samples it lists, how the selected sample's option word is shown and
// edited, the size it predicts, and that the next compile writes the module
// with the edited words.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include <libopenmpt/libopenmpt.hpp>

#include <filesystem>
#include <sstream>

#include "ConversionFixture.h"
#include "ModalWatcher.h"
#include "engine/module/XmWriter.h"
#include "support/XmImage.h"
#include "ui/common/Help.h"
#include "ui/editors/SampleOptDialog.h"

using namespace korven;
using namespace korven::test;
using korven::ui::SampleOptDialog;

namespace {

// Joins the row texts in list order, so one comparison with a QStringList checks the texts, their
// order and their number together.
QStringList items(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Selects a row through a real mouse click, so the dialog reacts as it does for a user. A failed
// ASSERT leaves only this helper; the test that called it runs on.
void clickRow(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    ASSERT_NE(item, nullptr) << "no row " << row;
    // visualItemRect answers in viewport coordinates, so the row must be scrolled into view first
    // or the click would land outside the visible area.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    ASSERT_EQ(list->currentRow(), row);
}

void clickBox(SampleOptDialog& d, int id) { QTest::mouseClick(d.box(id), Qt::LeftButton); }

// GoogleTest builds a new object of this class for each test, so words edited in one test do not
// reach another. The 50 given to the fixture is the percentage that an unedited word carries in
// the tests below. Derived classes vary the other two arguments.
class SampleOpt : public ::testing::Test {
protected:
    explicit SampleOpt(int16_t optimization = OptRemoveUnusedDrumSamples, int16_t pruneSamples = 0)
        : fixture(optimization, 50, pruneSamples) {}
    // A fatal failure here keeps the test body from running, so the tests can take a finished
    // conversion for granted.
    void SetUp() override { ASSERT_TRUE(fixture.converted()) << fixture.firstMessage(); }

    // Goes from an instrument's code to its row through the fixture, because the position in the
    // list is the conversion's choice and not fixed by the tests.
    void selectInstrument(SampleOptDialog& d, uint8_t code) {
        const int row = fixture.instrumentIndex(code);
        ASSERT_GE(row, 0);
        clickRow(d.instrumentList(), row);
    }
    // Looks only among the samples of the instrument selected at the moment, so selectInstrument
    // has to come first. For a text that is not listed indexOf gives -1, which clickRow reports as
    // a missing row.
    void selectSample(SampleOptDialog& d, const QString& text) {
        const QStringList listed = items(d.sampleList());
        clickRow(d.sampleList(), int(listed.indexOf(text)));
    }
    // Gives the place of the instrument's first sample in the conversion's single list of option
    // words. Its other listed samples follow in list order. An index of -1 becomes a huge size_t,
    // and at() throws for it.
    uint16_t firstSampleOf(const SampleOptDialog& d, uint8_t code) {
        return d.firstSamples().at(size_t(fixture.instrumentIndex(code)));
    }

    ConversionFixture fixture;
};

} // namespace

TEST_F(SampleOpt, ListsTheInstrumentsByNameOrByPath) {
    SampleOptDialog d(nullptr, fixture.settings(), fixture.stats());
    EXPECT_EQ(d.windowTitle(), "Sample Optimizations");
    // Three empty strings, filled by row below, so the expected lists take whatever order the
    // conversion gave the instruments.
    QStringList names(3), paths(3);
    for (uint8_t code : {kPianoCode, kManyCode, kKitCode}) {
        const int row = fixture.instrumentIndex(code);
        ASSERT_GE(row, 0);
        names[row] = code == kPianoCode ? "Grand Piano" : code == kManyCode ? "Many Samples" : "Drum Kit";
        paths[row] = QString::fromStdString(fixture.path(code));
    }
    EXPECT_TRUE(d.instrumentNames());
    EXPECT_TRUE(d.box(SampleOptDialog::kInstrumentNamesBox)->isChecked());
    EXPECT_EQ(items(d.instrumentList()), names);
    EXPECT_EQ(d.instrumentList()->currentRow(), 0);

    // Leaves the initial row 0, so that the check after the switch to paths can tell a kept
    // selection from one that was reset.
    clickRow(d.instrumentList(), 2);
    clickBox(d, SampleOptDialog::kInstrumentNamesBox);
    EXPECT_FALSE(d.instrumentNames());
    EXPECT_EQ(items(d.instrumentList()), paths);
    // A path too long for the list keeps its file name in sight.
    EXPECT_EQ(d.instrumentList()->textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(d.instrumentList()->item(0)->toolTip(), paths[0]);
    EXPECT_EQ(d.instrumentList()->currentRow(), 2); // the selection stays
    clickBox(d, SampleOptDialog::kInstrumentNamesBox);
    EXPECT_EQ(items(d.instrumentList()), names);
}

// The number before the colon is the sample's number within its instrument, not its row: with
// sample 2 left out, "3: tail" stands in row 2.
TEST_F(SampleOpt, ListsOnlyTheSamplesTheModuleHolds) {
    SampleOptDialog d(nullptr, fixture.settings(), fixture.stats());
    selectInstrument(d, kPianoCode);
    EXPECT_EQ(items(d.sampleList()), (QStringList{"0: low", "1: high", "3: tail"})); // 2 has no data
    EXPECT_EQ(d.sampleList()->currentRow(), 0);

    selectInstrument(d, kKitCode); // never the silent sample 0, nor the snare no note played
    EXPECT_EQ(items(d.sampleList()), (QStringList{"1: kick", "3: hat"}));

    selectInstrument(d, kManyCode); // a module instrument holds 16 samples
    const QStringList many = items(d.sampleList());
    ASSERT_EQ(many.size(), 16);
    EXPECT_EQ(many.front(), "0: s0");
    EXPECT_EQ(many.back(), "15: s15");
}

// Passes 0 in place of OptRemoveUnusedDrumSamples and leaves pruning off, so the snare that no
// note plays stays in the module and has to be listed.
class SampleOptKeepingDrums : public SampleOpt {
protected:
    SampleOptKeepingDrums() : SampleOpt(0) {}
};

TEST_F(SampleOptKeepingDrums, ListsUnplayedDrumSamplesWhenTheyAreKept) {
    SampleOptDialog d(nullptr, fixture.settings(), fixture.stats());
    selectInstrument(d, kKitCode);
    EXPECT_EQ(items(d.sampleList()), (QStringList{"1: kick", "2: snare", "3: hat"}));
}

// Keeps the removal of unused drum samples and turns on pruning as well, which extends the leaving
// out to the instruments that are not drums.
class SampleOptPruning : public SampleOpt {
protected:
    SampleOptPruning() : SampleOpt(OptRemoveUnusedDrumSamples, 1) {}
};

// The song plays the piano at notes 40 and 72 (samples low and high) and the
// many-sampled instrument at note 60 (s0): the rest are left out and the
// module numbers its samples without them.
TEST_F(SampleOptPruning, ListsOnlyTheSamplesTheSongPlays) {
    SampleOptDialog d(nullptr, fixture.settings(), fixture.stats());
    selectInstrument(d, kPianoCode);
    EXPECT_EQ(items(d.sampleList()), (QStringList{"0: low", "1: high"}));
    selectInstrument(d, kManyCode);
    EXPECT_EQ(items(d.sampleList()), (QStringList{"0: s0"}));
    selectInstrument(d, kKitCode);
    EXPECT_EQ(items(d.sampleList()), (QStringList{"1: kick", "3: hat"}));

    const std::vector<uint16_t>& first = d.firstSamples();
    ASSERT_EQ(first.size(), 3u);
    // Samples per instrument, stored by row. Each entry of first must be the sum of the counts
    // before it: for the order piano, many, kit that is 0, 2 and 3, with 2 + 1 + 2 = 5 words in
    // all.
    std::vector<int> counts(3);
    counts[size_t(fixture.instrumentIndex(kPianoCode))] = 2;
    counts[size_t(fixture.instrumentIndex(kManyCode))] = 1;
    counts[size_t(fixture.instrumentIndex(kKitCode))] = 2;
    EXPECT_EQ(first[1], counts[0]);
    EXPECT_EQ(first[2], counts[0] + counts[1]);
    EXPECT_EQ(fixture.stats().samples, 5);
    EXPECT_EQ(fixture.stats().sampleOptions.size(), 5u);
}

TEST_F(SampleOpt, NumbersTheSamplesAsTheConversionCountedThem) {
    SampleOptDialog d(nullptr, fixture.settings(), fixture.stats());
    const std::vector<uint16_t>& first = d.firstSamples();
    ASSERT_EQ(first.size(), 3u);
    // The same running sum without pruning: for the order piano, many, kit the instruments start
    // at 0, 3 and 19, and 3 + 16 + 2 gives the 21 words expected below.
    std::vector<int> counts(3);
    counts[size_t(fixture.instrumentIndex(kPianoCode))] = 3;
    counts[size_t(fixture.instrumentIndex(kManyCode))] = 16;
    counts[size_t(fixture.instrumentIndex(kKitCode))] = 2;
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[1], counts[0]);
    EXPECT_EQ(first[2], counts[0] + counts[1]);
    EXPECT_EQ(fixture.stats().samples, 21);
    EXPECT_EQ(fixture.stats().sampleOptions.size(), 21u);

    selectInstrument(d, kKitCode);
    selectSample(d, "3: hat");
    // The hat is the second listed sample of the kit, so its word is one after the kit's first,
    // although its label says 3. Numbering by the label would reach a word beyond the kit's two.
    EXPECT_EQ(d.currentSampleNumber(), firstSampleOf(d, kKitCode) + 1);
}

// In an option word 0x8000 asks for 8 bits, 0x4000 asks for resampling and the low bits hold the
// percentage. The percentage is shown even while the resample flag is clear, but then has no
// effect on the size.
TEST_F(SampleOpt, ShowsTheSelectedSamplesWordAndSizes) {
    SampleOptDialog d(nullptr, fixture.settings(), fixture.stats());
    EXPECT_EQ(d.percentBar()->minimum(), 25);
    EXPECT_EQ(d.percentBar()->maximum(), 100);
    selectInstrument(d, kPianoCode);
    selectSample(d, "0: low");
    EXPECT_EQ(d.currentWord(), 50); // Resample 50, no optimisation on the Optimization page
    EXPECT_EQ(d.fieldText(SampleOptDialog::kOriginalSize), "4000");
    // Equal to the original size although the word holds 50, because neither flag is set.
    EXPECT_EQ(d.fieldText(SampleOptDialog::kNewSize), "4000");
    EXPECT_EQ(d.fieldText(SampleOptDialog::kPercentValue), "50%");
    EXPECT_EQ(d.percentBar()->value(), 50);
    EXPECT_FALSE(d.box(SampleOptDialog::kTo8BitBox)->isChecked());
    EXPECT_FALSE(d.box(SampleOptDialog::kResampleBox)->isChecked());

    clickBox(d, SampleOptDialog::kResampleBox);
    clickBox(d, SampleOptDialog::kTo8BitBox);
    EXPECT_EQ(d.currentWord(), 0xC000 | 50);
    EXPECT_EQ(d.fieldText(SampleOptDialog::kNewSize), "1000"); // 2000 samples, halved, in 8 bits

    // Moving to another sample and back makes the dialog load the word again, which shows that the
    // edit was stored and not just displayed.
    selectSample(d, "1: high");
    EXPECT_EQ(d.fieldText(SampleOptDialog::kOriginalSize), "1000");
    EXPECT_FALSE(d.box(SampleOptDialog::kResampleBox)->isChecked());
    selectSample(d, "0: low"); // the word went into the conversion's list
    EXPECT_TRUE(d.box(SampleOptDialog::kResampleBox)->isChecked());
    EXPECT_TRUE(d.box(SampleOptDialog::kTo8BitBox)->isChecked());
    // The edit reaches the conversion's own list at once, without OK being pressed.
    EXPECT_EQ(fixture.stats().sampleOptions[firstSampleOf(d, kPianoCode)], 0xC000 | 50);
}

// Covers both ends of the bar and checks that its moves leave the 0x4000 flag in place.
TEST_F(SampleOpt, MovingTheBarSetsThePercentageAndKeepsTheFlags) {
    SampleOptDialog d(nullptr, fixture.settings(), fixture.stats());
    selectInstrument(d, kPianoCode);
    selectSample(d, "1: high");
    clickBox(d, SampleOptDialog::kResampleBox);
    QScrollBar* bar = d.percentBar();
    // A page step is 10, so five steps down from 50 would reach 0 if the bar did not stop at 25.
    // The new size is then 1000 * 25 / 100 = 250.
    for (int i = 0; i < 5; ++i) bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(bar->value(), 25); // the bar stops at its minimum
    EXPECT_EQ(d.fieldText(SampleOptDialog::kPercentValue), "25%");
    EXPECT_EQ(d.fieldText(SampleOptDialog::kNewSize), "250");
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(d.currentWord(), 0x4000 | 26);
    // Ten page steps up from 26 would reach 126; the bar stops at 100.
    for (int i = 0; i < 10; ++i) bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(d.currentWord(), 0x4000 | 100);
    EXPECT_EQ(d.fieldText(SampleOptDialog::kNewSize), "1000"); // 100 % changes nothing
}

// Compiles the same conversion twice with edits in between, then compares the two modules sample
// by sample: the two edited ones must have shrunk as predicted and the others must be identical.
TEST_F(SampleOpt, EditedWordsChangeTheNextCompiledModule) {
    const std::vector<uint8_t> before = fixture.compiledModule();
    ASSERT_FALSE(before.empty());
    {
        // The dialog is gone before the second compile, so its effect can come only through the
        // words in the fixture's statistics.
        SampleOptDialog d(nullptr, fixture.settings(), fixture.stats());
        selectInstrument(d, kPianoCode);
        selectSample(d, "0: low");
        clickBox(d, SampleOptDialog::kTo8BitBox);
        EXPECT_EQ(d.fieldText(SampleOptDialog::kNewSize), "2000");
        selectInstrument(d, kKitCode);
        selectSample(d, "3: hat");
        clickBox(d, SampleOptDialog::kResampleBox);
        // One page step takes the percentage from 50 to 40, and 200 bytes become 80.
        d.percentBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        EXPECT_EQ(d.fieldText(SampleOptDialog::kNewSize), "80");
    }
    const std::vector<uint8_t> after = fixture.compiledModule();
    ASSERT_FALSE(after.empty());

    std::ostringstream log;
    // A second opinion from an independent player library: the edited module must load there too,
    // not only in the parser used for the comparison.
    EXPECT_NO_THROW(openmpt::module(after, log));
    const XmModuleData old = parseXm(before.data(), before.size());
    const XmModuleData now = parseXm(after.data(), after.size());
    ASSERT_TRUE(old.ok) << old.error;
    ASSERT_TRUE(now.ok) << now.error;
    ASSERT_EQ(now.instruments.size(), old.instruments.size());
    const size_t piano = size_t(fixture.instrumentIndex(kPianoCode));
    const size_t kit = size_t(fixture.instrumentIndex(kKitCode));
    for (size_t i = 0; i < now.instruments.size(); ++i) {
        // Equal counts are required before the inner loop, which uses one index for both modules.
        ASSERT_EQ(now.instruments[i].samples.size(), old.instruments[i].samples.size());
        for (size_t s = 0; s < now.instruments[i].samples.size(); ++s) {
            const XmSampleData& was = old.instruments[i].samples[s];
            const XmSampleData& is = now.instruments[i].samples[s];
            // Here s is the sample's slot in the module's instrument, not its row in the dialog.
            // The hat is therefore found at 3, though it is the second row of the kit's list.
            // Lengths are in bytes: 4000 for the 2000 samples of 16 bits.
            if (i == piano && s == 0) {
                EXPECT_EQ(was.length, 4000u);
                EXPECT_TRUE(was.is16Bit());
                EXPECT_EQ(is.length, 2000u);
                EXPECT_FALSE(is.is16Bit());
                EXPECT_EQ(is.data.size(), 2000u);
            } else if (i == kit && s == 3) {
                EXPECT_EQ(was.length, 200u);
                EXPECT_EQ(is.length, 80u);
                EXPECT_EQ(is.data.size(), 80u);
            } else {
                // Comparing the header as well as the data catches a changed length, format or
                // pitch in a sample that was not edited.
                EXPECT_EQ(is.header, was.header) << "instrument " << i << " sample " << s;
                EXPECT_EQ(is.data, was.data) << "instrument " << i << " sample " << s;
            }
        }
    }
}

TEST_F(SampleOpt, AFileThatCanNoLongerBeReadIsListedByItsPath) {
    // The test needs an instrument that comes after the missing one, since only the numbers behind
    // the gap become uncertain.
    ASSERT_LT(fixture.instrumentIndex(kManyCode), fixture.instrumentIndex(kKitCode));
    // The file goes after the conversion has succeeded but before the dialog is built, so the
    // words exist while the dialog can no longer read that instrument's samples.
    std::filesystem::remove(fixture.path(kManyCode));
    // A copy, taken before the dialog exists, to prove at the end that only the piano's first word
    // has changed.
    const std::vector<uint16_t> words = fixture.stats().sampleOptions;
    SampleOptDialog d(nullptr, fixture.settings(), fixture.stats());
    const int many = fixture.instrumentIndex(kManyCode);
    EXPECT_EQ(d.instrumentList()->item(many)->text().toStdString(), fixture.path(kManyCode));

    selectInstrument(d, kManyCode);
    EXPECT_EQ(d.sampleList()->count(), 0);
    // -1 means that no option word belongs to the selection; the controls that edit one are then
    // disabled.
    EXPECT_EQ(d.currentSampleNumber(), -1);
    EXPECT_FALSE(d.box(SampleOptDialog::kResampleBox)->isEnabled());

    // The kit's samples can no longer be told apart from the missing file's:
    // they are listed, but their words are left alone.
    selectInstrument(d, kKitCode);
    EXPECT_EQ(items(d.sampleList()), (QStringList{"1: kick", "3: hat"}));
    EXPECT_EQ(d.currentSampleNumber(), -1);
    EXPECT_EQ(d.fieldText(SampleOptDialog::kOriginalSize), "800");
    EXPECT_FALSE(d.box(SampleOptDialog::kResampleBox)->isEnabled());
    EXPECT_FALSE(d.percentBar()->isEnabled());

    selectInstrument(d, kPianoCode); // before the missing file: numbered as ever
    EXPECT_EQ(d.currentSampleNumber(), 0);
    clickBox(d, SampleOptDialog::kTo8BitBox);
    EXPECT_EQ(fixture.stats().sampleOptions[0], 0x8000 | 50);
    // Starts at the second word on both sides, because the first has just been edited on purpose.
    EXPECT_TRUE(std::equal(words.begin() + 1, words.end(), fixture.stats().sampleOptions.begin() + 1));
}

TEST_F(SampleOpt, HelpShowsItsTopicAndOkCloses) {
    std::vector<int> topics;
    // The handler is shared by the whole program and this one refers to a local vector, so the
    // previous handler is put back before the test ends.
    const ui::HelpHandler previous = ui::setHelpHandler([&](int topic) { topics.push_back(topic); });
    SampleOptDialog d(nullptr, fixture.settings(), fixture.stats());
    // Queued before Execute, which does not return until the dialog is closed; the clicks have to
    // run from inside its event loop.
    QTimer::singleShot(0, &d, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        clickButton(d, SampleOptDialog::kHelp);
        clickButton(d, SampleOptDialog::kOk);
        // Closes a dialog that OK left open, so the test fails on the result of Execute instead of
        // waiting without end.
        if (d.isVisible()) d.done(-1);
    });
    EXPECT_EQ(d.Execute(), 1);
    ui::setHelpHandler(previous);
    EXPECT_EQ(topics, std::vector<int>{10018});
}
