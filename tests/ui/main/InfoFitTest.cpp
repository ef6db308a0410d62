// The results dialog with every figure at the largest value its 16-bit
// counter holds: each value label shows its whole text on one line, and no
// group box's frame or title is drawn over a figure. Measured on the widgets
// as laid out, and pictured in the frame.
#include "InfoFixture.h"

#include <QDir>
#include <QTest>

#include "WidgetFit.h"
#include "ui/main/MainFrame.h"

using namespace korven;
using namespace korven::test;
using korven::ui::InfoDialog;

namespace {

MidiFileInfo largestMidiFigures() {
    MidiFileInfo m;
    for (uint16_t* field : {&m.format, &m.tracks, &m.channels, &m.bars}) *field = 65535;
    for (Counter16* field : {&m.notes, &m.pan, &m.volume, &m.expression, &m.pitch, &m.tempo, &m.modulation, &m.hold})
        *field = 65535;
    return m;
}

// Every counter full; the lost notes add up to a total that wraps in 16 bits
// and is then the largest value too.
ConversionStats largestModuleFigures() {
    ConversionStats s;
    for (uint16_t* field : {&s.songLength, &s.patterns, &s.instruments, &s.samples}) *field = 65535;
    for (Counter16* field :
         {&s.notes, &s.lostNoInstrument, &s.lostRange, &s.lostDrums, &s.lostZeroVolume, &s.lostNoChannel})
        *field = 65535;
    s.lostRange = 3; // 4 * 65535 + 3 wraps to 65535
    return s;
}

class InfoFit : public InfoTest {
protected:
    // The dialog in the main dialog's place, as a conversion shows it.
    InfoDialog& showLargest() {
        startWithPatchSet();
        settings().Channels = -64;
        info_ = new InfoDialog(dialog(), settings(), midi_, stats_);
        dialog().beginBusy();
        dialog().showInPlace(info_);
        return *info_;
    }
    void TearDown() override {
        if (info_) dialog().returnAsClient();
    }

    MidiFileInfo midi_ = largestMidiFigures();
    ConversionStats stats_ = largestModuleFigures();
    InfoDialog* info_ = nullptr;
};

TEST_F(InfoFit, EveryFigureAtItsLargestShowsOnOneLineInFull) {
    InfoDialog& info = showLargest();
    EXPECT_EQ(info.labelText(InfoDialog::kLostTotal).toStdString(), "Total\t: 65535");
    EXPECT_EQ(info.labelText(InfoDialog::kInstruments).toStdString(), "Insts\t: 65535 (65535)");
    for (int id : InfoDialog::kFigureLabels) {
        const auto* label = info.control<QLabel>(id);
        ASSERT_NE(label, nullptr) << id;
        EXPECT_FALSE(label->wordWrap()) << id;
        // The widest text this label can show against its room.
        const QFontMetrics metrics = label->fontMetrics();
        const auto* figure = qobject_cast<const ui::FigureLabel*>(label);
        const int needed =
            figure ? figure->textWidth() : metrics.boundingRect(QRect(), Qt::TextExpandTabs, label->text()).width();
        EXPECT_LE(needed, label->contentsRect().width()) << label->text().toStdString();
        EXPECT_LE(metrics.height(), label->contentsRect().height()) << label->text().toStdString();
    }
    EXPECT_EQ(clippedTexts(app().frame()), std::vector<std::string>{});
}

// Qt's styles draw a title above the frame, where the template has the
// frame's top line in the middle of the title: the line then ran through the
// first row of figures.
TEST_F(InfoFit, NoGroupFrameOrTitleIsDrawnOverAFigure) {
    showLargest();
    EXPECT_EQ(overlappedTexts(app().frame()), std::vector<std::string>{});
}

TEST_F(InfoFit, TheFiguresColonsShareOneColumn) {
    InfoDialog& info = showLargest();
    const auto* first = info.control<ui::FigureLabel>(InfoDialog::kFormat);
    ASSERT_NE(first, nullptr);
    for (int id : InfoDialog::kFigureLabels) {
        const auto* label = info.control<ui::FigureLabel>(id);
        ASSERT_NE(label, nullptr) << id;
        EXPECT_EQ(label->tabStop(), first->tabStop()) << id;
        EXPECT_GE(label->tabStop(), label->nameWidth()) << id;
    }
}

TEST_F(InfoFit, ScreenshotWithEveryFigureAtItsLargest) {
    showLargest();
    QTest::qWait(10);
    QDir().mkpath(KORVEN_SCREENSHOT_DIR);
    const QString path = QStringLiteral(KORVEN_SCREENSHOT_DIR "/%1.png").arg(screenshotName("info-dialog-largest"));
    ASSERT_TRUE(app().frame().grab().save(path)) << path.toStdString();
}

} // namespace
