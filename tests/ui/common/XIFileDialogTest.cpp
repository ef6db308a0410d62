// The instrument browser driven through its real widgets: what it lists,
// what it shows of the file opened in it, its in-dialog failures and what
// it hands back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "BrowseTestSupport.h"
#include "fixtures/InstrumentFixtures.h"
#include "fixtures/TempDir.h"
#include "fixtures/WaveWriter.h"
#include "ui/common/FileLister.h"
#include "ui/common/XIFileDialog.h"

using namespace korven;
using namespace korven::ui;
namespace fs = std::filesystem;

namespace {

// Mixes 16-bit and 8-bit samples and leaves the middle one without a name, so the names shown
// can't simply be counted off against the samples.
std::vector<uint8_t> pianoXi() {
    return test::makeXi({test::xiSample16({0, 100, -100}, "low"), test::xiSample8({1, 2, 3}, ""),
                         test::xiSample8({4, 5, 6}, "high")},
                        "Grand Piano");
}

// Each wave carries its own name apart from the instrument's, and the two differ in sample width.
std::vector<uint8_t> stringsPat() {
    test::PatWave low = test::patWave16({0, 1000, -1000});
    low.name = "lowstr";
    test::PatWave high = test::patWave8({0, 10, -10});
    high.name = "highstr";
    return test::makePat({low, high}, "Slow Strings");
}

// The one name in this file has to serve twice: the browser shows it as the instrument and again
// as its only sample.
std::vector<uint8_t> voiceSmp() {
    test::SmpSpec smp;
    smp.name = "Choir Aah";
    smp.values = {0, 5, -5};
    return test::makeSmp(smp);
}

// The first note range ends at note 48 and keeps the default sample number; the second points to
// sample 2, the number given to "saw" above. Both samples are therefore reached through a range.
std::vector<uint8_t> leadIst() {
    test::IstSpec ist;
    ist.name = "Square Lead";
    test::IstSample first = test::istSample({1, 2, 3});
    first.name = "square";
    test::IstSample second = test::istSample({4, 5, 6}, test::IstPacking::None, false, 2);
    second.name = "saw";
    ist.samples = {first, second};
    test::IstNote low;
    low.lastNote = 48;
    test::IstNote high;
    high.sampleNumber = 2;
    ist.notes = {low, high}; // each note range counts as a sample
    return test::makeIst(ist);
}

// One directory with an instrument of each format, files of other kinds and
// a subdirectory.
struct InstrumentFolder {
    // Has to come before the path, which is initialised from it.
    test::TempDir dir;
    std::string path = dir.path().string();

    InstrumentFolder() {
        test::writeFile(dir.file("piano.xi"), pianoXi());
        test::writeFile(dir.file("strings.pat"), stringsPat());
        test::writeFile(dir.file("voice.smp"), voiceSmp());
        test::writeFile(dir.file("lead.ist"), leadIst());
        test::writeTextFile(dir.file("notes.txt"), "not an instrument");
        // A proper WAVE, but no instrument: it is here to be left out of the list, like the text
        // file.
        test::WaveWriter().format(1, 22050, 16).data16({0, 1, 2}).writeTo(dir.file("kick.wav"));
        fs::create_directories(dir.path() / "kits");
        // The subfolder holds a single XI under a name not used above, so a listing of it can't be
        // mistaken for one of its parent.
        test::writeFile((dir.path() / "kits" / "drums.xi").string(), test::makeXi({test::xiSample8({1})}, "Kit"));
        forgetRootDirectories();
    }
};

QString text(const std::string& s) { return QString::fromStdString(s); }

} // namespace

