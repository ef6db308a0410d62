// Renders every dialog and control of the shared foundation to PNG files
// under <build>/screenshots, to be looked at.
#include <gtest/gtest.h>

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <filesystem>

#include "WidgetFit.h"
#include "fixtures/TempDir.h"
#include "ui/common/DialogUnits.h"
#include "ui/common/DisplayColors.h"
#include "ui/common/ErrorDialog.h"
#include "ui/common/FileList.h"
#include "ui/common/FileListBitmaps.h"
#include "ui/common/FileLister.h"
#include "ui/common/MyButton.h"
#include "ui/common/MyList.h"
#include "ui/common/ProgressGadget.h"
#include "ui/common/ProgressWindowSink.h"
#include "ui/common/YesNoDialog.h"

using namespace korven;
using namespace korven::ui;

namespace {

// KORVEN_SCREENSHOT_DIR must be a string literal, since it is joined with the rest of the path at
// compile time. mkpath also succeeds when the directory is already there, so each call may repeat
// it.
QString shotPath(const char* name) {
    QDir().mkpath(KORVEN_SCREENSHOT_DIR);
    return QStringLiteral(KORVEN_SCREENSHOT_DIR "/%1.png").arg(test::screenshotName(QString(name)));
}

// A failed ASSERT leaves this function but not the calling test, which goes on with its next
// picture. The function has to return void for ASSERT to compile.
void save(QWidget& widget, const char* name) {
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    const QString path = shotPath(name);
    ASSERT_TRUE(widget.grab().save(path)) << path.toStdString();
    // A tiny file would mean that nothing useful was written, even if save reported success.
    EXPECT_GT(QFileInfo(path).size(), 100) << name;
    // The scale suffix in the message tells which run failed when the tests are repeated at
    // several scales.
    EXPECT_EQ(test::fitReport(widget), "") << name << test::scaleSuffix().toStdString();
}

// A sheet of buttons: one column per face, one row per colour depth.
void addButtonRow(QGridLayout* grid, int row, const char* label, const DialogUnits& units) {
    // The grid hands its widgets over to the sheet, which deletes them, so nothing here is freed
    // by hand.
    grid->addWidget(new QLabel(label), row, 0);
    const char* captions[] = {"Normal", "Active", "Pressed", "Pressed active", "Dimmed"};
    for (int col = 0; col < 5; ++col) {
        auto* button = new MyButton;
        button->setText(captions[col]);
        // Column 3 has the longest caption, "Pressed active", and gets a wider button.
        button->setFixedSize(units.size(col == 3 ? QSize(57, 17) : QSize(34, 17)));
        button->setActive(col == 1 || col == 3);
        // Column 3 is both active and down, while columns 1 and 2 show each state alone.
        button->setDown(col == 2 || col == 3);
        button->setDimmed(col == 4);
        grid->addWidget(button, row, col + 1);
    }
}

} // namespace

// The dialogs are shown without Execute, so no loop has to be ended and each closes when its
// object goes out of scope.
TEST(Screenshots, MessageDialogs) {
    ErrorDialog withHelp(nullptr, "Program 12 (Marimba) has no instrument file assigned.", "Conversion Error", 1);
    save(withHelp, "error-dialog-help");
    ErrorDialog withoutHelp(nullptr, "There are no samples to optimize!", "Sample Optimizations", 0);
    save(withoutHelp, "error-dialog");
    YesNoDialog yesNo(nullptr, "The file already exists. Overwrite it?", "Save Patch Set", 0);
    save(yesNo, "yes-no-dialog");
}

TEST(Screenshots, OwnerDrawnButtons) {
    // Each sheet is grabbed while its colour depth is in force.
    const int32_t previous = displayColorCount();
    // -1 stands for true colour and 256 for a palette display; the sign picks the row label and
    // the file name.
    for (int32_t colors : {-1, 256}) {
        setDisplayColorCount(colors);
        QWidget sheet;
        auto* grid = new QGridLayout(&sheet);
        // Sized in dialog units of the dialogs' font, as the dialogs' buttons are.
        const DialogUnits units(dialogFont(QStringLiteral("MS Sans Serif"), 8));
        addButtonRow(grid, 0, colors < 0 ? "true colour" : "256 colours", units);
        auto* wide = new MyButton;
        wide->setText("Edit Sample Optimizations");
        wide->setFixedSize(units.size(QSize(55, 30))); // as in the results dialog
        // Starts in column 1 and spans two columns, so that the wide button does not stretch the
        // column of the small ones above.
        grid->addWidget(wide, 1, 1, 1, 2);
        save(sheet, colors < 0 ? "mybutton-shaded" : "mybutton-flat");
    }
    setDisplayColorCount(previous);
}

