// The conversion results dialog in the main dialog's place: the figures and
// lists of a known conversion, SAVE (written beside the MIDI file, or its
// failure reported) and Cancel giving the main dialog back, Help.
#include "InfoFixture.h"

#include <QTest>

#include <libopenmpt/libopenmpt.hpp>

#include <filesystem>
#include <sstream>

#include <QDateTime>
#include <QFileInfo>

#include "PatchesTestSupport.h"
#include "fixtures/TempDir.h"
#include "ui/common/Help.h"
#include "ui/common/ProgressGadget.h"
#include "ui/main/BusyFlag.h"
#include "ui/main/ChannelsDialog.h"
#include "ui/main/HelpWindow.h"
#include "ui/main/MainDialogIds.h"
#include "ui/main/MainFrame.h"
#include "ui/main/korvenApp.h"

using namespace korven;
using namespace korven::test;
using korven::ui::InfoDialog;
using korven::ui::main_dialog::kPages;
namespace fs = std::filesystem;

namespace {

// The rows from top to bottom. The header is an ordinary first row, so the expected lists begin
// with it.
QStringList items(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

struct Label {
    int id;
    const char* text;
};

// Compares each label's full text, tab included, and adds the control id to a failure, since
// several labels share a caption such as "Chans" or "Notes".
void expectLabels(const InfoDialog& info, std::initializer_list<Label> labels) {
    for (const Label& l : labels) EXPECT_EQ(info.labelText(l.id).toStdString(), l.text) << "label " << l.id;
}

// The figures hang together: of 22 MIDI notes 5 reach the module and 17 are lost, 12 without an
// instrument, 4 drums and 1 out of range. A change to the song in the fixture means working out
// all of them again.
TEST_F(InfoTest, ShowsTheFiguresAndTheUndefinedOfAKnownConversion) {
    startWithPatchSet();
    settings().FitRange = 0; // the note above B-7 is lost for its range
    InfoDialog* info = convert(knownSong());
    ASSERT_NE(info, nullptr) << (messages_.seen().empty() ? "" : messages_.seen()[0].text);
    EXPECT_TRUE(ui::applicationBusy());
    EXPECT_FALSE(dialog().isVisible());
    // A negative count marks one the conversion chose itself; the dialog shows it as 4. It goes
    // back to 0, automatic, when the results are left.
    EXPECT_EQ(settings().Channels, -4); // 3 notes at once, rounded up to even
    expectLabels(*info, {{InfoDialog::kFormat, "Format\t: 1"},
                         {InfoDialog::kTracks, "Tracks\t: 4"},
                         {InfoDialog::kMidiChannels, "Chans\t: 3"},
                         {InfoDialog::kBars, "Bars\t: 3"}, // 768 ticks / 384 + 1
                         {InfoDialog::kMidiNotes, "Notes\t: 22"},
                         {InfoDialog::kPan, "Pan\t: 2"},
                         {InfoDialog::kVolume, "Volume\t: 1"},
                         {InfoDialog::kExpression, "Expres.\t: 1"},
                         {InfoDialog::kModulation, "Modul.\t: 0"},
                         {InfoDialog::kPitch, "Pitch\t: 0"},
                         {InfoDialog::kTempo, "Tempo\t: 1"},
                         {InfoDialog::kHold, "Hold\t: 0"},
                         {InfoDialog::kChannels, "Chans\t: 4"},
                         {InfoDialog::kSongLength, "Length\t: 3"}, // the last note-off opens bar 3
                         {InfoDialog::kPatterns, "Patts\t: 2"},   // bars 2 and 3 are empty: one pattern
                         {InfoDialog::kInstruments, "Insts\t: 2 (3)"},
                         {InfoDialog::kNotes, "Notes\t: 5"},
                         {InfoDialog::kLostNoChannel, "Chans\t: 0"},
                         {InfoDialog::kLostNoInstrument, "Insts\t: 12"},
                         {InfoDialog::kLostDrums, "Drums\t: 4"},
                         {InfoDialog::kLostZeroVolume, "0 Vol.\t: 0"},
                         {InfoDialog::kLostRange, "Range\t: 1"},
                         {InfoDialog::kLostTotal, "Total\t: 17"}});
    // A row has the program's number, its name and the notes lost with it. The 12 here and the 4
    // in the drum list are the same notes as in the "Insts" and "Drums" figures above.
    EXPECT_EQ(items(info->programList()), (QStringList{"Instruments", "  0 : Piano (12)"}));
    EXPECT_EQ(items(info->drumList()), (QStringList{"Drums", "  C#3 (4)"}));
    EXPECT_EQ(info->programList()->headerColor(), QColor(255, 0, 0));
    EXPECT_EQ(info->drumList()->headerColor(), QColor(255, 0, 0));
    EXPECT_FALSE(app().frame().close()); // refused while the results are shown
}

// An empty list still has its header, followed by a row that says "none".
TEST_F(InfoTest, ListsNoneWhenEveryProgramAndDrumNoteHadItsInstrument) {
    startWithPatchSet();
    InfoDialog* info = convert(definedSong());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(items(info->programList()), (QStringList{"Instruments", "  none"}));
    EXPECT_EQ(items(info->drumList()), (QStringList{"Drums", "  none"}));
}

// The figures are unsigned 16-bit numbers; the total is their 16-bit sum and
// the automatic channel count shows without its sign.
TEST_F(InfoTest, ShowsSixteenBitFiguresAndTheMagnitudeOfTheChannelCount) {
    start();
    settings().Channels = -8;
    setText(settings().ProgramName[0], "Piano");
    setText(settings().ProgramName[127], "Gunshot");
    MidiFileInfo midi;
    midi.format = 1;
    midi.notes = 65535;
    ConversionStats stats;
    stats.instruments = 3;
    stats.samples = 17;
    // The five losses add up to 65535 + 13 + 2 + 3 + 4 = 65557, and 65557 - 65536 leaves the 21
    // expected for the total.
    stats.lostNoChannel = 65535;
    stats.lostNoInstrument = 13;
    stats.lostDrums = 2;
    stats.lostZeroVolume = 3;
    stats.lostRange = 4;
    stats.lostPerProgram[0] = 12;
    stats.lostPerProgram[127] = 1;
    // Drum notes are indexed by key, twelve to an octave from C0: 37 is 3 * 12 + 1, C#3, and 95 is
    // 7 * 12 + 11, B7. These counts add up to 7 while lostDrums is 2, which shows that the list
    // and the figure come from separate fields.
    stats.undefinedDrumNotes[0] = 2;
    stats.undefinedDrumNotes[37] = 4;
    stats.undefinedDrumNotes[95] = 1;
    // Built directly from made-up figures, without a conversion, so values can be tried that no
    // small song would produce.
    InfoDialog info(dialog(), settings(), midi, stats);
    expectLabels(info, {{InfoDialog::kFormat, "Format\t: 1"},
                        {InfoDialog::kMidiNotes, "Notes\t: 65535"},
                        {InfoDialog::kChannels, "Chans\t: 8"},
                        {InfoDialog::kInstruments, "Insts\t: 3 (17)"},
                        {InfoDialog::kLostNoChannel, "Chans\t: 65535"},
                        {InfoDialog::kLostTotal, "Total\t: 21"}}); // 65557 in 16 bits
    EXPECT_EQ(items(info.programList()), (QStringList{"Instruments", "  0 : Piano (12)", "  127 : Gunshot (1)"}));
    EXPECT_EQ(items(info.drumList()), (QStringList{"Drums", "  C0 (2)", "  C#3 (4)", "  B7 (1)"}));
    // Leaving the results by a button puts the count back to automatic; this dialog is not left
    // that way, so the test does it.
    settings().Channels = 0;
}

TEST_F(InfoTest, SaveWritesTheModuleBesideTheMidiFileAndGivesTheMainDialogBack) {
    startWithPatchSet();
    // A subfolder keeps the MIDI file's folder apart from the test's main directory, so a module
    // written to the wrong one is noticed.
    fs::create_directories(dir_.path() / "songs");
    settings().FitRange = 0; // as the figures above: the note above B-7 is lost
    InfoDialog* info = convert(knownSong(), dir_.file("songs/known.mid"));
    ASSERT_NE(info, nullptr);
    clickInfo(*info, InfoDialog::kSave);
    // The streamed text is evaluated when the check fails, and then there is a first message to
    // index.
    EXPECT_TRUE(messages_.seen().empty()) << messages_.seen()[0].text;
    expectMainDialogBack(info);
    EXPECT_EQ(settings().Channels, 0);

    const std::string module = dir_.file("songs/known.XM");
    ASSERT_TRUE(fs::exists(module));
    EXPECT_EQ(app().frame().bottomBar()->text().toStdString(), "Saved " + module);
    const std::vector<uint8_t> bytes = readFile(module);
    // libopenmpt reads the module back as an independent check of the written file; its messages
    // go into this stream rather than to the default log.
    std::ostringstream log;
    openmpt::module loaded(bytes, log);
    EXPECT_EQ(loaded.get_num_channels(), 4);
    EXPECT_EQ(loaded.get_num_instruments(), 2);
    // Three song positions but two patterns, because the two empty bars share one.
    EXPECT_EQ(loaded.get_num_patterns(), 2);
    // Two bars of four beats at half a second a beat make 4 seconds; the limit of 3.9 leaves room
    // for rounding.
    EXPECT_GT(loaded.get_duration_seconds(), 3.9); // two bars at 120 beats per minute
}

TEST_F(InfoTest, AFailedSaveKeepsTheConversionAndSaveAsWritesItElsewhere) {
    startWithPatchSet();
    const fs::path gone = dir_.path() / "gone";
    fs::create_directories(gone);
    InfoDialog* info = convert(knownSong(), (gone / "known.mid").string());
    ASSERT_NE(info, nullptr);
    // Removed after the conversion, so converting succeeds and creating the module is what fails.
    fs::remove_all(gone); // the module's directory is no more
    clickInfo(*info, InfoDialog::kSave);
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "File Error");
    // The message of the operation, the module's path and the system's
    // reason, then what the user can do now.
    EXPECT_EQ(messages_.seen()[0].text, "Can't create the file\n" + (gone / "known.XM").string() +
                                            ": No such file or directory\n\nThe conversion is kept: Save As "
                                            "writes the module to another folder.");
    EXPECT_TRUE(messages_.seen()[0].showsHelp);
    EXPECT_EQ(shown(), info);
    // The conversion is held until a save succeeds or the user leaves, so a failed save must not
    // release it: Save As writes the same result without converting again.
    ASSERT_NE(dialog().conversion(), nullptr);
    EXPECT_TRUE(info->button(InfoDialog::kSaveAs)->isEnabled());
    // The focus moves to the button that the message has just recommended.
    EXPECT_EQ(info->focusWidget(), info->button(InfoDialog::kSaveAs));
    EXPECT_TRUE(ui::applicationBusy());

    ScriptedFileDialogs files;
    const std::string elsewhere = dir_.file("elsewhere.xm");
    files.answer(elsewhere);
    clickInfo(*info, InfoDialog::kSaveAs);
    ASSERT_EQ(files.calls().size(), 1u);
    EXPECT_EQ(files.calls()[0].kind, "save");
    // The dialog still proposes the name made from the MIDI file, although its folder is gone.
    EXPECT_EQ(files.calls()[0].request.fileName, "known.XM");
    // Still the one message from the failed SAVE: the second attempt adds none.
    EXPECT_EQ(messages_.seen().size(), 1u);
    expectMainDialogBack(info);
    EXPECT_EQ(settings().Channels, 0);
    std::ostringstream log;
    // The name was given with a small ".xm" and the file is read back under exactly that name, so
    // an extension already there is kept as typed.
    openmpt::module loaded(readFile(elsewhere), log);
    EXPECT_EQ(loaded.get_num_instruments(), 2);
    EXPECT_EQ(app().frame().bottomBar()->text().toStdString(), "Saved " + elsewhere);
}

// The dialog opens in the MIDI file's folder with the module's name, later
// in the folder last saved to; a name without an extension gets ".XM".
TEST_F(InfoTest, SaveAsOffersTheFolderAndNameAndRemembersTheFolder) {
    startWithPatchSet();
    fs::create_directories(dir_.path() / "songs");
    fs::create_directories(dir_.path() / "modules");
    ScriptedFileDialogs files;
    // Answers are used up in order: the first Save As gets a name without an extension, the second
    // gets nullopt, which stands for a cancelled dialog.
    files.answer(dir_.file("modules/first"));
    files.answer(std::nullopt);
    InfoDialog* info = convert(knownSong(), dir_.file("songs/known.mid"));
    ASSERT_NE(info, nullptr);
    clickInfo(*info, InfoDialog::kSaveAs);
    EXPECT_TRUE(fs::exists(dir_.file("modules/first.XM")));
    // Save As writes to the chosen place instead of the MIDI file's folder, not in addition to it.
    EXPECT_FALSE(fs::exists(dir_.file("songs/known.XM")));
    EXPECT_EQ(app().frame().bottomBar()->text().toStdString(), "Saved " + dir_.file("modules/first.XM"));
    expectMainDialogBack(info);

    info = convert(definedSong(), dir_.file("songs/other.mid"));
    ASSERT_NE(info, nullptr);
    clickInfo(*info, InfoDialog::kSaveAs); // cancelled
    EXPECT_EQ(shown(), info);
    EXPECT_NE(dialog().conversion(), nullptr);
    ASSERT_EQ(files.calls().size(), 2u);
    // The first dialog had no remembered folder and opened beside the MIDI file. The second
    // converts a file from the same folder but opens in "modules", so the remembered folder takes
    // precedence, while the proposed name still follows the new MIDI file.
    EXPECT_EQ(files.calls()[0].request.initialDirectory, dir_.file("songs"));
    EXPECT_EQ(files.calls()[1].request.initialDirectory, dir_.file("modules"));
    EXPECT_EQ(files.calls()[1].request.fileName, "other.XM");
    // The folder is remembered in the settings without the file name. The cancelled second dialog
    // has left it as it was.
    EXPECT_EQ(std::string(settings().ModuleFolder), dir_.file("modules"));
    EXPECT_TRUE(messages_.seen().empty());
}

// An existing module is replaced only after YES; NO leaves it and the
// results as they were.
TEST_F(InfoTest, SaveAsksBeforeReplacingAnExistingModule) {
    startWithPatchSet();
    const std::string module = dir_.file("song.XM");
    // Text that is no module, so what stands in the file afterwards shows whether it was replaced.
    writeTextFile(module, "edited in a tracker");
    InfoDialog* info = convert(knownSong());
    ASSERT_NE(info, nullptr);
    // 7 answers NO, and 6 further down answers YES.
    messages_.answer(7);
    clickInfo(*info, InfoDialog::kSave);
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "Replace the Module?");
    // Read while the old file is still there, and in the message's own format to the minute; after
    // YES the file has a new time.
    const std::string date =
        QFileInfo(QString::fromStdString(module)).lastModified().toString("yyyy-MM-dd HH:mm").toStdString();
    EXPECT_EQ(messages_.seen()[0].text,
              "The module " + module + " already exists (last changed " + date + ").\nReplace it?");
    EXPECT_EQ(readFile(module).size(), std::string("edited in a tracker").size());
    EXPECT_EQ(shown(), info);
    EXPECT_NE(dialog().conversion(), nullptr);

