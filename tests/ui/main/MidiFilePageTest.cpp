// The MIDI File page: the listing of convertible MIDI files, navigation,
// the chosen file and its track names, and the preview's Play/Stop button.
#include "AppFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

#include "PatchesTestSupport.h"
#include "fixtures/MidiWriter.h"
#include "ui/main/MIDIFileDialog.h"
#include "ui/main/MainDialogIds.h"
#include "ui/main/MainFrame.h"
#include "ui/main/MidiFilePage.h"

using namespace korven;
using namespace korven::ui;
using namespace korven::ui::main_dialog;
namespace fs = std::filesystem;

namespace {

// Works the MIDI File page with mouse and key events on files written to the test's own directory,
// then reads the outcome from the list, the path box, the track texts and settings().MidiFile.
// Most files are written before start(), because the page lists the directory when it opens. The
// helpers look entries up by name, since the path components above them differ between machines.
// The preview tests build on the same fixture with a fluidsynth configuration, while the SDL test
// uses a MidiPreview without the application.
std::vector<uint8_t> midiOfFormat(uint16_t format) {
    test::MidiWriter w(96, format);
    w.track().name("Piano").noteOn(1, 60, 100).wait(96).noteOff(1, 60);
    return w.bytes();
}

// Three tracks named by meta events and one without a name.
std::vector<uint8_t> fourTrackSong() {
    test::MidiWriter w(96, 1);
    w.track().name("Conductor").tempo(500000);
    w.track().name("Piano").noteOn(1, 60, 100).wait(96).noteOff(1, 60);
    // The track without a name gets no entry on the page: this song is listed as Conductor, Piano,
    // Bass, without a gap.
    w.track().noteOn(2, 64, 100).wait(96).noteOff(2, 64);
    w.track().name("Bass").noteOn(3, 40, 100).wait(96).noteOff(3, 40);
    return w.bytes();
}

class MidiFilePageTest : public test::AppTest {
protected:
    // The window exists only while the page is shown, so call this again after a switch of pages
    // and don't keep the pointer.
    MIDIFileDialog* page() { return pageWindow<MIDIFileDialog>(); }
    // The page object outlives its window: it keeps the directory and the preview while other
    // pages are shown. The cast is right only for page number MidiFile.
    MidiFilePage& pageObject() { return static_cast<MidiFilePage&>(dialog().page(MidiFile)); }

    // The entries after the path components of the directory shown (its
    // subdirectories and files), whatever the roots of this machine are.
    std::vector<std::string> contents() {
        std::vector<std::string> texts;
        FileList* list = page()->fileList();
        for (int i = 0; i < list->count(); ++i) {
            const FileListEntry e = list->entry(i);
            // An entry's text has two characters in front of the name, which substr(2) drops to
            // leave the plain name for comparison.
            if (e.kind == EntryKind::Subdirectory || e.kind == EntryKind::File) texts.push_back(e.text().substr(2));
        }
        return texts;
    }
    // Gives the first row with that name, or -1 if there is none. Roots are skipped, while path
    // components count, so a name that is also part of the path is found there first.
    int rowOf(const std::string& name) {
        FileList* list = page()->fileList();
        for (int i = 0; i < list->count(); ++i)
            if (list->entry(i).name == name && !list->entry(i).isRoot()) return i;
        return -1;
    }
    // Opens the first entry of that name with a click and a double click, as a user would. Path
    // components are found too, so this also goes back up. A missing name is recorded as a
    // failure, but the test runs on.
    void open(const std::string& name) {
        FileList* list = page()->fileList();
        for (int i = 0; i < list->count(); ++i) {
            if (list->entry(i).name == name && !list->entry(i).isRoot()) {
                // The rectangle of an item is relative to the visible part of the list, so an
                // entry further down must be scrolled into view before its centre can be clicked.
                list->scrollToItem(list->item(i));
                const QPoint centre = list->visualItemRect(list->item(i)).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
                // Stop at once: opening a directory fills the list anew, and going on would run
                // over other entries.
                return;
            }
        }
        ADD_FAILURE() << "no entry " << name;
    }
};

} // namespace

