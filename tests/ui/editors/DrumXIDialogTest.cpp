// The drum XI editor on its own: opening (and creating) a kit, the slots and
// their details, loading a WAVE into a slot, the notes of a sample, clearing,
// the refusals, and the names and pannings written on DONE. Every result is
// checked on the file on disk through the instrument access layer.
#include "AppFixture.h"
#include "ModalWatcher.h"
#include "PatchesTestSupport.h"

#include <QTest>

#include <filesystem>
#include <memory>

#include "fixtures/InstrumentFixtures.h"
#include "ui/common/SampleConvInfoDialog.h"
#include "ui/common/YesNoDialog.h"
#include "ui/editors/DrumXIDialog.h"
#include "ui/editors/EditNotesDialog.h"

#include "instruments/formats/WaveReader.h"
#include "instruments/xi/XiOperations.h"

using namespace korven;
using namespace korven::ui;
using Editor = DrumXIDialog;
namespace fs = std::filesystem;

namespace {

// Most tests prepare an XI file on disk, register answers for the modal dialogs with watcher_,
// open the editor on the file and then drive its widgets. The answers have to be in place first,
// because a dialog runs its own event loop inside the call that raises it. Afterwards the tests
// compare the text of the boxes with the file as read back. Three numberings meet here: slot n on
// screen is sample n in the file, selectSlot() counts from zero, and sample 0 has no slot. The
// Frequency cases need neither a file nor a window and check the pitch arithmetic alone.
constexpr int kC3 = 36, kD3 = 38, kE3 = 40;

// Holds what one test needs: a temporary directory, a kit path in it, the dialog watcher and the
// editor. Each test gets a fresh fixture, so the counters and recorded questions start empty.
class DrumEditor : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so dir_ must stay declared before
    // cwd_ and kit_, which are both built from it.
    DrumEditor() : cwd_(dir_.path()), kit_(dir_.file("kit.xi")) {}

    // A new drum XI with one 22050 Hz sample in each given slot, played by the note.
    void makeKit(const std::vector<std::pair<int, int>>& slotNotes) {
        // Creates the kit without a wave. The result holds one sample of length 0, sample 0, so a
        // kit with n consecutive slots filled has n + 1 samples.
        ASSERT_TRUE(CreateXiFromWave(kit_, kNewDrumXiName, WaveInfo{}, -1));
        for (const auto& [slot, note] : slotNotes) {
            const std::string wave = dir_.file("sound" + std::to_string(slot) + ".wav");
            // The 400 frames become 16-bit data in the XI, so each sample made here is 800 bytes
            // long.
            test::writeToneWave(wave, 22050, 400);
            WaveInfo info;
            ASSERT_TRUE(ReadWaveInfo(wave, info, WaveReadOptions{}));
            // Note numbers count semitones from C0, so C3 is 3 * 12 = 36, D3 is 38 and E3 is 40.
            ASSERT_TRUE(AddSampleToXi(kit_, int16_t(slot), wave, info, int16_t(note)));
        }
    }

    // Shows the editor and waits until its window is exposed, so that later mouse and key events
    // reach it. The question about a file that can't be opened comes up during this call, so
    // answerQuestion() has to be called before it.
    void open(const std::string& path) {
        editor_ = std::make_unique<Editor>(nullptr, path);
        // Connected before show(), so a close request made while the window is being shown is
        // counted too.
        QObject::connect(editor_.get(), &Editor::closeRequested, [this] { ++closeRequests_; });
        editor_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor_.get()));
    }
    void open() { open(kit_); }
    // Runs the event loop for up to a second and returns as soon as a request has been counted, so
    // a request that is delivered late still passes.
    bool closed() {
        return QTest::qWaitFor([this] { return closeRequests_ > 0; }, 1000);
    }
    // Registers the reply to the yes/no question: the tests pass 6 for yes and 7 for no. Title and
    // text are recorded as one string before the click, while the dialog is still up.
    void answerQuestion(int button) {
        watcher_.on<YesNoDialog>([this, button](YesNoDialog& d) {
            questions_.push_back(d.title().toStdString() + ": " + d.text().toStdString());
            test::clickButton(d, button);
        });
    }

    // Sends a real mouse click, which a disabled button ignores. Tests of the refusals therefore
    // call the editor's method directly.
    void press(int id) { QTest::mouseClick(editor_->pushButton(id), Qt::LeftButton); }
    void pressDone() { QTest::mouseClick(editor_->button(Editor::kDoneButton), Qt::LeftButton); }
    QString shown(int id) const { return editor_->box(id)->text(); }
    static void type(QLineEdit* box, const QString& text) {
        // Selecting everything first makes the typed keys replace the old text instead of adding
        // to it. Typing also emits textEdited, which setText() would not.
        box->selectAll();
        QTest::keyClicks(box, text);
    }

    test::TempDir dir_;
    test::CurrentDirectory cwd_;
    std::string kit_;
    test::ModalWatcher watcher_;
    // Declared after watcher_, so the editor is destroyed first and the watcher outlives it.
    std::unique_ptr<Editor> editor_;
    int closeRequests_ = 0;
    std::vector<std::string> questions_;
};