    // A refusal isn't remembered: the second SAVE asks again, hence two messages in all.
    messages_.answer(6);
    clickInfo(*info, InfoDialog::kSave);
    ASSERT_EQ(messages_.seen().size(), 2u);
    expectMainDialogBack(info);
    std::ostringstream log;
    openmpt::module loaded(readFile(module), log);
    EXPECT_EQ(loaded.get_num_channels(), 4);
    EXPECT_EQ(app().frame().bottomBar()->text().toStdString(), "Saved " + module);
}

// A MIDI file named like its module: SAVE refuses to replace it, naming
// both paths, and the song stays as it was; the results stay for Save As.
TEST_F(InfoTest, SaveNeverReplacesTheMidiFileItself) {
    startWithPatchSet();
    // The module's name is the MIDI file's with its extension replaced by ".XM". For "tune.XM"
    // that gives the same path again, so source and target are one file.
    const std::string midi = dir_.file("tune.XM");
    InfoDialog* info = convert(knownSong(), midi);
    ASSERT_NE(info, nullptr);
    clickInfo(*info, InfoDialog::kSave);
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "File Error");
    EXPECT_EQ(messages_.seen()[0].text, "The module would replace the MIDI file it is made from - " + midi + " is " +
                                            midi +
                                            "\n\nThe conversion is kept: Save As writes the module to "
                                            "another folder.");
    // Byte for byte the song that was converted. The refusal comes as an error and not as the
    // question whether to replace, so there is no answer by which the user could lose the song.
    EXPECT_EQ(test::readFile(midi), knownSong());
    EXPECT_EQ(shown(), info);
    clickInfo(*info, InfoDialog::kCancel);
    expectMainDialogBack(info);
}