TEST_F(MidiFilePageTest, ListsSubdirectoriesThenConvertibleMidiFilesWhateverTheirExtension) {
    // The content decides and not the extension: song.txt is of format 1 and listed, while
    // song.mid is of format 2 and notes.mid is plain text, so both are left out.
    writeMidi("song.txt", midiOfFormat(1));
    writeMidi("song.mid", midiOfFormat(2));
    writeMidi("b.mid", midiOfFormat(0));
    writeMidi("a-x.mid", midiOfFormat(1));
    test::writeTextFile(dir_.file("notes.mid"), "not a MIDI file");
    // The directories are created in reverse, so the order expected below can't come from the
    // order of creation.
    fs::create_directories(dir_.path() / "zeta");
    fs::create_directories(dir_.path() / "alpha");
    start();
    EXPECT_EQ(contents(), (std::vector<std::string>{"alpha", "zeta", "a-x.mid", "b.mid", "song.txt"}));
    // Every entry below the directory's last path component sits one level deeper.
    FileList* list = page()->fileList();
    // Holds the depth of the latest path component passed, which relies on the components coming
    // before the files. If the last one has depth 3, the files must have depth 4.
    int lastComponentDepth = -1;
    for (int i = 0; i < list->count(); ++i) {
        const FileListEntry e = list->entry(i);
        if (e.kind == EntryKind::PathComponent) lastComponentDepth = e.depth;
        if (e.kind == EntryKind::File) {
            EXPECT_EQ(e.depth, lastComponentDepth + 1) << e.name;
        }
    }
}

TEST_F(MidiFilePageTest, OpeningAFileChoosesItAndListsItsNamedTracks) {
    const std::string path = writeMidi("four.mid", fourTrackSong());
    start();
    // Before a file is chosen the track list has just its heading.
    EXPECT_EQ(page()->trackTexts(), QStringList{"Tracks"});
    EXPECT_EQ(page()->fileBox()->text(), "");
    open("four.mid");
    EXPECT_STREQ(settings().MidiFile, path.c_str());
    EXPECT_EQ(page()->fileBox()->text().toStdString(), path);
    EXPECT_EQ(page()->trackTexts(), (QStringList{"Tracks", "Conductor", "Piano", "Bass"}));
}

// korven MIDI-FILE, as the desktop opens a file: a relative name is taken
// from the start directory, and the page lists the file's directory.
TEST_F(MidiFilePageTest, AFileFromTheCommandLineIsChosenAtStart) {
    fs::create_directories(dir_.path() / "songs");
    const std::string path = dir_.file("songs/four.mid");
    test::writeFile(path, fourTrackSong());
    // The detour through \"..\" must be gone from the stored path: the settings hold the same text
    // as dir_.file(\"songs/four.mid\").
    startWithFile("songs/../songs/four.mid");
    EXPECT_STREQ(settings().MidiFile, path.c_str());
    EXPECT_EQ(page()->fileBox()->text().toStdString(), path);
    EXPECT_EQ(page()->trackTexts(), (QStringList{"Tracks", "Conductor", "Piano", "Bass"}));
    EXPECT_EQ(static_cast<ui::MidiFilePage&>(dialog().page(1)).directory(), (dir_.path() / "songs").string());
}