// The expected slot list of a kit without sample data: "1*" to "15*", the asterisk marking an
// empty slot.
QStringList emptySlots() {
    QStringList texts;
    for (int s = 1; s <= 15; ++s) texts << QStringLiteral("%1*").arg(s);
    return texts;
}

// ---- opening ------------------------------------------------------------------

TEST_F(DrumEditor, AMissingFileIsCreatedAsANewDrumKitOnYes) {
    answerQuestion(6);
    open();
    EXPECT_EQ(questions_, (std::vector<std::string>{"File Error: Can't open XI file :\n" + kit_ +
                                                    "\nDo you want to create it?"}));
    EXPECT_FALSE(editor_->isClosing());
    EXPECT_EQ(editor_->windowTitle().toStdString(), "Editing Drum XI - " + kit_);
    EXPECT_EQ(shown(Editor::kFileBox).toStdString(), kit_);
    EXPECT_EQ(shown(Editor::kInstrumentNameBox), "New Drum XI");
    EXPECT_EQ(editor_->slotTexts(), emptySlots());
    EXPECT_EQ(shown(Editor::kSampleCountBox), "0");
    EXPECT_EQ(shown(Editor::kNoteCountBox), "0");
    EXPECT_EQ(shown(Editor::kNotesBox), "-");
    EXPECT_EQ(shown(Editor::kFrequencyBox), "-");
    EXPECT_EQ(shown(Editor::kLoopBox), "-");
    EXPECT_FALSE(editor_->pushButton(Editor::kClearButton)->isEnabled());
    EXPECT_FALSE(editor_->pushButton(Editor::kEditNotesButton)->isEnabled());
    EXPECT_TRUE(editor_->pushButton(Editor::kLoadButton)->isEnabled());

    const test::XiOnDisk xi = test::readXiOnDisk(kit_);
    ASSERT_TRUE(xi.isXi);
    EXPECT_EQ(xi.name, "New Drum XI");
    ASSERT_EQ(xi.sampleCount, 1);
    // The only sample is the empty sample 0, which no slot shows. That is why the editor counts 0
    // samples while the file has one.
    EXPECT_EQ(xi.samples[0].length.get(), 0u);
}

// An existing file that can't be read as an XI raises the same question as a missing one, and yes
// overwrites its content.
TEST_F(DrumEditor, AFileThatIsNoXiIsReplacedByANewDrumKitOnYes) {
    test::writeTextFile(kit_, "not an instrument at all");
    answerQuestion(6);
    open();
    EXPECT_EQ(questions_.size(), 1u);
    EXPECT_EQ(editor_->slotTexts(), emptySlots());
    EXPECT_EQ(test::readXiOnDisk(kit_).name, "New Drum XI");
}

TEST_F(DrumEditor, NoToTheQuestionClosesTheEditorAndCreatesNothing) {
    answerQuestion(7);
    open();
    EXPECT_TRUE(editor_->isClosing());
    EXPECT_TRUE(closed());
    EXPECT_FALSE(fs::exists(kit_));
}

