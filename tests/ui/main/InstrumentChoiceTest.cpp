// The Patches page's instrument work: the instrument browser for a program
// and for a drum XI (captions, which files it lists, where its choice goes),
// and Create XI, which turns a WAVE into an XI beside it through the WAVE
// dialog, the key dialog and the conversion figures.
#include "AppFixture.h"
#include "ModalWatcher.h"
#include "PatchesTestSupport.h"

#include <QTest>

#include <filesystem>

#include "fixtures/InstrumentFixtures.h"
#include "fixtures/WaveWriter.h"
#include "ui/common/ProgressGadget.h"
#include "ui/common/SampleConvInfoDialog.h"
#include "ui/common/XIFileDialog.h"
#include "ui/editors/DrumXIDialog.h"
#include "ui/main/BusyFlag.h"
#include "ui/main/MainDialogIds.h"
#include "ui/main/MainFrame.h"
#include "ui/main/PatchesDialog.h"

using namespace korven;
using namespace korven::ui;
using namespace korven::ui::main_dialog;
using Ids = PatchesDialog;
namespace fs = std::filesystem;

namespace {

// Opens the Patches page over a directory with two XI files and one PAT. Tests register handlers
// for the dialogs they expect, press a button, and then check what the handlers recorded and what
// reached the settings.
class InstrumentChoice : public test::AppTest {
protected:
    void SetUp() override {
        test::writeFile(dir_.file("piano.xi"), test::makeXi({test::xiSample16({0, 100, -100}, "piano")}, "Piano"));
        test::writeFile(dir_.file("kit.xi"), test::makeXi({test::xiSample8({0, 1, 2}, "kick")}, "Kit"));
        test::writeFile(dir_.file("organ.pat"), test::makePat({test::patWave16({0, 1000, -1000})}));
        start();
        // The page constants count from one and the table from zero, hence the subtraction.
        click(kPages[Patches - 1].button);
        page_ = pageWindow<PatchesDialog>();
        ASSERT_NE(page_, nullptr);
    }

    // The dialogs a button opens are answered by the registered handlers before this returns, so
    // handlers have to be in place first.
    void press(int id) { QTest::mouseClick(page_->button(id), Qt::LeftButton); }
    QString text(int id) const { return page_->box(id)->text(); }

    // Answers the browser: records what it shows, opens `entry` unless
    // empty, and presses OK (or Cancel).
    void answerBrowser(const std::string& entry, bool ok = true) {
        // The arguments are captured by value because the handler runs later, when this method has
        // already returned.
        watcher_.on<XIFileDialog>([this, entry, ok](XIFileDialog& d) {
            // The dialog's state is read before an entry is opened, so the fields tell how the
            // browser came up and not where the choice led.
            caption_ = d.windowTitle().toStdString();
            xiOnly_ = d.listsXiOnly();
            startDirectory_ = d.directory();
            startFile_ = d.chosenFile();
            // Cleared so that a second browser in the same test does not add to the first one's
            // list.
            listed_ = {};
            // Folders are passed over; the tests compare file names alone.
            for (int row = 0; row < d.fileList()->count(); ++row)
                if (d.fileList()->entry(row).kind == EntryKind::File) listed_.push_back(d.fileList()->entry(row).name);
            if (!entry.empty()) { ASSERT_TRUE(test::openEntry(*d.fileList(), entry)) << entry; }
            // Button 1 is OK and button 2 is Cancel.
            test::clickButton(d, ok ? 1 : 2);
        });
    }

    struct Shown {
        std::string title, text;
        bool help;
    };
    // The error boxes closed by either watcher, in no particular order.
    std::vector<Shown> shownErrors() const {
        // Two watchers are active and either may close a box, so a test that counts errors has to
        // look at both lists.
        std::vector<Shown> shown;
        for (const auto& m : messages_.seen()) shown.push_back({m.title, m.text, m.showsHelp});
        for (const auto& e : watcher_.errors()) shown.push_back({e.title, e.text, e.help});
        return shown;
    }