// The two ways of leaving without saving, which must have the same effect.
enum class Leave { CancelButton, EscapeKey };

// InfoTest has no parameter of its own, so WithParamInterface adds one while its fixture stays in
// use.
class Leaving : public InfoTest, public ::testing::WithParamInterface<Leave> {};

TEST_P(Leaving, GivesTheMainDialogBackWithAutoChannelsAndWritesNothing) {
    startWithPatchSet();
    ui::main_dialog::PageNumber shownPage = ui::main_dialog::Channels;
    // Page numbers count from 1 and kPages from 0, hence the - 1. The page is opened before the
    // conversion because the main dialog has to come back showing the same one.
    click(kPages[shownPage - 1].button);
    InfoDialog* info = convert(knownSong());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(app().frame().bottomBar()->text().toStdString(), "Results of " + dir_.file("song.mid"));
    EXPECT_EQ(info->labelText(InfoDialog::kChannels), "Chans\t: 4");
    if (GetParam() == Leave::CancelButton) clickInfo(*info, InfoDialog::kCancel);
    else QTest::keyClick(info, Qt::Key_Escape);
    expectMainDialogBack(info);
    EXPECT_TRUE(messages_.seen().empty());
    EXPECT_EQ(app().frame().bottomBar()->text(), ui::kProductNotice) << "the notice is back";
    EXPECT_EQ(settings().Channels, 0);
    EXPECT_EQ(dialog().currentPage(), shownPage);
    // The page's box must follow the setting: a count of 0 is shown as "Auto", not as the 4
    // channels of the conversion just dropped.
    EXPECT_EQ(pageWindow<ui::ChannelsDialog>()->channelCountBox()->currentText(), "Auto");
    EXPECT_FALSE(fs::exists(dir_.file("song.XM")));
    // The frame refuses to close while results are shown; accepting it now proves that the busy
    // state has ended.
    EXPECT_TRUE(app().frame().close());
}