TEST(XIFileDialog, ListsInstrumentFilesOfEveryFormatOrOnlyXi) {
    InstrumentFolder folder;
    std::string any = folder.path + "/";
    // The last argument picks the filter: 0 lists every instrument format, 1 only XI files. The
    // path is a named string because the dialog writes the choice back into it.
    XIFileDialog programs(nullptr, any, "Select an instrument for MIDI Prog 5", 0);
    EXPECT_EQ(test::entryNames(*programs.fileList(), EntryKind::File),
              (std::vector<std::string>{"lead.ist", "piano.xi", "strings.pat", "voice.smp"}));
    EXPECT_EQ(test::entryNames(*programs.fileList(), EntryKind::Subdirectory), std::vector<std::string>{"kits"});
    EXPECT_EQ(programs.windowTitle(), "Select an instrument for MIDI Prog 5");

    // A second string, so that the two dialogs, both alive here, don't write into the same buffer.
    std::string xi = folder.path + "/";
    XIFileDialog drums(nullptr, xi, "Select an instrument for DRUM XI 1", 1);
    EXPECT_EQ(test::entryNames(*drums.fileList(), EntryKind::File), std::vector<std::string>{"piano.xi"});
    ASSERT_TRUE(test::openEntry(*drums.fileList(), "kits"));
    // Opening a folder entry moves the dialog there; the directory is given without a closing
    // slash.
    EXPECT_EQ(drums.directory(), folder.path + "/kits");
    EXPECT_EQ(test::entryNames(*drums.fileList(), EntryKind::File), std::vector<std::string>{"drums.xi"});
}

namespace {

// What the browser shows for one file. The samples leave out the heading, which the test puts in
// front.
struct ContentsCase {
    const char* file;
    const char* format;
    const char* instrument;
    QStringList samples;
};

// Lets GoogleTest name a failing case by its file; it is found only while it shares the struct's
// namespace.
void PrintTo(const ContentsCase& c, std::ostream* os) { *os << c.file; }

class XIFileDialogContents : public ::testing::TestWithParam<ContentsCase> {};

} // namespace

TEST_P(XIFileDialogContents, OpeningAFileShowsItsFormatInstrumentAndSampleNames) {
    const ContentsCase& c = GetParam();
    InstrumentFolder folder;
    test::MessageCatcher messages;
    std::string file = folder.path + "/";
    XIFileDialog dialog(nullptr, file, "Select an instrument for MIDI Prog 0", 0);
    ASSERT_TRUE(test::openEntry(*dialog.fileList(), c.file));

    const std::string path = folder.path + "/" + c.file;
    EXPECT_EQ(file, path) << "the caller's buffer holds the file at once";
    EXPECT_EQ(dialog.fileBox()->text(), text(path));
    EXPECT_EQ(dialog.formatBox()->text(), c.format);
    EXPECT_EQ(dialog.instrumentBox()->text(), c.instrument);
    // The heading is the first line of the list even when no sample follows, so sample names start
    // at index 1.
    EXPECT_EQ(dialog.sampleTexts(), QStringList{"Samples"} + c.samples);
    EXPECT_TRUE(messages.seen().empty());
}

// Sample names keep the order of the file and are not sorted: "low" comes before "high", and
// "square" before "saw".
INSTANTIATE_TEST_SUITE_P(
    EveryFormat, XIFileDialogContents,
    ::testing::Values(
        // The second XI sample has no name and is not listed.
        ContentsCase{"piano.xi", "FastTracker 2 XI", "Grand Piano", {"low", "high"}},
        ContentsCase{"strings.pat", "Gravis UltraSound PAT", "Slow Strings", {"lowstr", "highstr"}},
        ContentsCase{"voice.smp", "SampleVision SMP", "Choir Aah", {"Choir Aah"}},
        ContentsCase{"lead.ist", "DigiTrakker IST", "Square Lead", {"square", "saw"}}));