TEST_F(DrumEditor, AnXiWhoseSampleDataAreMissingIsReportedAsCorruptAndClosed) {
    test::XiSpec spec;
    spec.samples = {test::xiSample8({}, ""), test::xiSample8({1, 2, 3}, "kick")};
    spec.samples[1].length = 5000; // more than the file holds
    test::writeFile(kit_, test::makeXi(spec));
    // No answer is registered for a question: the file is recognised as an XI, so the editor
    // reports an error instead of offering to create a kit.
    open();
    ASSERT_EQ(watcher_.errors().size(), 1u);
    EXPECT_EQ(watcher_.errors()[0].text, "Corrupt XI file - " + kit_);
    EXPECT_EQ(watcher_.errors()[0].title, "File Error");
    EXPECT_TRUE(watcher_.errors()[0].help);
    EXPECT_TRUE(closed());
}

// ---- the details of a slot ------------------------------------------------------

TEST_F(DrumEditor, ASampleShowsItsNoteFrequencySizeAndWidth) {
    makeKit({{1, kC3}});
    open();
    EXPECT_EQ(editor_->slotTexts().mid(0, 2), (QStringList{"1", "2*"}));
    EXPECT_EQ(shown(Editor::kSampleNameBox), "sound1.wav");
    EXPECT_EQ(shown(Editor::kNotesBox), "C3");
    EXPECT_EQ(shown(Editor::kFrequencyBox), "22046"); // 22050 less the finetune's truncation
    // The size is in bytes: 400 frames of 16 bits make 800.
    EXPECT_EQ(shown(Editor::kSizeBox), "800");
    EXPECT_TRUE(editor_->sixteenBitBox()->isChecked());
    EXPECT_FALSE(editor_->sixteenBitBox()->isEnabled());
    EXPECT_EQ(shown(Editor::kPanBox), "128");
    EXPECT_EQ(editor_->panBar()->maximum(), 255);
    EXPECT_EQ(shown(Editor::kSampleCountBox), "1");
    EXPECT_EQ(shown(Editor::kNoteCountBox), "1");
    EXPECT_TRUE(editor_->pushButton(Editor::kClearButton)->isEnabled());
    // Load and Clear exclude each other: a filled slot can only be cleared, an empty one only
    // loaded.
    EXPECT_FALSE(editor_->pushButton(Editor::kLoadButton)->isEnabled());
}

struct FrequencyCase {
    uint32_t rate;
    int16_t key;
    long shown;
};

class Frequency : public ::testing::TestWithParam<FrequencyCase> {};

// Converts a rate to relative note and finetune and back again at the same key. What is lost is
// the fraction of a finetune step, at 128 steps to the semitone.
TEST_P(Frequency, IsTheRecordedRateLessTheFinetunesTruncation) {
    const FrequencyCase& c = GetParam();
    SampleHeader sample{};
    const XiSamplePitch pitch = pitchFromRate(c.rate, c.key);
    sample.relativeNote = pitch.relativeNote;
    sample.finetune = pitch.finetune;
    EXPECT_EQ(Editor::frequencyAt(sample, c.key), c.shown);
}

// 16000 Hz lies about 11.23 semitones above 8363 Hz; the 0.23 is 29.67 steps, cut to 29, which
// gives 15995. 22050 and 11025 are 44100 one and two octaves down, so their results are 44092
// halved and quartered. 8363 loses nothing.
INSTANTIATE_TEST_SUITE_P(Rates, Frequency,
                         ::testing::Values(FrequencyCase{44100, 48, 44092}, FrequencyCase{22050, 36, 22046},
                                           FrequencyCase{8363, 48, 8363}, FrequencyCase{11025, 60, 11023},
                                           FrequencyCase{16000, 60, 15995})); // an odd finetune, 29

TEST_F(DrumEditor, ASampleWithALoopShowsItsStartAndEnd) {
    test::XiSpec spec;
    spec.samples = {test::xiSample8({}, ""), test::xiSample8({1, 2, 3, 4, 5, 6, 7, 8}, "loop")};
    spec.samples[1].loopKind = 1;
    spec.samples[1].loopStart = 2;
    spec.samples[1].loopLength = 5;
    test::writeFile(kit_, test::makeXi(spec));
    open();
    // The file stores start and length, the box shows start and end: 2 + 5 = 7.
    EXPECT_EQ(shown(Editor::kLoopBox), "2 - 7");
    EXPECT_FALSE(editor_->sixteenBitBox()->isChecked());
}

