/*
 * Builds a small directory tree on disk, has it listed into a FileList and compares the rows as
 * coded text: a digit for the kind, a digit for the depth, then the name. The tests then select a
 * row and open it through OpenFileListEntry, which changes the caller's path and lists again for a
 * directory, or returns the path of a file. The directory last shown under a root is remembered
 * outside the list and the fixture, so each new Tree clears that memory first. The remaining tests
 * cover how the list asks to be opened and the pictures it paints.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "fixtures/TempDir.h"
#include "ui/common/FileList.h"
#include "ui/common/FileListBitmaps.h"
#include "ui/common/FileLister.h"

using namespace korven;
using namespace korven::ui;
namespace fs = std::filesystem;

namespace {

// A fixture tree, listed under its own root so that the entries do not
// depend on where the temporary directory lives:
//   <root>/midi/songs/{b, a_x, a-x, ab, notes.txt, .hidden, fifo}
//   <root>/midi/songs/{zeta/, alpha/, .git/}
//   <root>/ab/abc/, <root>/a/x/a/x/
struct Tree {
    // Declared in this order because root is read from dir, and roots copies root.
    test::TempDir dir;
    std::string root = dir.path().string();
    std::vector<FilesystemRoot> roots{{"/", RootKind::Fixed}, {root, RootKind::Removable}};
    std::vector<std::string> filtered; // paths the filter was asked about

    Tree() {
        const fs::path songs = dir.path() / "midi" / "songs";
        fs::create_directories(songs / "zeta");
        fs::create_directories(songs / "alpha");
        fs::create_directories(songs / ".git");
        for (const char* name : {"b", "a_x", "a-x", "ab", "notes.txt", ".hidden"}) test::writeTextFile((songs / name).string(), "x");
        // A fifo is neither a regular file nor a directory, so it must stay out of the rows and
        // never reach the filter.
        mkfifo((songs / "fifo").c_str(), 0600);
        fs::create_directories(dir.path() / "ab" / "abc");
        fs::create_directories(dir.path() / "a" / "x" / "a" / "x");
        // The last directories are kept beyond one list. Without this call, a root opened here
        // could lead to a directory remembered from an earlier test.
        forgetRootDirectories();
    }

    std::string path(const std::string& relative) const { return root + "/" + relative; }

    // The returned function holds a pointer to this Tree, so the Tree must outlive it. It notes
    // each path before judging it, so rejected files are recorded as well. The length test comes
    // first because size() - 4 would wrap around for a shorter path and compare() would throw.
    FileFilter filter() {
        return [this](const std::string& p) {
            filtered.push_back(p);
            return p.size() < 4 || p.compare(p.size() - 4, 4, ".txt") != 0;
        };
    }

    std::vector<std::string> texts(const FileList& list) const {
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i) out.push_back(list.codedText(i).toStdString());
        return out;
    }

    // ASSERT_GE leaves only this helper, not the test that called it: after a missing row the test
    // is marked as failed but runs on with the old selection.
    void select(FileList& list, const std::string& text) const { ASSERT_GE(list.selectText(QString::fromStdString(text)), 0) << text; }
};

} // namespace

TEST(FileLister, ListsRootsPathComponentsDirectoriesAndFilteredFiles) {
    Tree t;
    FileList list;
    FileLister(list, t.path("midi/songs"), t.filter(), t.roots);
    // "42songs" is kind 4, a component of the path, at depth 2; what lies inside it therefore has
    // depth 3, as in "53alpha" and "63ab". The hidden entries, the fifo and the rejected notes.txt
    // have no row. In byte order '-' (0x2D) comes before '_' (0x5F), and that before 'b' (0x62).
    EXPECT_EQ(t.texts(list), (std::vector<std::string>{
                                 "20/", "10" + t.root, "41midi", "42songs", "53alpha", "53zeta",
                                 "63a-x", "63a_x", "63ab", "63b", // byte order of the names
                             }));
    // The filter sees full paths of regular, visible files only.
    std::vector<std::string> asked = t.filtered;
    // Sorted so that the test does not depend on the order in which the filter was asked.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{t.path("midi/songs/a-x"), t.path("midi/songs/a_x"), t.path("midi/songs/ab"),
                                               t.path("midi/songs/b"), t.path("midi/songs/notes.txt")}));
}

TEST(FileLister, AtARootThereAreNoPathComponents) {
    Tree t;
    FileList list;
    // The slash at the end must not count as a further level: no row of kind 4 appears and the
    // subdirectories start at depth 1.
    FileLister(list, t.root + "/", t.filter(), t.roots);
    EXPECT_EQ(t.texts(list), (std::vector<std::string>{"20/", "10" + t.root, "51a", "51ab", "51midi"}));
    // Rows 0 and 1 are the two roots, so row 2 is the first subdirectory, "51a".
    const FileListEntry a = list.entry(2);
    EXPECT_EQ(a.kind, EntryKind::Subdirectory);
    EXPECT_EQ(a.depth, 1);
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(a.path, t.path("a"));
}

TEST(FileLister, AnEmptyDirectoryListsOnlyRootsAndPath) {
    Tree t;
    FileList list;
    FileLister(list, t.path("ab/abc"), t.filter(), t.roots);
    EXPECT_EQ(t.texts(list), (std::vector<std::string>{"20/", "10" + t.root, "41ab", "42abc"}));
}

TEST(FileLister, KeepsTheSelectionWhenTheSameEntryIsListedAgain) {
    Tree t;
    FileList list;
    FileLister(list, t.path("midi"), t.filter(), t.roots);
    t.select(list, "10" + t.root);
    FileLister(list, t.path("midi/songs"), t.filter(), t.roots);
    ASSERT_GE(list.selectedRow(), 0);
    EXPECT_EQ(list.codedText(list.selectedRow()).toStdString(), "10" + t.root);

    // "53zeta" is a row only while songs is shown. The listing of midi has no such entry, so
    // nothing stays selected, rather than some other row at the same place.
    t.select(list, "53zeta");
    FileLister(list, t.path("midi"), t.filter(), t.roots);
    EXPECT_EQ(list.selectedRow(), -1);
}

TEST(OpenFileListEntry, SubdirectoryComponentsAndFiles) {
    Tree t;
    FileList list;
    std::string path = t.path("midi");
    FileLister(list, path, t.filter(), t.roots);

    t.select(list, "52songs");
    // No value means that no file was chosen; the move to another directory shows in path, which
    // is passed in and out.
    EXPECT_EQ(OpenFileListEntry(list, path, t.filter(), t.roots), std::nullopt);
    EXPECT_EQ(path, t.path("midi/songs"));
    // The same directory was "52songs" as a subdirectory and is "42songs" now that it is part of
    // the path: the kind changes, the depth does not.
    EXPECT_EQ(list.codedText(3).toStdString(), "42songs");

    // A file is returned and the list stays as it is.
    const int rows = list.count();
    t.select(list, "63ab");
    EXPECT_EQ(OpenFileListEntry(list, path, t.filter(), t.roots), t.path("midi/songs/ab"));
    EXPECT_EQ(path, t.path("midi/songs"));
    EXPECT_EQ(list.count(), rows);

    // The directory shown: nothing happens.
    t.select(list, "42songs");
    OpenFileListEntry(list, path, t.filter(), t.roots);
    EXPECT_EQ(path, t.path("midi/songs"));

    // Going up by a component.
    t.select(list, "41midi");
    OpenFileListEntry(list, path, t.filter(), t.roots);
    EXPECT_EQ(path, t.path("midi"));
    EXPECT_EQ(t.texts(list), (std::vector<std::string>{"20/", "10" + t.root, "41midi", "52songs"}));
}

TEST(OpenFileListEntry, ComponentsAreMatchedByTheirPlaceInThePath) {
    Tree t;
    FileList list;
    std::string path = t.path("ab/abc");
    FileLister(list, path, t.filter(), t.roots);
    // "ab" is also the beginning of "abc", so finding a component by its text alone could cut the
    // path at the wrong one.
    t.select(list, "42abc");
    OpenFileListEntry(list, path, t.filter(), t.roots);
    EXPECT_EQ(path, t.path("ab/abc"));
    t.select(list, "41ab");
    OpenFileListEntry(list, path, t.filter(), t.roots);
    EXPECT_EQ(path, t.path("ab"));

    // Repeated names: the third level "a" is a/x/a, not the first "a".
    path = t.path("a/x/a/x");
    FileLister(list, path, t.filter(), t.roots);
    // The components of this path are 41a, 42x, 43a and 44x; only the depth digit tells the two
    // called "a" apart.
    t.select(list, "43a");
    OpenFileListEntry(list, path, t.filter(), t.roots);
    EXPECT_EQ(path, t.path("a/x/a"));
}

TEST(OpenFileListEntry, RootsGoToTheirRootOrTheirLastDirectory) {
    Tree t;
    FileList list;
    std::string path = t.path("midi/songs");
    FileLister(list, path, t.filter(), t.roots);

    // The root being shown: to its top.
    t.select(list, "10" + t.root);
    OpenFileListEntry(list, path, t.filter(), t.roots);
    EXPECT_EQ(path, t.root);
    EXPECT_EQ(list.codedText(list.selectedRow()).toStdString(), "10" + t.root);

    // Down again, then to the other root and back: back where we were.
    t.select(list, "51midi");
    OpenFileListEntry(list, path, t.filter(), t.roots);
    ASSERT_EQ(path, t.path("midi"));
    t.select(list, "20/");
    // The fixture root lies under "/" too, so the path shown before belongs to both roots by its
    // text. It must still be remembered for the fixture root alone.
    OpenFileListEntry(list, path, t.filter(), t.roots);
    // rfind with position 0 looks only at the start of the string and gives 0 exactly when path
    // begins with the fixture root.
    EXPECT_NE(path.rfind(t.root, 0), 0u) << "under / but outside the fixture root: " << path;
    t.select(list, "10" + t.root);
    OpenFileListEntry(list, path, t.filter(), t.roots);
    EXPECT_EQ(path, t.path("midi"));
}

TEST(OpenFileListEntry, ARootThatCannotBeOpenedChangesNothing) {
    Tree t;
    std::vector<FilesystemRoot> roots = t.roots;
    // This directory is never created, so the row can be selected but there is nothing to open
    // behind it.
    roots.push_back({t.path("gone"), RootKind::Removable}); // a medium that was taken out
    FileList list;
    std::string path = t.path("midi");
    FileLister(list, path, t.filter(), roots);
    // Taken before the attempt, so that the rows can be compared as a whole and not just counted.
    const auto before = t.texts(list);
    t.select(list, "10" + t.path("gone"));
    EXPECT_EQ(OpenFileListEntry(list, path, t.filter(), roots), std::nullopt);
    EXPECT_EQ(path, t.path("midi"));
    EXPECT_EQ(t.texts(list), before);
}

TEST(OpenFileListEntry, NothingSelectedDoesNothing) {
    Tree t;
    FileList list;
    std::string path = t.path("midi");
    FileLister(list, path, t.filter(), t.roots);
    list.clearSelection();
    EXPECT_EQ(OpenFileListEntry(list, path, t.filter(), t.roots), std::nullopt);
    EXPECT_EQ(path, t.path("midi"));
}

TEST(FileList, SpaceBarAndDoubleClickAskToOpen) {
    Tree t;
    FileList list;
    list.resize(200, 200);
    FileLister(list, t.path("midi"), t.filter(), t.roots);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The spy must exist before the key is pressed, as it counts only signals sent after it was
    // connected.
    QSignalSpy spy(&list, &FileList::openRequested);
    t.select(list, "52songs");
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(spy.count(), 0); // posted, not sent
    // wait() runs the event loop, which is what delivers the posted request.
    EXPECT_TRUE(spy.wait(1000));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(list.codedText(list.selectedRow()).toStdString(), "52songs");

    // Row 2 is "41midi", after the two roots; a different row from the one opened by key, so the
    // selection has to move.
    const QPoint centre = list.visualItemRect(list.item(2)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    // One from the space bar and one from the mouse: the single click selects but does not ask to
    // open.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(list.selectedRow(), 2);
}

TEST(FileList, PaintsIndentedBitmapsOnTheItemsBottomRow) {
    Tree t;
    FileList list;
    list.resize(240, 200);
    FileLister(list, t.path("midi"), t.filter(), t.roots);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QImage image = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Row 3 is "52songs": a closed folder at 10 * 2 + 2 pixels.
    const QRect item = list.visualItemRect(list.item(3));
    const QImage& folder = fileListBitmap(kClosedFolderBitmap);
    ASSERT_EQ(folder.size(), QSize(15, 13));
    EXPECT_GE(item.height(), 13);
    // 22 is ten pixels for each of the two levels plus a margin of two.
    const int left = item.left() + 22;
    // QRect::bottom() is the last row inside the rectangle, so a picture 13 pixels high starts 12
    // above it. The point (0, 12) below then falls exactly on the item's last row.
    const int top = item.bottom() - 12;
    for (QPoint p : {QPoint(0, 12), QPoint(5, 8), QPoint(1, 5)})
        EXPECT_EQ(image.pixelColor(left + p.x(), top + p.y()), folder.pixelColor(p.x(), p.y())) << p.x() << "," << p.y();
}

// Ties each kind to its bitmap id and size. Fixed and remote roots share 1501, and an id just
// below the first one used gives a null image instead of failing.
TEST(FileListBitmaps, EveryKindHasItsPicture) {
    struct Case { EntryKind kind; int id; QSize size; };
    const Case cases[] = {
        {EntryKind::RemovableRoot, 1500, {16, 13}}, {EntryKind::FixedRoot, 1501, {16, 13}},
        {EntryKind::RemoteRoot, 1501, {16, 13}},    {EntryKind::PathComponent, 1502, {15, 13}},
        {EntryKind::Subdirectory, 1503, {15, 13}},  {EntryKind::File, 1504, {13, 13}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bitmapIdForKind(c.kind), c.id);
        EXPECT_EQ(fileListBitmap(c.id).size(), c.size) << c.id;
    }
    EXPECT_TRUE(fileListBitmap(1499).isNull());
}