TEST(XIFileDialog, AnInitialFileStaysChosenAndIsShownAtOnce) {
    InstrumentFolder folder;
    // With a file name at the end the file is read while the dialog is being built. A path that
    // ends in a slash starts with no choice.
    std::string file = folder.path + "/piano.xi";
    XIFileDialog dialog(nullptr, file, "Select an instrument for MIDI Prog 0", 0);
    EXPECT_EQ(dialog.directory(), folder.path);
    EXPECT_EQ(file, folder.path + "/piano.xi");
    EXPECT_EQ(dialog.fileBox()->text(), text(file));
    EXPECT_EQ(dialog.formatBox()->text(), "FastTracker 2 XI");
    EXPECT_EQ(dialog.sampleTexts(), (QStringList{"Samples", "low", "high"}));
}

TEST(XIFileDialog, AnInitialFileInAMissingDirectoryStartsInTheCurrentDirectoryWithNothingChosen) {
    InstrumentFolder folder;
    // The current directory is made kits and not the folder itself, so that the place fallen back
    // to can be recognised by its one file.
    test::CurrentDirectory cwd(folder.dir.path() / "kits");
    std::string file = folder.path + "/gone/piano.xi";
    XIFileDialog dialog(nullptr, file, "Select an instrument for MIDI Prog 0", 0);
    EXPECT_EQ(dialog.directory(), folder.path + "/kits");
    // The caller's string is emptied as well; the path that led nowhere is not kept.
    EXPECT_EQ(file, "");
    EXPECT_EQ(dialog.fileBox()->text(), "");
    EXPECT_EQ(dialog.formatBox()->text(), "");
    EXPECT_EQ(dialog.sampleTexts(), QStringList{"Samples"});
    EXPECT_EQ(test::entryNames(*dialog.fileList(), EntryKind::File), std::vector<std::string>{"drums.xi"});

    // Execute() as the caller runs it: OK hands back the empty choice.
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::mouseClick(dialog.control<QPushButton>(1), Qt::LeftButton); });
    // A result of 1 does not prove that a file was chosen, so a caller also has to check for an
    // empty path.
    EXPECT_EQ(dialog.Execute(), 1);
    EXPECT_EQ(file, "");
}

namespace {

// A file that can't be fully read, and how far the browser still gets with it: the format, then
// the instrument, then the samples.
struct FailureCase {
    const char* name;
    std::vector<uint8_t> bytes; // nothing written when empty
    const char* formatText;
    const char* instrument;
    QStringList samples;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name << " (" << c.formatText << ")"; }

class XIFileDialogFailures : public ::testing::TestWithParam<FailureCase> {};

} // namespace