// ---- Load Sample ------------------------------------------------------------------

class LoadSample : public DrumEditor {
protected:
    // Registers answers for the dialogs a load can raise: the wave, its note and the conversion
    // figures. Each handler appends its caption, so captions_ gives the order in which they
    // appeared. Waves are passed by bare name although they are written into dir_, which relies on
    // cwd_.
    void answerLoad(const std::string& wave, int note, int startLevel = 0) {
        watcher_.on<WAVFileDialog>([this, wave, startLevel](WAVFileDialog& d) {
            captions_.push_back(d.windowTitle().toStdString());
            // Has to be read while the dialog is open, since the buttons are enabled again once
            // the load has ended.
            busyWhileAsking_ = !editor_->pushButton(Editor::kLoadButton)->isEnabled() &&
                               !editor_->button(Editor::kDoneButton)->isEnabled();
            test::chooseWave(d, wave, startLevel);
        });
        watcher_.on<NoteDialog>([this, note](NoteDialog& d) {
            captions_.push_back(d.windowTitle().toStdString());
            offered_ = test::offeredNotes(d);
            test::chooseNote(d, note);
        });
        watcher_.on<SampleConvInfoDialog>([this](SampleConvInfoDialog& d) {
            captions_.push_back(d.windowTitle().toStdString());
            test::clickButton(d, 1);
        });
    }

    std::vector<std::string> captions_;
    std::vector<int> offered_;
    bool busyWhileAsking_ = false;
};

TEST_F(LoadSample, IntoSlot3OfANewKitAddsTwoEmptySamplesBeforeIt) {
    answerQuestion(6);
    open();
    test::writeToneWave(dir_.file("snare.wav"), 22050, 300);
    answerLoad("snare.wav", kC3);
    // Zero-based, so this is the slot labelled 3.
    editor_->selectSlot(2);
    press(Editor::kLoadButton);

    // The conversion figures are not shown here, because nothing was trimmed from the wave.
    EXPECT_EQ(captions_, (std::vector<std::string>{"Select a WAVE to insert into this drum XI",
                                                   "Select the note of this drum sample"}));
    EXPECT_TRUE(busyWhileAsking_);
    EXPECT_TRUE(watcher_.errors().empty());
    EXPECT_EQ(editor_->slotTexts().mid(0, 4), (QStringList{"1*", "2*", "3", "4*"}));
    EXPECT_EQ(editor_->selectedSlot(), 2);
    EXPECT_EQ(shown(Editor::kSampleCountBox), "1");
    EXPECT_EQ(shown(Editor::kNotesBox), "C3");
    EXPECT_EQ(shown(Editor::kFrequencyBox), "22046");
    EXPECT_TRUE(editor_->pushButton(Editor::kClearButton)->isEnabled());
    EXPECT_TRUE(editor_->button(Editor::kDoneButton)->isEnabled());

    const test::XiOnDisk xi = test::readXiOnDisk(kit_);
    // The new kit had only sample 0. Samples 1 and 2 are added empty so that the wave lands at
    // index 3, which makes four in all.
    ASSERT_EQ(xi.sampleCount, 4);
    EXPECT_EQ(xi.samples[1].length.get(), 0u);
    EXPECT_EQ(xi.samples[2].length.get(), 0u);
    EXPECT_EQ(xi.samples[3].length.get(), 600u);
    EXPECT_EQ(xi.noteMap[kC3], 3);
    // A note without a sample maps to 0. Of the 96 notes only C3 is taken, which leaves 95.
    EXPECT_EQ(std::count(xi.noteMap.begin(), xi.noteMap.end(), 0), 95);
}

