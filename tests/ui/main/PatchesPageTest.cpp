// The Patches page's program and drum fields: what it shows of the patch set
// in Settings, and that each control stores into its own field only.
#include "AppFixture.h"

#include <QTest>

#include <cstring>

#include "ui/main/BusyFlag.h"
#include "ui/main/MainDialogIds.h"
#include "ui/main/MainFrame.h"
#include "ui/main/PatchesDialog.h"

using namespace korven;
using namespace korven::ui;
using namespace korven::ui::main_dialog;
using Ids = PatchesDialog;

namespace {

// SetUp starts the application first, because settings() reaches the record through the main
// dialog. It then writes values that tell the programs and kits apart. Tests that need other
// values put them into the record before show(), so the page comes up with them.
class PatchesPage : public test::AppTest {
protected:
    void SetUp() override {
        start();
        Settings& s = settings();
        // ModSens runs through 0 to 4, the values the sensitivity box has entries for: program 4
        // gets 4, program 5 gets 0 again.
        for (int p = 0; p < 128; ++p) {
            setText(s.ProgramName[p], "name " + std::to_string(p));
            setText(s.ProgramInst[p], "/instruments/prog" + std::to_string(p) + ".xi");
            s.ModSens[p] = int16_t(p % 5);
        }
        // Index 0 holds kit1.xi, so the number in a file's name equals the number the drum box
        // shows for it.
        for (int d = 0; d < 6; ++d) setText(s.DrumInst[d], "/kits/kit" + std::to_string(d + 1) + ".xi");
        s.DrumChan = 10;
        setText(s.PatchConfigFile, "/sets/mine.kvp");
    }

    PatchesDialog* show() {
        // The page numbers count from 1 and kPages from 0, hence the - 1.
        click(kPages[Patches - 1].button);
        return pageWindow<PatchesDialog>();
    }
    void showOtherPage() { click(kPages[Channels - 1].button); }