    test::ModalWatcher watcher_;
    PatchesDialog* page_ = nullptr;
    std::string caption_, startDirectory_, startFile_;
    bool xiOnly_ = false;
    std::vector<std::string> listed_;
};

// ---- browse ---------------------------------------------------------------------

TEST_F(InstrumentChoice, TheProgramBrowserListsEveryInstrumentAndItsChoiceIsStored) {
    // The setting is changed before program 3 is selected, so that selecting it brings the new
    // path into the page's box.
    setText(settings().ProgramInst[3], dir_.file("piano.xi"));
    page_->comboBox(Ids::kProgramBox)->setCurrentIndex(3);
    answerBrowser("organ.pat");
    press(Ids::kBrowseInstrumentButton);
    // Program captions use the index as it is, so index 3 reads "Prog 3"; drum captions add one,
    // so index 1 reads "DRUM XI 2".
    EXPECT_EQ(caption_, "Select an instrument for MIDI Prog 3");
    EXPECT_FALSE(xiOnly_);
    EXPECT_EQ(startDirectory_, dir_.path().string());
    EXPECT_EQ(startFile_, dir_.file("piano.xi")); // the current instrument stays chosen
    EXPECT_EQ(listed_, (std::vector<std::string>{"kit.xi", "organ.pat", "piano.xi"}));
    EXPECT_EQ(text(Ids::kInstrumentBox).toStdString(), dir_.file("organ.pat"));
    EXPECT_EQ(std::string(settings().ProgramInst[3]), dir_.file("organ.pat"));
    // A neighbouring entry is checked too, to catch a choice stored under the wrong program.
    EXPECT_EQ(std::string(settings().ProgramInst[0]), "");
}

TEST_F(InstrumentChoice, TheDrumBrowserCountsFromOneListsOnlyXiFilesAndStoresItsChoice) {
    page_->comboBox(Ids::kDrumNumberBox)->setCurrentIndex(1);
    answerBrowser("kit.xi");
    press(Ids::kBrowseDrumButton);
    EXPECT_EQ(caption_, "Select an instrument for DRUM XI 2");
    EXPECT_TRUE(xiOnly_);
    EXPECT_EQ(startDirectory_, dir_.path().string()); // nothing set: the current directory
    EXPECT_EQ(startFile_, "");
    // organ.pat is in the same directory but is left out, because a drum needs an XI.
    EXPECT_EQ(listed_, (std::vector<std::string>{"kit.xi", "piano.xi"}));
    EXPECT_EQ(std::string(settings().DrumInst[1]), dir_.file("kit.xi"));
    EXPECT_EQ(std::string(settings().DrumInst[0]), "");
}

TEST_F(InstrumentChoice, ACancelledBrowserChangesNothing) {
    setText(settings().ProgramInst[0], dir_.file("piano.xi"));
    // The setting was changed behind the page's back. Qt signals a change only when the index
    // really differs, so the box goes to 1 and back to 0 to make the page load the path.
    page_->comboBox(Ids::kProgramBox)->setCurrentIndex(1);
    page_->comboBox(Ids::kProgramBox)->setCurrentIndex(0);
    answerBrowser("organ.pat", false);
    press(Ids::kBrowseInstrumentButton);
    EXPECT_EQ(caption_, "Select an instrument for MIDI Prog 0");
    EXPECT_EQ(std::string(settings().ProgramInst[0]), dir_.file("piano.xi"));
}

// The field holds a whole path of the platform: a chosen path longer than
// the 79 characters of a DOS-era edit box is kept whole.
TEST_F(InstrumentChoice, AChosenPathLongerThan79CharactersIsKeptWhole) {
    // The folder name alone has 80 characters, so the full path is over 79 wherever the temporary
    // directory lies.
    const fs::path deep = dir_.path() / std::string(80, 'd');
    fs::create_directories(deep);
    fs::copy_file(dir_.file("kit.xi"), deep / "kit.xi");
    // The trailing slash makes this a folder without a file name, which the browser then uses as
    // its start directory.
    const std::string typed = deep.string() + "/";
    page_->box(Ids::kDrumXiBox)->setText(QString::fromStdString(typed));
    // The setting follows the box as its text changes, with no need to leave the field.
    EXPECT_EQ(std::string(settings().DrumInst[0]), typed);
    answerBrowser("kit.xi");
    press(Ids::kBrowseDrumButton);
    EXPECT_EQ(startDirectory_, deep.string());
    EXPECT_TRUE(shownErrors().empty());
    EXPECT_EQ(std::string(settings().DrumInst[0]), (deep / "kit.xi").string());
}

// ---- Create XI ------------------------------------------------------------------

class CreateXi : public InstrumentChoice {
protected:
    // Answers the WAVE dialog with `wave` and these levels, the key dialog
    // with `key` (or Cancel for -1), and the figures with OK.
    void answerConversion(const std::string& wave, int startLevel, int key) {
        watcher_.on<WAVFileDialog>([this, wave, startLevel](WAVFileDialog& d) {
            waveCaption_ = d.windowTitle().toStdString();
            // An empty name stands for Cancel in the WAVE dialog.
            if (wave.empty()) test::clickButton(d, 2);
            else test::chooseWave(d, wave, startLevel);
        });
        watcher_.on<NoteDialog>([this, key](NoteDialog& d) {
            noteCaption_ = d.windowTitle().toStdString();
            offered_ = test::offeredNotes(d);
            if (key < 0) test::clickButton(d, 2);
            else test::chooseNote(d, key);
        });
        // This dialog appears only if the conversion has processed the sample, so registering the
        // handler does not mean that it runs.
        watcher_.on<SampleConvInfoDialog>([this](SampleConvInfoDialog& d) {
            figures_ = d.startCutText()->text().toStdString();
            // Read while the conversion is still under way, because the main dialog is enabled
            // again by the time press() returns.
            mainEnabledDuringConversion_ = dialog().isEnabled();
            test::clickButton(d, 1);
        });
    }
    // Holds after success, cancellation and failure alike: whichever way Create XI ends, it has to
    // undo the disabling and clear the busy flag.
    void expectAllEnabled() {
        EXPECT_TRUE(dialog().isEnabled());
        EXPECT_TRUE(page_->isEnabled());
        EXPECT_TRUE(page_->button(Ids::kCreateXiButton)->isEnabled());
        EXPECT_FALSE(applicationBusy());
    }