INSTANTIATE_TEST_SUITE_P(Ways, Leaving, ::testing::Values(Leave::CancelButton, Leave::EscapeKey),
                         [](const ::testing::TestParamInfo<Leave>& p) {
                             return p.param == Leave::CancelButton ? "CancelButton" : "EscapeKey";
                         });

TEST_F(InfoTest, F1ShowsTopic10001) {
    startWithPatchSet();
    InfoDialog* info = convert(definedSong());
    ASSERT_NE(info, nullptr);
    // The key goes to a button inside the dialog, so the request for help has to find its way from
    // the focused control to the dialog's topic and the application's help window.
    QTest::keyClick(info->button(InfoDialog::kSave), Qt::Key_F1);
    EXPECT_TRUE(app().helpWindow().isVisible());
    EXPECT_EQ(app().helpWindow().currentTopic(), 10001);
    EXPECT_EQ(shown(), info);
}

TEST_F(InfoTest, HelpShowsTopic10001AndKeepsTheResults) {
    startWithPatchSet();
    InfoDialog* info = convert(definedSong());
    ASSERT_NE(info, nullptr);
    std::vector<int> topics;
    // Replaces the application's handler by one that records topics, so the test sees exactly one
    // request with the right number and no help window is needed. It refers to a local vector and
    // is therefore taken out again right after the click.
    const ui::HelpHandler application = ui::setHelpHandler([&](int topic) { topics.push_back(topic); });
    clickInfo(*info, InfoDialog::kHelp);
    ui::setHelpHandler(application);
    EXPECT_EQ(topics, std::vector<int>{10001});
    EXPECT_EQ(shown(), info);
}

} // namespace