TEST_F(LoadSample, OffersOnlyFreeNotesAndShowsTheFiguresOfATrimmedWave) {
    makeKit({{1, kC3}});
    open();
    test::writeToneWave(dir_.file("hat.wav"), 44100, 300, 50);
    answerLoad("hat.wav", kD3, 10);
    editor_->selectSlot(1);
    press(Editor::kLoadButton);
    EXPECT_EQ(captions_.back(), "Conversion Info");
    // 96 notes less C3, which sample 1 already plays.
    EXPECT_EQ(offered_.size(), 95u);
    EXPECT_EQ(std::find(offered_.begin(), offered_.end(), kC3), offered_.end());
    const test::XiOnDisk xi = test::readXiOnDisk(kit_);
    ASSERT_EQ(xi.sampleCount, 3);
    EXPECT_EQ(xi.samples[2].length.get(), 2u * (300 + 50)); // the quiet lead-in is cut, not the tail
    EXPECT_EQ(xi.noteMap[kD3], 2);
    EXPECT_EQ(xi.noteMap[kC3], 1);
}

TEST_F(LoadSample, IntoAFilledSlotIsRefused) {
    makeKit({{1, kC3}});
    open();
    // Called directly, because the Load button is disabled on a filled slot and a click would do
    // nothing.
    editor_->loadSample();
    EXPECT_TRUE(captions_.empty());
    ASSERT_EQ(watcher_.errors().size(), 1u);
    EXPECT_EQ(watcher_.errors()[0].text, "The sample slot is not clear. Clear it first.");
    EXPECT_EQ(watcher_.errors()[0].title, "Drum XI Editing Error");
    EXPECT_TRUE(watcher_.errors()[0].help);
    EXPECT_EQ(test::readXiOnDisk(kit_).sampleCount, 2);
}

TEST_F(LoadSample, CancelledWavesChangeNoSampleAndReenableTheEditor) {
    makeKit({});
    open();
    watcher_.on<WAVFileDialog>([](WAVFileDialog& d) { test::clickButton(d, 2); });
    press(Editor::kLoadButton);
    // Cancelling the wave ends the load at once: no note is asked for and no error is shown.
    EXPECT_EQ(watcher_.seen(), (std::vector<std::string>{"WAVFileDialog"}));
    EXPECT_EQ(test::readXiOnDisk(kit_).sampleCount, 1);
    EXPECT_TRUE(editor_->pushButton(Editor::kLoadButton)->isEnabled());
    EXPECT_TRUE(editor_->button(Editor::kDoneButton)->isEnabled());
}

// ---- Edit Notes ---------------------------------------------------------------------

TEST_F(DrumEditor, ASamplePlayedByTwoNotesShowsBothAndNoFrequency) {
    makeKit({{1, kC3}, {2, kE3}});
    open();
    QStringList freeNotes, thisSample;
    // The handler may capture the local lists by reference, as it runs inside press() below, while
    // they are still in scope.
    watcher_.on<EditNotesDialog>([&](EditNotesDialog& d) {
        freeNotes = EditNotesDialog::texts(*d.freeList());
        thisSample = EditNotesDialog::texts(*d.sampleList());
        d.freeList()->setCurrentRow(int(freeNotes.indexOf("38 - D3")));
        QTest::mouseClick(d.addButton(), Qt::LeftButton);
        test::clickButton(d, 1);
    });
    press(Editor::kEditNotesButton);

    EXPECT_EQ(thisSample, QStringList{"36 - C3"});
    // 96 notes less the two in use is 94.
    EXPECT_EQ(freeNotes.size(), 94); // neither C3 nor the other sample's E3
    EXPECT_FALSE(freeNotes.contains("40 - E3"));
    EXPECT_EQ(freeNotes.first(), "00 - C0");
    EXPECT_EQ(shown(Editor::kNotesBox), "C3, D3");
    // The frequency depends on the note that plays the sample, so with two notes there is no
    // single figure to show.
    EXPECT_EQ(shown(Editor::kFrequencyBox), "-");
    EXPECT_EQ(shown(Editor::kNoteCountBox), "3");
    const test::XiOnDisk xi = test::readXiOnDisk(kit_);
    EXPECT_EQ(xi.noteMap[kC3], 1);
    EXPECT_EQ(xi.noteMap[kD3], 1);
    EXPECT_EQ(xi.noteMap[kE3], 2);
}

