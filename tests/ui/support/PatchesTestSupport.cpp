/*
 * Drives dialogs with synthetic key presses and mouse clicks, stands in for the file dialogs with
 * a queue of answers, and writes or reads back the files a test needs. A ScriptedFileDialogs
 * object has to exist, with its answers queued, before the code under test asks for a path. The
 * ASSERT checks in the void helpers end only the helper, so the calling test runs on after a
 * failure.
 */
#include "PatchesTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "WidgetFit.h"
#include "fixtures/WaveWriter.h"
#include "instruments/access/InstrumentFile.h"

namespace korven::test {

// The dialogs installed before are kept for the destructor to put back, so nested objects must be
// destroyed in reverse order.
ScriptedFileDialogs::ScriptedFileDialogs() : previous_(ui::setFileDialogs(this)) {}

ScriptedFileDialogs::~ScriptedFileDialogs() { ui::setFileDialogs(previous_); }

std::optional<std::string> ScriptedFileDialogs::open(const ui::FileDialogRequest& request) {
    return next("open", request);
}

std::optional<std::string> ScriptedFileDialogs::save(const ui::FileDialogRequest& request) {
    return next("save", request);
}

std::optional<std::string> ScriptedFileDialogs::next(const char* kind, const ui::FileDialogRequest& request) {
    // Recorded before the queue is looked at, so a cancelled dialog also appears in calls().
    calls_.push_back({kind, request});
    // Open and save share one queue, so answers must be queued in the order the dialogs appear,
    // whatever their kind.
    if (answers_.empty()) return std::nullopt;
    std::optional<std::string> answer = answers_.front();
    answers_.pop_front();
    return answer;
}

bool openEntry(ui::FileList& list, const std::string& name) {
    for (int row = 0; row < list.count(); ++row) {
        if (list.entry(row).name != name) continue;
        list.setCurrentRow(row);
        QTest::keyClick(&list, Qt::Key_Space);
        QApplication::processEvents(); // the space bar's request comes through the event queue
        return true;
    }
    return false;
}

void chooseWave(ui::WAVFileDialog& dialog, const std::string& name, int startLevel, int endLevel, bool maximize) {
    ASSERT_TRUE(openEntry(*dialog.fileList(), name)) << name;
    dialog.startBar()->setValue(startLevel);
    dialog.endBar()->setValue(endLevel);
    // A click toggles the box, so it is clicked only when its state differs from the one wanted.
    if (dialog.maximizeBox()->isChecked() != maximize) QTest::mouseClick(dialog.maximizeBox(), Qt::LeftButton);
    QTest::mouseClick(dialog.control<QPushButton>(1), Qt::LeftButton);
}

void chooseNote(ui::NoteDialog& dialog, int note) {
    // findData gives -1 for a note that is not in the list, and the check stops before that index
    // could clear the selection.
    const int index = dialog.noteList()->findData(note);
    ASSERT_GE(index, 0) << "note " << note << " not offered";
    dialog.noteList()->setCurrentIndex(index);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
}

std::vector<int> offeredNotes(const ui::NoteDialog& dialog) {
    std::vector<int> notes;
    for (int i = 0; i < dialog.noteList()->count(); ++i) notes.push_back(dialog.noteList()->itemData(i).toInt());
    return notes;
}

XiOnDisk readXiOnDisk(const std::string& path) {
    XiOnDisk xi;
    // The format and header calls below take no path: they work on the file this guard holds open,
    // so it must outlive them.
    const InstrumentFileGuard file(path);
    if (!file.opened()) return xi;
    xi.isXi = DetectInstrumentFormat() == 1;
    InstrumentHeader header;
    if (xi.isXi && GetInstrumentHeader(header)) {
        // A name that fills the whole field has no terminating zero, so the length is bounded by
        // the field's size.
        xi.name.assign(header.name, strnlen(header.name, sizeof header.name));
        std::copy(std::begin(header.body.noteMap), std::end(header.body.noteMap), xi.noteMap.begin());
        xi.sampleCount = GetSampleCount();
        for (int i = 0; i < xi.sampleCount; ++i) {
            SampleHeader sample;
            EXPECT_TRUE(GetSampleHeader(sample, i)) << path << " sample " << i;
            xi.samples.push_back(sample);
        }
    }
    return xi;
}

std::string sampleName(const SampleHeader& sample) { return {sample.name, strnlen(sample.name, sizeof sample.name)}; }

void writeToneWave(const std::string& path, uint32_t rate, size_t count, size_t quiet) {
    std::vector<int16_t> samples(quiet, 0);
    // The sign flips at every sample: count 3 with quiet 1 gives 0, -20000, 20000, -20000, 0.
    for (size_t i = 0; i < count; ++i) samples.push_back(int16_t(i % 2 ? 20000 : -20000));
    samples.insert(samples.end(), quiet, 0);
    WaveWriter().format(1, rate, 16).data16(samples).writeTo(path);
}

void saveScreenshot(QWidget& widget, const char* name) {
    QDir().mkpath(KORVEN_SCREENSHOT_DIR);
    const QString path = QStringLiteral(KORVEN_SCREENSHOT_DIR "/%1.png").arg(test::screenshotName(QString(name)));
    ASSERT_TRUE(widget.grab().save(path)) << path.toStdString();
    EXPECT_GT(QFileInfo(path).size(), 100) << name;
    EXPECT_EQ(test::fitReport(widget), "") << name << test::scaleSuffix().toStdString();
}

void showAndSaveScreenshot(QWidget& widget, const char* name) {
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    saveScreenshot(widget, name);
}

} // namespace korven::test