// ... and one that is no MIDI file, or can't be opened, is named with the
// reason it is not chosen.
TEST_F(MidiFilePageTest, AFileFromTheCommandLineThatIsNoMidiFileIsNotChosenAndSaysWhy) {
    test::writeTextFile(dir_.file("notes.txt"), "not a MIDI file");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"notes.txt", "The file " + dir_.file("notes.txt") +
                          " is not a MIDI file that can be converted (a Standard MIDI File of format 0 or 1)."},
        {"missing.mid", "Can't open the file " + dir_.file("missing.mid") + ": No such file or directory"},
    };
    for (const auto& [name, text] : cases) {
        // The application is started once per case, but the messages seen add up, so they are
        // cleared for the count of one to hold in the second case.
        messages_.clear();
        startWithFile(name);
        ASSERT_EQ(messages_.seen().size(), 1u) << name;
        EXPECT_EQ(messages_.seen()[0].title, "MIDI File Error");
        EXPECT_EQ(messages_.seen()[0].text, text);
        EXPECT_STREQ(settings().MidiFile, "") << name;
        EXPECT_EQ(page()->fileBox()->text(), "") << name;
        // A refused file doesn't move the page either: it lists the start directory.
        EXPECT_EQ(static_cast<ui::MidiFilePage&>(dialog().page(1)).directory(), dir_.path().string()) << name;
        stop();
    }
}

TEST_F(MidiFilePageTest, ADamagedTrackStructureShowsOnlyTheCorruptEntry) {
    test::MidiWriter w(96, 1);
    w.track().name("Piano").noteOn(1, 60, 100);
    // The header and the first track stay intact, so the file is still listed. Yet the name Piano
    // isn't shown, because one bad chunk type replaces the whole track listing.
    w.track().name("Strings").chunkType("XXXX");
    writeMidi("broken.mid", w.bytes());
    start();
    open("broken.mid");
    EXPECT_EQ(page()->trackTexts(), (QStringList{"Tracks", "** CORRUPT FILE **"}));
}

TEST_F(MidiFilePageTest, AFileThatCantBeOpenedShowsTheCantOpenEntry) {
    const std::string path = writeMidi("gone.mid", midiOfFormat(1));
    start();
    fs::remove(path); // listed, then removed before it is opened
    open("gone.mid");
    // The file is chosen all the same. It is the track list that tells it can't be read.
    EXPECT_STREQ(settings().MidiFile, path.c_str());
    EXPECT_EQ(page()->trackTexts(), (QStringList{"Tracks", "** CAN'T OPEN FILE **"}));
}

TEST_F(MidiFilePageTest, SubdirectoriesAndPathComponentsNavigate) {
    fs::create_directories(dir_.path() / "midi" / "songs");
    const std::string path = dir_.file("midi/songs/deep.mid");
    test::writeFile(path, midiOfFormat(0));
    start();
    open("midi");
    EXPECT_EQ(pageObject().directory(), dir_.file("midi"));
    EXPECT_EQ(contents(), std::vector<std::string>{"songs"});
    open("songs");
    EXPECT_EQ(contents(), std::vector<std::string>{"deep.mid"});
    open("deep.mid");
    EXPECT_STREQ(settings().MidiFile, path.c_str());
    // By now \"midi\" stands in the list as a path component, and open() takes it because it
    // passes over roots only.
    open("midi"); // a path component above goes back there
    EXPECT_EQ(pageObject().directory(), dir_.file("midi"));
    // Leaving the directory doesn't drop the file chosen in it.
    EXPECT_STREQ(settings().MidiFile, path.c_str());
}

// The path field holds a whole path of the platform, not the 151 characters
// of a DOS-era record.
TEST_F(MidiFilePageTest, ALongPathIsKeptWhole) {
    // The two directories, the file name with its extension and the slashes between them make 120
    // + 1 + 120 + 1 + 44 = 286 characters, so the path exceeds 280 even before the test directory
    // is added. Each single name stays well under the usual limit of 255.
    const std::string deep(120, 'd'), deeper(120, 'e');
    fs::create_directories(dir_.path() / deep / deeper);
    const std::string path = dir_.file(deep + "/" + deeper + "/" + std::string(40, 'n') + ".mid");
    ASSERT_GT(path.size(), 280u);
    test::writeFile(path, midiOfFormat(1));
    start();
    open(deep);
    open(deeper);
    open(std::string(40, 'n') + ".mid");
    EXPECT_TRUE(messages_.seen().empty());
    EXPECT_STREQ(settings().MidiFile, path.c_str());
    EXPECT_EQ(page()->fileBox()->text().toStdString(), path);
}