TEST_F(DrumEditor, MovingANoteBackFreesItAndCancelKeepsTheMap) {
    makeKit({{1, kC3}});
    open();
    watcher_.on<EditNotesDialog>([](EditNotesDialog& d) {
        QTest::mouseClick(d.removeButton(), Qt::LeftButton); // the first note of the sample is selected
        EXPECT_EQ(d.sampleList()->count(), 0);
        EXPECT_TRUE(EditNotesDialog::texts(*d.freeList()).contains("36 - C3"));
        QTest::mouseClick(d.removeButton(), Qt::LeftButton); // nothing selected: nothing moves
        // The free list holds all 96 notes after the first click, and the second must not change
        // that.
        EXPECT_EQ(d.freeList()->count(), 96);
        test::clickButton(d, 2);
    });
    press(Editor::kEditNotesButton);
    // The dialog was left with button 2, so the moves made in it are dropped and both the box and
    // the file keep C3.
    EXPECT_EQ(shown(Editor::kNotesBox), "C3");
    EXPECT_EQ(test::readXiOnDisk(kit_).noteMap[kC3], 1);

    // Takes over from the first handler and leaves with button 1 instead, so the same move now
    // reaches the file.
    watcher_.on<EditNotesDialog>([](EditNotesDialog& d) {
        QTest::mouseClick(d.removeButton(), Qt::LeftButton);
        test::clickButton(d, 1);
    });
    press(Editor::kEditNotesButton);
    EXPECT_EQ(shown(Editor::kNotesBox), "-");
    EXPECT_EQ(test::readXiOnDisk(kit_).noteMap[kC3], 0);
}

TEST_F(DrumEditor, EditNotesOnAnEmptySlotIsRefused) {
    makeKit({});
    open();
    // Called directly, because the Edit Notes button is disabled on an empty slot.
    editor_->editNotes();
    EXPECT_TRUE(watcher_.seen() == std::vector<std::string>{"ErrorDialog"});
    ASSERT_EQ(watcher_.errors().size(), 1u);
    EXPECT_EQ(watcher_.errors()[0].text, "The sample slot is clear. Load a sample first.");
    EXPECT_EQ(watcher_.errors()[0].title, "Drum XI Editing Error");
}

// ---- Clear Sample ---------------------------------------------------------------------

TEST_F(DrumEditor, ClearingASlotFreesItsNotesEmptiesItAndKeepsTheSampleCount) {
    makeKit({{1, kC3}, {2, kE3}});
    WaveInfo info;
    ASSERT_TRUE(ReadWaveInfo(dir_.file("sound1.wav"), info, WaveReadOptions{}));
    // Adding to slot 1 again leaves C3 mapped to it, so clearing has two notes to free.
    ASSERT_TRUE(AddSampleToXi(kit_, 1, dir_.file("sound1.wav"), info, kD3)); // D3 plays sample 1 too
    open();
    press(Editor::kClearButton);
    EXPECT_TRUE(questions_.empty());
    EXPECT_EQ(editor_->slotTexts().mid(0, 2), (QStringList{"1*", "2"}));
    EXPECT_EQ(editor_->selectedSlot(), 0);
    EXPECT_EQ(shown(Editor::kNotesBox), "-");
    // The box counts samples that have data, so it drops to 1, while the file keeps its three
    // headers. Removing the header would shift sample 2 and leave E3 pointing at the wrong index.
    EXPECT_EQ(shown(Editor::kSampleCountBox), "1");
    EXPECT_EQ(shown(Editor::kNoteCountBox), "1");
    const test::XiOnDisk xi = test::readXiOnDisk(kit_);
    ASSERT_EQ(xi.sampleCount, 3);
    EXPECT_EQ(xi.samples[1].length.get(), 0u);
    EXPECT_EQ(xi.samples[2].length.get(), 800u);
    EXPECT_EQ(xi.noteMap[kC3], 0);
    EXPECT_EQ(xi.noteMap[kD3], 0);
    EXPECT_EQ(xi.noteMap[kE3], 2);
}