    std::string waveCaption_, noteCaption_, figures_;
    std::vector<int> offered_;
    // Starts as true so that a test expecting false also fails when the figures dialog never
    // appeared.
    bool mainEnabledDuringConversion_ = true;
};

TEST_F(CreateXi, WritesTheXiBesideTheWavePlayingAtItsRateOnTheKey) {
    // The wave has 100 quiet samples, 1000 of tone and 100 quiet ones again. The start level of 10
    // makes the conversion cut the lead-in.
    test::writeToneWave(dir_.file("kick.wav"), 22050, 1000, 100);
    answerConversion("kick.wav", 10, 36);
    press(Ids::kCreateXiButton);

    EXPECT_EQ(waveCaption_, "Select a WAVE to convert into a XI");
    EXPECT_EQ(noteCaption_, "Select the key of this sample");
    EXPECT_EQ(offered_.size(), 96u);
    // The figure is in bytes: 100 samples of 16 bits are 200.
    EXPECT_EQ(figures_, "Start\t: 200"); // the quiet lead-in of 100 samples
    EXPECT_FALSE(mainEnabledDuringConversion_);
    const test::XiOnDisk xi = test::readXiOnDisk(dir_.file("kick.xi"));
    ASSERT_TRUE(xi.isXi);
    EXPECT_EQ(xi.name, "kick.wav");
    ASSERT_EQ(xi.sampleCount, 1);
    // In bytes again: 1000 samples of tone and the 100 of the tail, two bytes each, make 2200.
    EXPECT_EQ(xi.samples[0].length.get(), 2u * 1100); // the quiet tail stays
    EXPECT_EQ(xi.samples[0].type & Sample16Bit, Sample16Bit);
    // An XI stores pitch as a relative note and a fine tune in steps of 1/128 semitone, about 10
    // Hz at this rate. The step nearest to 22050 gives 22046, so an exact match can't be expected.
    EXPECT_EQ(DrumXIDialog::frequencyAt(xi.samples[0], 36), 22046);
    // The new XI goes into no box; the bottom bar says where it is.
    EXPECT_EQ(text(Ids::kInstrumentBox), "");
    EXPECT_EQ(app().frame().bottomBar()->text().toStdString(), "Created " + dir_.file("kick.xi"));
    EXPECT_TRUE(shownErrors().empty());
    expectAllEnabled();
}

TEST_F(CreateXi, WithoutProcessingNoFiguresAreShown) {
    test::writeToneWave(dir_.file("snare.wav"), 44100, 500);
    answerConversion("snare.wav", 0, 48);
    press(Ids::kCreateXiButton);
    // A handler for the figures is registered as well; its name is missing here because a start
    // level of 0 asks for no cut and the dialog never opens.
    EXPECT_EQ(watcher_.seen(), (std::vector<std::string>{"WAVFileDialog", "NoteDialog"}));
    EXPECT_TRUE(fs::exists(dir_.file("snare.xi")));
}

TEST_F(CreateXi, CancellingTheKeyWritesNoFileAndLeavesEverythingEnabled) {
    test::writeToneWave(dir_.file("kick.wav"), 22050, 1000);
    answerConversion("kick.wav", 0, -1);
    press(Ids::kCreateXiButton);
    EXPECT_EQ(watcher_.seen(), (std::vector<std::string>{"WAVFileDialog", "NoteDialog"}));
    EXPECT_FALSE(fs::exists(dir_.file("kick.xi")));
    expectAllEnabled();
}

TEST_F(CreateXi, CancellingTheWaveAsksForNoKey) {
    // The key handler is registered with a valid key, so a key dialog would be answered and would
    // show up in the list below.
    answerConversion("", 0, 0);
    press(Ids::kCreateXiButton);
    EXPECT_EQ(watcher_.seen(), (std::vector<std::string>{"WAVFileDialog"}));
    expectAllEnabled();
}

TEST_F(CreateXi, AStereoWaveIsReportedAsAWaveErrorWithHelp) {
    // Two channels with four values make two stereo frames, enough for a well-formed file whose
    // channel count is the reason for refusal.
    test::WaveWriter().format(2, 22050, 16).data16({1, 2, 3, 4}).writeTo(dir_.file("stereo.wav"));
    answerConversion("stereo.wav", 0, 48);
    press(Ids::kCreateXiButton);
    // The WAVE dialog reports it when the WAVE is chosen, the conversion again.
    const std::vector<Shown> errors = shownErrors();
    ASSERT_EQ(errors.size(), 2u);
    for (const Shown& e : errors) {
        EXPECT_EQ(e.title, "WAVE Error");
        EXPECT_EQ(e.text, "Only mono WAVEs are allowed. This WAVE is not mono.");
        EXPECT_TRUE(e.help);
    }
    EXPECT_FALSE(fs::exists(dir_.file("stereo.xi")));
    expectAllEnabled();
}

} // namespace