TEST_F(MidiFilePageTest, TheSpaceBarOpensLikeADoubleClick) {
    fs::create_directories(dir_.path() / "sub");
    start();
    FileList* list = page()->fileList();
    for (int i = 0; i < list->count(); ++i)
        if (list->entry(i).name == "sub") list->setCurrentRow(i);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Space);
    // Waits for the directory to change, so the test holds whether the list opens the entry during
    // the key press or shortly after it.
    QTRY_COMPARE(pageObject().directory(), dir_.file("sub"));
}

TEST_F(MidiFilePageTest, SwitchingPagesKeepsTheDirectoryAndTheFileAndReadsTheTracksAgain) {
    fs::create_directories(dir_.path() / "sub");
    const std::string path = dir_.file("sub/four.mid");
    test::writeFile(path, fourTrackSong());
    start();
    open("sub");
    open("four.mid");
    click(kPages[Channels - 1].button);
    EXPECT_EQ(dialog().page(MidiFile).window(), nullptr);
    // The file is replaced while the page has no window. The name Renamed can therefore come only
    // from reading the file again, not from names kept from before.
    test::MidiWriter w(96, 1);
    w.track().name("Renamed");
    w.save(path);
    click(kPages[MidiFile - 1].button);
    EXPECT_EQ(pageObject().directory(), dir_.file("sub"));
    EXPECT_EQ(page()->fileBox()->text().toStdString(), path);
    EXPECT_EQ(page()->trackTexts(), (QStringList{"Tracks", "Renamed"}));
    EXPECT_EQ(contents(), std::vector<std::string>{"four.mid"});
}

TEST_F(MidiFilePageTest, WithoutAnAudioOutputPlayIsDisabled) {
    // Started without a preview configuration, the page has no output to play on. The tests that
    // need one pass a MidiPreviewConfig.
    start();
    EXPECT_EQ(page()->playButton()->text(), "Play");
    EXPECT_FALSE(page()->playButton()->isEnabled());
}

// ---- choosing by click, name, Enter, a typed path; listing again ----------