    // With the old text selected the first key replaces it. The page sees each intermediate text
    // as an edit, so what it has stored after the last key must be the whole new text.
    static void type(QLineEdit* box, const QString& text) {
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    static QString text(PatchesDialog* page, int id) { return page->box(id)->text(); }
    // The index is -1 when the box has nothing selected.
    static int entry(PatchesDialog* page, int id) { return page->comboBox(id)->currentIndex(); }

    // The record must equal `expected` in every byte.
    void expectRecord(const Settings& expected) {
        // The bytes behind a string's terminator count too. Build `expected` as a copy of the live
        // record and change only the fields under test; a record filled afresh could differ in
        // those bytes.
        EXPECT_EQ(std::memcmp(&settings(), &expected, sizeof(Settings)), 0) << "another field changed";
    }
};

TEST_F(PatchesPage, ShowsProgramZeroTheDrumChannelAndDrumXiOne) {
    PatchesDialog* page = show();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->comboBox(Ids::kProgramBox)->count(), 128);
    EXPECT_EQ(page->comboBox(Ids::kProgramBox)->itemText(127), "127");
    EXPECT_EQ(entry(page, Ids::kProgramBox), 0);
    EXPECT_EQ(text(page, Ids::kProgramNameBox), "name 0");
    EXPECT_EQ(text(page, Ids::kInstrumentBox), "/instruments/prog0.xi");
    EXPECT_EQ(page->comboBox(Ids::kModSensBox)->count(), 5);
    EXPECT_EQ(entry(page, Ids::kModSensBox), 0);
    // Entry 0 is "--" and entries 1 to 16 are the channels, so an entry's index is also the
    // channel number.
    EXPECT_EQ(page->comboBox(Ids::kDrumChannelBox)->count(), 17);
    EXPECT_EQ(page->comboBox(Ids::kDrumChannelBox)->itemText(0), "--");
    EXPECT_EQ(page->comboBox(Ids::kDrumChannelBox)->currentText(), "10");
    EXPECT_EQ(page->comboBox(Ids::kDrumNumberBox)->count(), 6);
    EXPECT_EQ(page->comboBox(Ids::kDrumNumberBox)->currentText(), "1");
    EXPECT_EQ(text(page, Ids::kDrumXiBox), "/kits/kit1.xi");
    EXPECT_EQ(text(page, Ids::kPatchFileBox), "/sets/mine.kvp");
    EXPECT_TRUE(page->box(Ids::kPatchFileBox)->isReadOnly());
    EXPECT_EQ(page->box(Ids::kPatchFileBox)->focusPolicy(), Qt::NoFocus);
}

// A path too long for its box shows its end, the file's name, and the
// tooltip holds it whole; a name shows its start.
TEST_F(PatchesPage, ALongPathShowsItsFileName) {
    const std::string path = "/home/user/a/very/long/folder/of/instruments/for/testing/the/boxes/grand-piano.xi";
    setText(settings().ProgramInst[0], path);
    PatchesDialog* page = show();
    QLineEdit* box = page->box(Ids::kInstrumentBox);
    // A line edit scrolls to keep its cursor in view, so a cursor behind the last character brings
    // the file name into sight, and a cursor at 0 the start of a name.
    EXPECT_EQ(box->cursorPosition(), int(path.size()));
    EXPECT_EQ(box->toolTip().toStdString(), path);
    EXPECT_EQ(page->box(Ids::kProgramNameBox)->cursorPosition(), 0);
}

TEST_F(PatchesPage, ShowingThePageChangesNothing) {
    // The byte E9 followed by a space is not valid UTF-8. If showing the page wrote the decoded
    // name back, the bytes could come out different, and the comparison would catch it.
    setText(settings().ProgramName[0], "Caf\xE9 Piano"); // Latin-1 keeps its bytes
    const Settings before = settings();
    show();
    expectRecord(before);
}

TEST_F(PatchesPage, SelectingAProgramShowsItsFieldsAndEditingStoresOnlyThem) {
    PatchesDialog* page = show();
    page->comboBox(Ids::kProgramBox)->setCurrentIndex(5);
    EXPECT_EQ(text(page, Ids::kProgramNameBox), "name 5");
    EXPECT_EQ(text(page, Ids::kInstrumentBox), "/instruments/prog5.xi");
    EXPECT_EQ(entry(page, Ids::kModSensBox), 0); // 5 % 5

    // Copied after program 5 was selected, so the comparison below covers the three edits alone.
    Settings expected = settings();
    type(page->box(Ids::kProgramNameBox), "Honky-tonk");
    type(page->box(Ids::kInstrumentBox), "/elsewhere/honky.pat");
    page->comboBox(Ids::kModSensBox)->setCurrentIndex(4);
    setText(expected.ProgramName[5], "Honky-tonk");
    setText(expected.ProgramInst[5], "/elsewhere/honky.pat");
    expected.ModSens[5] = 4;
    expectRecord(expected);
}

// A key table is made for the instrument the import wrote: another file for
// the program drops it; showing or selecting programs keeps every table.
TEST_F(PatchesPage, AnotherInstrumentForAProgramDropsItsKeyTableAndShowingOneKeepsIt) {
    for (int p : {5, 6}) {
        // Key 100 gets 100 % 96 = 4, which differs from the key itself. That lets the checks at
        // the end tell a table in use from one that was dropped.
        for (int k = 0; k < 128; ++k) settings().ProgramKeyNotes[p][k] = int8_t(k % 96);
        settings().ProgramHasKeyNotes[p] = 1;
    }
    PatchesDialog* page = show();
    // Selecting the current entry again sends no change signal, so the way leads over program 6:
    // program 5 is shown, left and shown a second time.
    page->comboBox(Ids::kProgramBox)->setCurrentIndex(5);
    page->comboBox(Ids::kProgramBox)->setCurrentIndex(6);
    page->comboBox(Ids::kProgramBox)->setCurrentIndex(5);
    EXPECT_TRUE(settings().ProgramHasKeyNotes[5]);
    EXPECT_TRUE(settings().ProgramHasKeyNotes[6]);
    type(page->box(Ids::kProgramNameBox), "Sea");
    EXPECT_TRUE(settings().ProgramHasKeyNotes[5]) << "a new name keeps the instrument";

    // This copy already holds the name "Sea". Of the table only the flag may change: the notes in
    // ProgramKeyNotes[5] have to stay as they are, or the byte comparison fails.
    Settings expected = settings();
    type(page->box(Ids::kInstrumentBox), "/elsewhere/sea.xi");
    setText(expected.ProgramInst[5], "/elsewhere/sea.xi");
    expected.ProgramHasKeyNotes[5] = 0;
    expectRecord(expected);
    // Without a table key 100 is written as itself; program 6 still has its table and gives 4.
    EXPECT_EQ(writtenKeyNote(settings(), 5, 100), 100);
    EXPECT_EQ(writtenKeyNote(settings(), 6, 100), 4);
}

// An imported program's velocity depth belongs to its instrument: showing
// the program keeps it, another instrument file puts it back on the curve.
TEST_F(PatchesPage, AnotherInstrumentFileTakesTheProgramBackToThePlainVelocityCurve) {
    // Both depths differ from 0, the value that stands for the plain curve, so a reset of either
    // program shows. Program 6 is only selected, never edited, and must keep its 120.
    settings().VelocityDepth[5] = 83;
    settings().VelocityDepth[6] = 120;
    PatchesDialog* page = show();
    page->comboBox(Ids::kProgramBox)->setCurrentIndex(5);
    page->comboBox(Ids::kProgramBox)->setCurrentIndex(6);
    page->comboBox(Ids::kProgramBox)->setCurrentIndex(5);
    EXPECT_EQ(settings().VelocityDepth[5], 83);
    type(page->box(Ids::kInstrumentBox), "/elsewhere/honky.pat");
    EXPECT_EQ(settings().VelocityDepth[5], 0);
    EXPECT_EQ(settings().VelocityDepth[6], 120);
}

TEST_F(PatchesPage, ANameIsStoredCutTo29CharactersWhileTheBoxShowsMore) {
    PatchesDialog* page = show();
    const QString longName = QStringLiteral("An acoustic grand piano, bright and loud");
    type(page->box(Ids::kProgramNameBox), longName);
    EXPECT_EQ(text(page, Ids::kProgramNameBox), longName);
    // The typed name has 40 characters; the first 29 are "An acoustic grand piano, brig". The box
    // keeps the full text because the cut happens on storing.
    EXPECT_EQ(std::string(settings().ProgramName[0]), longName.left(29).toStdString());
}

// The fields hold whole paths of the platform, not the 79 characters of a
// DOS-era edit box: showing a program keeps its path.
TEST_F(PatchesPage, AnInstrumentPathLongerThan79CharactersIsKeptWhenItsProgramIsShown) {
    // 1 + 300 + 10 = 311 characters. Both the record and the box are checked, since a length limit
    // on the box would shorten the text shown.
    const std::string longPath = "/" + std::string(300, 'a') + "/piano.pat";
    setText(settings().ProgramInst[7], longPath);
    PatchesDialog* page = show();
    page->comboBox(Ids::kProgramBox)->setCurrentIndex(7);
    EXPECT_EQ(std::string(settings().ProgramInst[7]), longPath);
    EXPECT_EQ(text(page, Ids::kInstrumentBox).toStdString(), longPath);
}

TEST_F(PatchesPage, AModulationSensitivityAbove4SelectsNothingAndStays) {
    // The box has entries for 0 to 4 only, so 7 leaves it at index -1. That index must not be
    // stored as if the user had chosen it, or the 7 would be lost.
    settings().ModSens[9] = 7;
    PatchesDialog* page = show();
    page->comboBox(Ids::kProgramBox)->setCurrentIndex(9);
    EXPECT_EQ(entry(page, Ids::kModSensBox), -1);
    EXPECT_EQ(settings().ModSens[9], 7);
}

// One choice in the drum channel box: the index selected, the text it shows and the value expected
// in DrumChan.
struct DrumChannelCase {
    int entry;
    const char* shown;
    int16_t stored;
};

class DrumChannelChoice : public PatchesPage, public ::testing::WithParamInterface<DrumChannelCase> {};

TEST_P(DrumChannelChoice, StoresTheChannelOrZeroForNone) {
    const DrumChannelCase& c = GetParam();
    // Channel 3 is in none of the cases, so each selection is a real change of index and sends its
    // signal.
    settings().DrumChan = 3;
    PatchesDialog* page = show();
    Settings expected = settings();
    page->comboBox(Ids::kDrumChannelBox)->setCurrentIndex(c.entry);
    EXPECT_EQ(page->comboBox(Ids::kDrumChannelBox)->currentText(), c.shown);
    expected.DrumChan = c.stored;
    expectRecord(expected);
}

// The entry for no channel, both ends of the channel range, and a two-digit channel between them.
INSTANTIATE_TEST_SUITE_P(Entries, DrumChannelChoice,
                         ::testing::Values(DrumChannelCase{0, "--", 0}, DrumChannelCase{10, "10", 10},
                                           DrumChannelCase{16, "16", 16}, DrumChannelCase{1, "1", 1}));

TEST_F(PatchesPage, ADrumChannelAbove16SelectsNothing) {
    // 17 is the first value past the last entry, whose index is 16.
    settings().DrumChan = 17;
    PatchesDialog* page = show();
    EXPECT_EQ(entry(page, Ids::kDrumChannelBox), -1);
    EXPECT_EQ(settings().DrumChan, 17);
}

TEST_F(PatchesPage, TheDrumXiNumberShowsItsFileAndEditingStoresOnlyIt) {
    PatchesDialog* page = show();
    // Index 2 is drum XI number 3 and belongs to DrumInst[2], which SetUp filled with kit3.xi.
    page->comboBox(Ids::kDrumNumberBox)->setCurrentIndex(2);
    EXPECT_EQ(text(page, Ids::kDrumXiBox), "/kits/kit3.xi");
    Settings expected = settings();
    type(page->box(Ids::kDrumXiBox), "/kits/brushes.xi");
    setText(expected.DrumInst[2], "/kits/brushes.xi");
    expectRecord(expected);
}

TEST_F(PatchesPage, ShownAgainItStartsAtProgramZeroAndDrumXiOne) {
    PatchesDialog* page = show();
    page->comboBox(Ids::kProgramBox)->setCurrentIndex(42);
    page->comboBox(Ids::kDrumNumberBox)->setCurrentIndex(5);
    showOtherPage();
    // The page is fetched anew, so the checks don't depend on the earlier window surviving the
    // change of page.
    page = show();
    EXPECT_EQ(entry(page, Ids::kProgramBox), 0);
    EXPECT_EQ(text(page, Ids::kProgramNameBox), "name 0");
    EXPECT_EQ(entry(page, Ids::kDrumNumberBox), 0);
    EXPECT_EQ(text(page, Ids::kDrumXiBox), "/kits/kit1.xi");
}

TEST_F(PatchesPage, EditDrumXiWithoutAFileDoesNothing) {
    // Number 1 is selected when the page opens, so this is the path the button would use.
    setText(settings().DrumInst[0], "");
    PatchesDialog* page = show();
    QTest::mouseClick(page->button(Ids::kEditDrumButton), Qt::LeftButton);
    // Three signs that nothing was opened: no busy state, the main dialog still in the frame, and
    // no message.
    EXPECT_FALSE(applicationBusy());
    EXPECT_EQ(app().frame().client(), &dialog());
    EXPECT_TRUE(messages_.seen().empty());
}

} // namespace