// Failures stay inside the dialog; the file stays chosen and OK takes it.
TEST_P(XIFileDialogFailures, AreShownInTheDialogAndTheFileStaysChosen) {
    const FailureCase& c = GetParam();
    InstrumentFolder folder;
    test::MessageCatcher messages;
    const std::string path = folder.dir.file(c.name);
    // With no bytes given, missing.xi really is absent, while notes.txt is already in the folder
    // from its constructor.
    if (!c.bytes.empty()) test::writeFile(path, c.bytes);
    // A separate copy, because the dialog may write to this string, and the original is needed to
    // compare with at the end.
    std::string file = path;
    XIFileDialog dialog(nullptr, file, "Select an instrument for MIDI Prog 0", 0);
    EXPECT_EQ(dialog.formatBox()->text(), c.formatText);
    EXPECT_EQ(dialog.instrumentBox()->text(), c.instrument);
    EXPECT_EQ(dialog.sampleTexts(), QStringList{"Samples"} + c.samples);

    dialog.show();
    // The dialog is shown without Execute(), so the click is handled at once and the outcome is
    // read from result().
    QTest::mouseClick(dialog.control<QPushButton>(1), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(file, path);
    EXPECT_TRUE(messages.seen().empty()) << "no message box";
}

namespace {

// Announces two waves but holds one. The header is whole, so the format and the name can be read
// before the second wave turns out to be missing.
std::vector<uint8_t> patWithMissingWave() {
    test::PatSpec pat;
    pat.name = "Broken Patch";
    pat.waves = {test::patWave16({0, 1, 2})};
    pat.waveCount = 2;
    return test::makePat(pat);
}

} // namespace

// The three stop at different points: the file can't be opened, its format isn't known, or its
// contents break off. In the last case the marker takes the place of the sample names, including
// that of the one wave present.
INSTANTIATE_TEST_SUITE_P(
    Cases, XIFileDialogFailures,
    ::testing::Values(FailureCase{"missing.xi", {}, "Can't open the file", "", {}},
                      FailureCase{"notes.txt", {}, "Unrecognized file format", "", {}},
                      FailureCase{"broken.pat", patWithMissingWave(), "Gravis UltraSound PAT", "Broken Patch",
                                  {"** CORRUPT FILE **"}}));

TEST(XIFileDialog, EscapeCancelsWith2) {
    InstrumentFolder folder;
    std::string file = folder.path + "/piano.xi";
    XIFileDialog dialog(nullptr, file, "Select an instrument for DRUM XI 1", 1);
    // Queued before Execute() blocks, so the key press reaches the dialog from within its event
    // loop.
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(dialog.Execute(), 2);
}

TEST(XIFileDialog, NamesThatAreNotUtf8AreShownAsLatin1) {
    InstrumentFolder folder;
    // The byte 0xFB can't occur in UTF-8, and in Latin-1 it is u with a circumflex. The hex escape
    // ends by itself because the letter t after it is no hex digit.
    test::writeFile(folder.dir.file("flute.xi"), test::makeXi({test::xiSample8({1}, "Fl\xfbte 2")}, "Fl\xfbte"));
    std::string file = folder.dir.file("flute.xi");
    XIFileDialog dialog(nullptr, file, "Select an instrument for MIDI Prog 73", 0);
    // The same letter as U+00FB, which the source text holds as two UTF-8 bytes, so both spellings
    // must end up as one and the same string.
    EXPECT_EQ(dialog.instrumentBox()->text(), QString::fromUtf8("Fl\u00fbte"));
    EXPECT_EQ(dialog.sampleTexts(), (QStringList{"Samples", QString::fromUtf8("Fl\u00fbte 2")}));
}

// Real patches from the freepats package: every .pat of the melodic set is
// listed, nothing else.
TEST(XIFileDialog, ListsTheFreepatsPatches) {
    const fs::path tones = "/usr/share/midi/freepats/Tone_000";
    // The package is optional, so a machine without it skips the test instead of failing it.
    if (!fs::is_directory(tones)) GTEST_SKIP() << "freepats is not installed";
    std::vector<std::string> patches;
    for (const auto& entry : fs::directory_iterator(tones))
        if (entry.path().extension() == ".pat") patches.push_back(entry.path().filename().string());
    // A directory iterator gives names in no set order, while the browser lists them sorted; both
    // have to agree for the comparison.
    std::sort(patches.begin(), patches.end());

    forgetRootDirectories();
    std::string file = (tones / patches.front()).string();
    XIFileDialog dialog(nullptr, file, "Select an instrument for MIDI Prog 0", 0);
    EXPECT_EQ(test::entryNames(*dialog.fileList(), EntryKind::File), patches);
    EXPECT_EQ(dialog.formatBox()->text(), "Gravis UltraSound PAT");
    // More than one line means the heading and at least one sample name.
    EXPECT_GT(dialog.sampleTexts().size(), 1);
    // value() returns an empty string when the index is out of range, so this can't crash even if
    // the check above has failed.
    EXPECT_NE(dialog.sampleTexts().value(1), kCorruptInstrumentEntry);
}

// Enter on a file opens it and, through the default button, hands it back;
// on a folder it opens the folder and the dialog stays.
TEST(XIFileDialog, EnterOnAFileChoosesItAndOnAFolderOpensIt) {
    InstrumentFolder folder;
    std::string file = folder.path + "/";
    XIFileDialog dialog(nullptr, file, "Select an instrument for MIDI Prog 0", 0);
    std::string listedAfterFolder;
    // All key presses run inside Execute(). The first Return must leave the dialog open, or the
    // second selection would never take effect.
    QTimer::singleShot(0, &dialog, [&] {
        FileList* list = dialog.fileList();
        // Looks for the name among the entries and passes over roots, so a root with the same name
        // can't be picked by mistake. Without a match the current row stays as it was.
        const auto select = [list](const std::string& name) {
            for (int row = 0; row < list->count(); ++row)
                if (list->entry(row).name == name && !list->entry(row).isRoot()) list->setCurrentRow(row);
        };
        list->setFocus();
        select("kits");
        // The folder is opened while the key press is being handled, so the new directory can be
        // read on the next line and the list already holds the files of kits.
        QTest::keyClick(list, Qt::Key_Return);
        listedAfterFolder = dialog.directory();
        select("drums.xi");
        QTest::keyClick(list, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.Execute(), 1);
    EXPECT_EQ(listedAfterFolder, folder.path + "/kits");
    EXPECT_EQ(file, folder.path + "/kits/drums.xi");
}

// A folder typed into the box is listed and the dialog stays; a file is
// chosen, shown and selected in the list of its folder; Enter on the file
// shown then hands it back through OK.
TEST(XIFileDialog, ThePathBoxListsATypedFolderOrChoosesATypedFile) {
    InstrumentFolder folder;
    std::string file = folder.path + "/";
    XIFileDialog dialog(nullptr, file, "Select an instrument for MIDI Prog 0", 0);
    test::MessageCatcher messages;
    QTimer::singleShot(0, &dialog, [&] {
        QLineEdit* box = dialog.fileBox();
        // Without a closing slash: the name is recognised as a folder because it exists as one
        // below the folder listed.
        test::typePath(*box, "kits");
        EXPECT_EQ(dialog.directory(), folder.path + "/kits");
        EXPECT_EQ(test::entryNames(*dialog.fileList(), EntryKind::File), std::vector<std::string>{"drums.xi"});
        EXPECT_EQ(box->text(), "") << "no file is chosen yet";
        EXPECT_TRUE(dialog.isVisible()) << "Enter on a typed folder doesn't press OK";

        // A full path works from any folder. The list goes back to the parent, where piano.xi is
        // then selected.
        test::typePath(*box, folder.path + "/piano.xi");
        EXPECT_EQ(dialog.directory(), folder.path);
        EXPECT_EQ(dialog.chosenFile(), folder.path + "/piano.xi");
        EXPECT_EQ(box->text().toStdString(), folder.path + "/piano.xi");
        EXPECT_EQ(dialog.fileList()->entry(dialog.fileList()->currentRow()).name, "piano.xi");
        EXPECT_EQ(dialog.formatBox()->text(), "FastTracker 2 XI");
        EXPECT_EQ(dialog.instrumentBox()->text(), "Grand Piano");
        EXPECT_TRUE(dialog.isVisible());

        // The box now holds the file already chosen, so this Return has nothing new to take and
        // goes on to OK.
        QTest::keyClick(box, Qt::Key_Return);
        QTimer::singleShot(0, &dialog, [&] {
            if (dialog.isVisible()) dialog.done(3); // Enter did not close it
        });
    });
    // Gives 1 only if that last Return pressed OK; the fallback above would end the dialog with 3.
    EXPECT_EQ(dialog.Execute(), 1);
    EXPECT_EQ(file, folder.path + "/piano.xi");
    EXPECT_TRUE(messages.seen().empty());
}

namespace {

// A typed path, the filter the dialog runs with, and the words expected in place of the format.
struct TypedPathCase {
    int16_t xiOnly;
    const char* name;  // typed into the box, from the folder shown
    const char* shown; // in the format box
};

void PrintTo(const TypedPathCase& c, std::ostream* os) { *os << c.name << (c.xiOnly ? " (XI only)" : ""); }

class XIFileDialogTypedPaths : public ::testing::TestWithParam<TypedPathCase> {};

} // namespace

// A typed path that can't be taken is said so in the format box, like every
// failure of the browser; the list, the file chosen and the typed text stay.
TEST_P(XIFileDialogTypedPaths, APathThatCantBeTakenIsShownInTheFormatBox) {
    const TypedPathCase& c = GetParam();
    InstrumentFolder folder;
    // A file is chosen at the start, so that there is a choice for the failed path to leave alone.
    std::string file = folder.path + "/piano.xi";
    XIFileDialog dialog(nullptr, file, "Select an instrument", c.xiOnly);
    test::MessageCatcher messages;
    const std::vector<std::string> listed = test::entryNames(*dialog.fileList(), EntryKind::File);
    test::typePath(*dialog.fileBox(), c.name);
    // The error takes the place of the chosen file's format, and its instrument and samples are
    // cleared too. The file itself stays chosen, so the boxes no longer describe what OK would
    // hand back.
    EXPECT_EQ(dialog.formatBox()->text(), c.shown);
    EXPECT_EQ(dialog.instrumentBox()->text(), "");
    EXPECT_EQ(dialog.sampleTexts(), QStringList{kSamplesHeading});
    EXPECT_EQ(dialog.fileBox()->text(), c.name);
    EXPECT_EQ(dialog.chosenFile(), folder.path + "/piano.xi");
    EXPECT_EQ(dialog.directory(), folder.path);
    EXPECT_EQ(test::entryNames(*dialog.fileList(), EntryKind::File), listed);
    EXPECT_TRUE(messages.seen().empty()) << "no message box";
}

// The second case has an existing folder but a missing file. strings.pat is a readable instrument
// and is refused only because the dialog was opened for XI files.
INSTANTIATE_TEST_SUITE_P(Cases, XIFileDialogTypedPaths,
                         ::testing::Values(TypedPathCase{0, "gone.xi", kCantOpenInstrumentText},
                                           TypedPathCase{0, "kits/gone", kCantOpenInstrumentText},
                                           TypedPathCase{0, "notes.txt", kUnrecognizedFormatText},
                                           TypedPathCase{1, "strings.pat", kNotXiText}));

// OK takes a path typed but not entered: a folder is listed and the dialog
// stays, a file is handed back.
TEST(XIFileDialog, OkTakesAPathTypedButNotEntered) {
    InstrumentFolder folder;
    std::string file = folder.path + "/";
    XIFileDialog dialog(nullptr, file, "Select an instrument for DRUM XI 1", 1);
    bool stayedForFolder = false;
    // Both clicks on OK happen inside Execute(): the first only lists the folder, the second ends
    // the dialog.
    QTimer::singleShot(0, &dialog, [&] {
        auto* ok = dialog.control<QPushButton>(1);
        test::typePath(*dialog.fileBox(), folder.path + "/kits", false);
        QTest::mouseClick(ok, Qt::LeftButton);
        stayedForFolder = dialog.isVisible() && dialog.directory() == folder.path + "/kits";
        // A bare name, which leads to the right file only because the first OK made kits the
        // folder listed.
        test::typePath(*dialog.fileBox(), "drums.xi", false);
        QTest::mouseClick(ok, Qt::LeftButton);
        // Ends the dialog with 3 if OK has left it open, so the test fails on the result instead
        // of waiting for ever.
        QTimer::singleShot(0, &dialog, [&] {
            if (dialog.isVisible()) dialog.done(3);
        });
    });
    EXPECT_EQ(dialog.Execute(), 1);
    EXPECT_TRUE(stayedForFolder);
    EXPECT_EQ(file, folder.path + "/kits/drums.xi");
}