TEST_F(MidiFilePageTest, ASingleClickChoosesTheFileForConvert) {
    const std::string path = writeMidi("four.mid", fourTrackSong());
    writeMidi("other.mid", midiOfFormat(0));
    start();
    FileList* list = page()->fileList();
    const int row = rowOf("four.mid");
    // Stop here if the file isn't listed: for row -1 there is no item and so no place to click.
    ASSERT_GE(row, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    EXPECT_STREQ(settings().MidiFile, path.c_str());
    EXPECT_EQ(page()->fileBox()->text().toStdString(), path);
    EXPECT_EQ(page()->trackTexts(), (QStringList{"Tracks", "Conductor", "Piano", "Bass"}));
}

TEST_F(MidiFilePageTest, TypingTheStartOfANameGoesToThatEntry) {
    for (const char* name : {"alpha.mid", "bravo.mid", "charlie.mid"}) writeMidi(name, midiOfFormat(0));
    start();
    FileList* list = page()->fileList();
    list->setFocus();
    // Both letters must count as one search. If the second began a new one, it would look for a
    // name starting with r, and there is none.
    QTest::keyClicks(list, "br");
    EXPECT_EQ(list->entry(list->currentRow()).name, "bravo.mid");
    // Moving to an entry by typing chooses the file just as a click does.
    EXPECT_STREQ(settings().MidiFile, dir_.file("bravo.mid").c_str());
}

TEST_F(MidiFilePageTest, EnterOpensLikeADoubleClick) {
    fs::create_directories(dir_.path() / "sub");
    start();
    FileList* list = page()->fileList();
    // Making a directory the current entry doesn't open it, so the change checked below is the
    // work of the Enter key.
    list->setCurrentRow(rowOf("sub"));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(pageObject().directory(), dir_.file("sub"));
}

// A folder typed or pasted into the box is listed; a MIDI file is chosen and
// its folder listed; a relative path is taken from the folder listed; a path
// that leads nowhere is refused with the reason and stays to be mended.
TEST_F(MidiFilePageTest, ThePathBoxListsATypedFolderOrChoosesATypedFile) {
    fs::create_directories(dir_.path() / "songs/more");
    const std::string song = dir_.file("songs/four.mid");
    test::writeFile(song, fourTrackSong());
    start();
    QLineEdit* box = page()->fileBox();
    const auto type = [box](const std::string& text) { test::typePath(*box, text); };
    type(dir_.file("songs"));
    EXPECT_EQ(pageObject().directory(), dir_.file("songs"));
    EXPECT_EQ(contents(), (std::vector<std::string>{"more", "four.mid"}));
    EXPECT_EQ(box->text(), "") << "no file is chosen yet";
    // Relative to the folder now listed: \"more\" exists in songs but not in the directory the
    // program started in.
    type("more");
    EXPECT_EQ(pageObject().directory(), dir_.file("songs/more"));
    type(song);
    EXPECT_STREQ(settings().MidiFile, song.c_str());
    EXPECT_EQ(box->text().toStdString(), song);
    // The page showed songs/more when the file was typed, so it has to go back to the file's own
    // folder and select the file there.
    EXPECT_EQ(pageObject().directory(), dir_.file("songs"));
    EXPECT_EQ(page()->fileList()->entry(page()->fileList()->currentRow()).name, "four.mid");
    EXPECT_EQ(page()->trackTexts(), (QStringList{"Tracks", "Conductor", "Piano", "Bass"}));
    // Nothing has been reported so far, so the single message counted below belongs to gone.mid.
    EXPECT_TRUE(messages_.seen().empty());

    type(dir_.file("gone.mid"));
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "MIDI File Error");
    EXPECT_EQ(messages_.seen()[0].text, "Can't open the file " + dir_.file("gone.mid") + ": No such file or directory");
    // After a refusal the box and the settings differ on purpose: the box keeps the typed text,
    // while the file chosen before remains the one to convert.
    EXPECT_EQ(box->text().toStdString(), dir_.file("gone.mid"));
    EXPECT_STREQ(settings().MidiFile, song.c_str());
}

TEST_F(MidiFilePageTest, F5ListsTheFolderAgain) {
    writeMidi("first.mid", midiOfFormat(0));
    start();
    FileList* list = page()->fileList();
    list->setCurrentRow(rowOf("first.mid"));
    // Written after the page was listed, so the file is missing from the list until the folder is
    // read again.
    writeMidi("second.mid", midiOfFormat(0));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F5);
    EXPECT_EQ(contents(), (std::vector<std::string>{"first.mid", "second.mid"}));
    EXPECT_EQ(list->entry(list->currentRow()).name, "first.mid") << "the selection stays";
}

// The folder is watched: a file deleted or added elsewhere shows at once.
TEST_F(MidiFilePageTest, AChangeInTheFolderListsItAgain) {
    writeMidi("first.mid", midiOfFormat(0));
    writeMidi("gone.mid", midiOfFormat(0));
    start();
    // The spy is set up before the file is removed, so that no signal is missed.
    QSignalSpy relisted(page()->fileList(), &FileList::refreshed);
    fs::remove(dir_.file("gone.mid"));
    // The system reports the change in its own time, so the list is checked repeatedly for up to
    // 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(contents(), std::vector<std::string>{"first.mid"}, 10000);
    // One change may lead to more than one new listing, so the exact count is left open.
    EXPECT_GE(relisted.count(), 1);
}