// ---- names, panning and DONE --------------------------------------------------------------

TEST_F(DrumEditor, DoneWritesTheNamesAndPanningsEditedInPlace) {
    makeKit({{1, kC3}, {2, kE3}});
    open();
    type(editor_->box(Editor::kInstrumentNameBox), "Jazz Kit");
    type(editor_->box(Editor::kSampleNameBox), "A kick drum, deep and round"); // 21 characters kept
    editor_->panBar()->setValue(200);
    EXPECT_EQ(shown(Editor::kPanBox), "200");
    // Leaving the slot and coming back shows that the editor keeps name and panning for each slot
    // until DONE.
    editor_->selectSlot(1);
    editor_->panBar()->setValue(10);
    editor_->selectSlot(0);
    EXPECT_EQ(shown(Editor::kPanBox), "200");
    EXPECT_EQ(shown(Editor::kSampleNameBox), "A kick drum, deep and");
    pressDone();
    EXPECT_TRUE(closed());

    const test::XiOnDisk xi = test::readXiOnDisk(kit_);
    EXPECT_EQ(xi.name, "Jazz Kit");
    ASSERT_EQ(xi.sampleCount, 3);
    EXPECT_EQ(test::sampleName(xi.samples[1]), "A kick drum, deep and");
    EXPECT_EQ(xi.samples[1].panning, 200);
    EXPECT_EQ(test::sampleName(xi.samples[2]), "sound2.wav");
    EXPECT_EQ(xi.samples[2].panning, 10);
    EXPECT_EQ(xi.samples[2].length.get(), 800u);
    EXPECT_EQ(xi.noteMap[kE3], 2);
}

TEST_F(DrumEditor, AFirstSampleWithDataKeepsItsHeaderAndTheFileStaysReadable) {
    // The byte E9 is an accented letter in Latin-1 but not valid UTF-8 here, so a needless
    // conversion on saving would change the name. The first sample has data, unlike in a kit the
    // editor creates.
    test::writeFile(kit_, test::makeXi({test::xiSample8({1, 2, 3, 4}, "lead"), test::xiSample8({5, 6}, "hit")},
                                       "Caf\xE9 Set"));
    open();
    // Slot 1 stands for "hit", sample 1. "lead" is sample 0, so it gets no slot, yet it must
    // survive the save.
    EXPECT_EQ(editor_->slotTexts().mid(0, 2), (QStringList{"1", "2*"}));
    pressDone();
    EXPECT_TRUE(closed());
    const test::XiOnDisk xi = test::readXiOnDisk(kit_);
    EXPECT_EQ(xi.name, "Caf\xE9 Set"); // unchanged, so in its own encoding
    ASSERT_EQ(xi.sampleCount, 2); // every header still reads, with its data
    EXPECT_EQ(xi.samples[0].length.get(), 4u);
    EXPECT_EQ(test::sampleName(xi.samples[0]), "lead");
    EXPECT_EQ(xi.samples[1].length.get(), 2u);
}

TEST_F(DrumEditor, AnXiOfMoreThan16SamplesRewritesOnlyTheHeadersItShows) {
    std::vector<test::XiSample> samples;
    // Samples s0 to s17: the 15 slots show s1 to s15, while s0, s16 and s17 stay out of sight.
    for (int i = 0; i < 18; ++i) samples.push_back(test::xiSample8({i, i + 1}, "s" + std::to_string(i)));
    test::writeFile(kit_, test::makeXi(samples));
    open();
    EXPECT_EQ(editor_->slotTexts().size(), 15);
    type(editor_->box(Editor::kSampleNameBox), "first");
    pressDone();
    EXPECT_TRUE(closed());
    const test::XiOnDisk xi = test::readXiOnDisk(kit_);
    ASSERT_EQ(xi.sampleCount, 18);
    EXPECT_EQ(test::sampleName(xi.samples[1]), "first");
    // The last sample with a slot and, below, the last one without: both must keep their names
    // when the headers are rewritten.
    EXPECT_EQ(test::sampleName(xi.samples[15]), "s15");
    EXPECT_EQ(test::sampleName(xi.samples[17]), "s17");
}

} // namespace