TEST(Screenshots, ListsAndGadget) {
    QWidget sheet;
    auto* grid = new QGridLayout(&sheet);
    auto* tracks = new MyList;
    tracks->addItems({"Tracks", "Piano", "Strings & Pads", "Drums"});
    tracks->setFixedSize(140, 80);
    auto* empty = new MyList;
    empty->addItem("Samples");
    empty->setFixedSize(140, 80);
    auto* gadget = new ProgressGadget("KORVEN v1.4  MIDI to XM converter");
    const QFontMetrics metrics = gadget->fontMetrics();
    // Both sizes grow with the font, so the text still fits at larger scales; 300 and 20 are the
    // lower limits.
    gadget->setFixedSize(std::max(300, metrics.horizontalAdvance(gadget->text()) + 20),
                         std::max(20, metrics.height() + 6)); // as the frame sizes its bar
    grid->addWidget(tracks, 0, 0);
    grid->addWidget(empty, 0, 1);
    grid->addWidget(gadget, 1, 0, 1, 2);
    save(sheet, "mylist-and-gadget");
}

TEST(Screenshots, ProgressWindow) {
    // The popup exists only while progress lives, so it is saved before the end of this scope. 90
    // of 200 steps is 45 percent, a bar 108 pixels wide.
    GuiProgress gui;
    ProgInt progress(200, "Loading MIDI File");
    progress.Set(90);
    save(*gui.sink().window(), "progress-window");
}

TEST(Screenshots, FileList) {
    test::TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.path() / "midi" / "songs" / "classics");
    fs::create_directories(dir.path() / "midi" / "songs" / "games");
    for (const char* name : {"canyon.mid", "passport.mid", "town.mid"})
        test::writeTextFile((dir.path() / "midi" / "songs" / name).string(), "MThd");
    // The roots are given by hand, one of each kind plus the temporary directory, so the drives in
    // the picture do not depend on the machine.
    const std::vector<FilesystemRoot> roots = {
        {"/", RootKind::Fixed}, {dir.path().string(), RootKind::Fixed}, {"/media/usb", RootKind::Removable},
        {"/mnt/share", RootKind::Remote}};
    FileList list;
    list.resize(260, 220);
    FileLister(list, (dir.path() / "midi" / "songs").string(), nullptr, roots);
    list.setFocus();
    list.setCurrentRow(6);
    save(list, "file-list");
}

TEST(Screenshots, FileListBitmapsEnlarged) {
    // Eight times their size, on white and on light grey.
    constexpr int zoom = 8;
    // Five cells of 18 by 15 pixels in two rows, eight times enlarged, make a sheet of 720 by 240.
    QImage sheet(5 * 18 * zoom, 2 * 15 * zoom, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.fillRect(0, 15 * zoom, sheet.width(), 15 * zoom, QColor(192, 192, 192));
    for (int i = 0; i < 5; ++i) {
        const QImage& bitmap = fileListBitmap(1500 + i);
        // The fast transformation repeats pixels without smoothing, so each source pixel becomes a
        // sharp 8 by 8 block.
        const QImage big = bitmap.scaled(bitmap.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // Each bitmap is drawn once per background, set in by one enlarged pixel, which lets
        // transparent parts be told from white ones.
        for (int row = 0; row < 2; ++row) painter.drawImage(i * 18 * zoom + zoom, row * 15 * zoom + zoom, big);
    }
    // Painting is finished before the image is saved, so that all drawing has reached it.
    painter.end();
    EXPECT_TRUE(sheet.save(shotPath("file-list-bitmaps")));
}