// The page opens in the folder it showed at the last exit.
TEST_F(MidiFilePageTest, ThePageOpensWhereItWasLeft) {
    fs::create_directories(dir_.path() / "songs");
    start();
    open("songs");
    stop();
    EXPECT_NE(test::readTextFile(dir_.file("KORVEN.INI")).find("MidiFolder=" + dir_.file("songs")), std::string::npos);
    // The second run knows the folder only from the MidiFolder line written at the exit.
    start();
    EXPECT_EQ(pageObject().directory(), dir_.file("songs"));
    stop();
    fs::remove_all(dir_.path() / "songs"); // gone: the current directory again
    start();
    EXPECT_EQ(pageObject().directory(), dir_.path().string());
}

TEST_F(MidiFilePageTest, ScreenshotsOfATypedPath) {
    fs::create_directories(dir_.path() / "songs");
    test::writeFile(dir_.file("songs/four.mid"), fourTrackSong());
    writeMidi("other.mid", midiOfFormat(0));
    start();
    QLineEdit* box = page()->fileBox();
    box->setFocus();
    // The path is typed key by key without Enter, so the first picture shows it in the box before
    // it is taken. The Return key below then chooses the file.
    QTest::keyClicks(box, QString::fromStdString(dir_.file("songs/four.mid")));
    test::saveScreenshot(app().frame(), "midi-page-typed-path");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_STREQ(settings().MidiFile, dir_.file("songs/four.mid").c_str());
    test::saveScreenshot(app().frame(), "midi-page-typed-path-chosen");
}

// ---- the preview through fluidsynth's file driver ------------------------

class MidiPreviewPage : public MidiFilePageTest {
protected:
    // Without a SoundFont or the file driver the tests are skipped and not failed. A skip in
    // SetUp() also keeps the test body from running.
    void SetUp() override {
        if (!fs::exists(kDefaultSoundFont)) GTEST_SKIP() << "no General MIDI SoundFont installed";
        test::MidiWriter shortSong(96, 0);
        // At 96 ticks and 500000 microseconds a beat, 24 ticks last an eighth of a second, so the
        // end comes quickly.
        shortSong.track().tempo(500000).noteOn(1, 60, 100).wait(24).noteOff(1, 60);
        writeMidi("short.mid", shortSong.bytes());
        test::MidiWriter longSong(96, 0);
        // 96 * 200 ticks are 200 beats of half a second, 100 seconds in all, so the piece is still
        // playing when a test stops it or looks at it.
        longSong.track().tempo(500000).noteOn(1, 60, 100).wait(96 * 200).noteOff(1, 60);
        writeMidi("long.mid", longSong.bytes());
        MidiPreviewConfig config;
        // The file driver writes the sound to a file in the test directory, so no sound device is
        // needed.
        config.audioDrivers = {"file"};
        config.outputFile = dir_.file("preview.raw");
        start(config);
        // The button is enabled only if the preview has found an output, so it tells here whether
        // the driver is there.
        if (!page()->playButton()->isEnabled()) GTEST_SKIP() << "fluidsynth has no file driver";
    }
    void press() { QTest::mouseClick(page()->playButton(), Qt::LeftButton); }
};

TEST_F(MidiPreviewPage, PlayWithoutAChosenFileShowsThePlaybackError) {
    // No file has been chosen since the start, so playing can't begin and the button has to show
    // Play afterwards.
    press();
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "MIDI playback error");
    EXPECT_FALSE(messages_.seen()[0].text.empty());
    EXPECT_FALSE(messages_.seen()[0].showsHelp);
    EXPECT_FALSE(pageObject().playing());
    EXPECT_EQ(page()->playButton()->text(), "Play");
}