// ---- the folders each browser remembers -----------------------------------------

// The WAVE browser opens where a WAVE was last chosen, the instrument
// browser where an instrument was last chosen (for a box without a file),
// and both folders go into the settings file at exit.
TEST_F(CreateXi, TheWaveAndInstrumentBrowsersOpenWhereTheyWereLastUsed) {
    fs::create_directories(dir_.path() / "waves");
    fs::create_directories(dir_.path() / "xis");
    test::writeToneWave(dir_.file("waves/kick.wav"), 22050, 1000);
    test::writeFile(dir_.file("xis/organ.xi"), test::makeXi({test::xiSample8({0, 1, 2}, "organ")}, "Organ"));
    std::string waveStart;
    // answerConversion does not fit here, since this handler must also change folders and note
    // where each browser opened.
    watcher_.on<WAVFileDialog>([&](WAVFileDialog& d) {
        waveStart = d.directory();
        // The first browser opens in the parent and has to enter the folder; the second is already
        // inside it, where no entry "waves" exists.
        if (d.directory() != dir_.file("waves")) { ASSERT_TRUE(test::openEntry(*d.fileList(), "waves")); }
        test::chooseWave(d, "kick.wav");
    });
    watcher_.on<NoteDialog>([](NoteDialog& d) { test::chooseNote(d, 48); });
    press(Ids::kCreateXiButton);
    EXPECT_EQ(waveStart, dir_.path().string()) << "the first time: the current directory";
    EXPECT_EQ(std::string(settings().WaveFolder), dir_.file("waves"));
    press(Ids::kCreateXiButton);
    EXPECT_EQ(waveStart, dir_.file("waves"));

    answerBrowser("organ.xi");
    watcher_.on<XIFileDialog>([&](XIFileDialog& d) {
        startDirectory_ = d.directory();
        if (d.directory() != dir_.file("xis")) { ASSERT_TRUE(test::openEntry(*d.fileList(), "xis")); }
        ASSERT_TRUE(test::openEntry(*d.fileList(), "organ.xi"));
        test::clickButton(d, 1);
    });
    page_->comboBox(Ids::kProgramBox)->setCurrentIndex(3);
    press(Ids::kBrowseInstrumentButton);
    EXPECT_EQ(std::string(settings().XiFolder), dir_.file("xis"));
    // Program 3 now has a file whose folder would decide the start directory. Program 4 has none,
    // so its browser shows that the remembered folder is used.
    page_->comboBox(Ids::kProgramBox)->setCurrentIndex(4);
    press(Ids::kBrowseInstrumentButton);
    EXPECT_EQ(startDirectory_, dir_.file("xis"));

    // The settings file is written as the application exits, so it has to be stopped before the
    // file is read.
    stop();
    const std::string ini = test::readTextFile(dir_.file("KORVEN.INI"));
    EXPECT_NE(ini.find("WaveFolder=" + dir_.file("waves")), std::string::npos) << ini;
    EXPECT_NE(ini.find("XiFolder=" + dir_.file("xis")), std::string::npos) << ini;
}