TEST_F(MidiPreviewPage, PlayThenStopResetsTheButton) {
    open("long.mid");
    press();
    // The text after << is evaluated only when the check fails, and then there is a first message
    // to show.
    ASSERT_TRUE(messages_.seen().empty()) << messages_.seen()[0].text;
    EXPECT_TRUE(pageObject().playing());
    EXPECT_EQ(page()->playButton()->text(), "Stop");
    press();
    EXPECT_FALSE(pageObject().playing());
    EXPECT_EQ(page()->playButton()->text(), "Play");
    // The page's own state and the player are checked separately, since the button could be reset
    // while the sound went on.
    EXPECT_FALSE(pageObject().preview().isPlaying());
}

TEST_F(MidiPreviewPage, TheEndOfTheFileResetsTheButton) {
    open("short.mid");
    // Set up before Play is pressed, because the file lasts only a moment. wait() then runs the
    // event loop until the signal arrives.
    QSignalSpy ended(&pageObject().preview(), &MidiPreview::finished);
    press();
    ASSERT_TRUE(pageObject().playing());
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_FALSE(pageObject().playing());
    EXPECT_EQ(page()->playButton()->text(), "Play");
}

TEST_F(MidiPreviewPage, APreviewPlaysOnWhileOtherPagesAreShown) {
    open("long.mid");
    press();
    click(kPages[Events - 1].button);
    EXPECT_TRUE(pageObject().playing());
    click(kPages[MidiFile - 1].button);
    // This is a new window, so its button must take its text from the preview still running and
    // not start out as Play.
    EXPECT_EQ(page()->playButton()->text(), "Stop");
    press();
    EXPECT_EQ(page()->playButton()->text(), "Play");
}

TEST_F(MidiPreviewPage, OpeningAnotherFileLetsThePreviewPlayOn) {
    open("long.mid");
    press();
    open("short.mid");
    // settings().MidiFile names the file chosen, not the one heard: here it is short.mid while
    // long.mid plays on.
    EXPECT_STREQ(settings().MidiFile, dir_.file("short.mid").c_str());
    EXPECT_TRUE(pageObject().playing());
}

// ---- the preview through fluidsynth's SDL driver -------------------------

// Where only SDL can make sound (here SDL's dummy driver), the preview plays
// through fluidsynth's SDL driver, which opens nothing unless the program has
// initialised SDL's audio.
TEST(MidiPreviewSdl, PlaysThroughSdlAudio) {
    if (!fs::exists(kDefaultSoundFont)) GTEST_SKIP() << "no General MIDI SoundFont installed";
    // A null value means that the variable was not set, which differs from set but empty. The end
    // of the test relies on this to put back the earlier state.
    const QByteArray previous = qgetenv("SDL_AUDIODRIVER");
    // Set before the preview is created, so that SDL finds the dummy driver when its audio is
    // initialised.
    qputenv("SDL_AUDIODRIVER", "dummy");
    test::TempDir dir;
    test::MidiWriter song(96, 0);
    song.track().tempo(500000).noteOn(1, 60, 100).wait(96 * 200).noteOff(1, 60);
    const std::string path = dir.file("song.mid");
    test::writeFile(path, song.bytes());
    {
        // The inner block ends the preview before the environment is restored and before the
        // directory with the song is removed.
        MidiPreviewConfig config;
        config.audioDrivers = {"sdl2"};
        MidiPreview preview(config);
        EXPECT_TRUE(preview.hasOutputDevice());
        std::string error;
        EXPECT_TRUE(preview.play(path, error)) << error;
        EXPECT_TRUE(preview.isPlaying());
        // Created after play() has succeeded, so it counts just what stop() sends.
        QSignalSpy ended(&preview, &MidiPreview::finished);
        preview.stop();
        // Stopping sends finished as well, not just the end of the file. It must come once and
        // within stop() itself, as no event loop runs in between.
        EXPECT_EQ(ended.count(), 1);
        EXPECT_FALSE(preview.isPlaying());
    }
    // Later tests in the same process see the variable as it was, removed again if it had not been
    // set.
    if (previous.isNull()) qunsetenv("SDL_AUDIODRIVER");
    else qputenv("SDL_AUDIODRIVER", previous);
}
