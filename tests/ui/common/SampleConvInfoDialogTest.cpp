// The conversion figures, from a WaveInfo and through the GUI report of the
// WAVE-to-XI conversion.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "BrowseTestSupport.h"
#include "WidgetFit.h"
#include "fixtures/TempDir.h"
#include "fixtures/WaveWriter.h"
#include "ui/common/SampleConvInfoDialog.h"

using namespace korven;
using namespace korven::ui;

namespace {

struct FiguresCase {
    uint32_t cutStart, cutEnd;
    double volumeScale;
    const char *start, *end, *total, *scale;
};

// Holds copies of the texts, so they can still be compared after the dialog they came from is
// gone.
struct Shown {
    QString start, end, total, scale, caption;
};

Shown shownBy(const SampleConvInfoDialog& d) {
    return {d.startCutText()->text(), d.endCutText()->text(), d.totalCutText()->text(), d.volumeScaleText()->text(),
            d.windowTitle()};
}

} // namespace

TEST(SampleConvInfoDialog, ShowsTheCutsTheirTotalAndTheVolumeScale) {
    // The scale is shown in percent, rounded to one decimal: 32767 / 16384 is 1.99994, or 199.994
    // percent, and reads "200.0%". The total is the sum of both cuts, 4000 + 2000 = 6000.
    const FiguresCase cases[] = {
        {4000, 2000, 1.5, "Start\t: 4000", "End\t: 2000", "Total\t: 6000", "150.0%"},
        {0, 0, 1.0, "Start\t: 0", "End\t: 0", "Total\t: 0", "100.0%"},
        {12, 0, 32767.0 / 16384.0, "Start\t: 12", "End\t: 0", "Total\t: 12", "200.0%"},
        {0, 2000, 127.0 / 100.0, "Start\t: 0", "End\t: 2000", "Total\t: 2000", "127.0%"},
    };
    for (const FiguresCase& c : cases) {
        WaveInfo info;
        info.cutStart = c.cutStart;
        info.cutEnd = c.cutEnd;
        info.volumeScale = c.volumeScale;
        SampleConvInfoDialog dialog(nullptr, info);
        const Shown shown = shownBy(dialog);
        EXPECT_EQ(shown.start, c.start);
        EXPECT_EQ(shown.end, c.end);
        EXPECT_EQ(shown.total, c.total);
        EXPECT_EQ(shown.scale, c.scale);
        EXPECT_EQ(shown.caption, "Conversion Info");
    }
}

TEST(SampleConvInfoDialog, OkAndEscapeGive1) {
    for (bool escape : {false, true}) {
        SampleConvInfoDialog dialog(nullptr, WaveInfo{});
        // Execute() blocks until the dialog ends, so the input is queued beforehand and arrives
        // once its event loop runs.
        QTimer::singleShot(0, &dialog, [&dialog, escape] {
            if (escape) QTest::keyClick(&dialog, Qt::Key_Escape);
            else QTest::mouseClick(dialog.control<QPushButton>(1), Qt::LeftButton);
        });
        EXPECT_EQ(dialog.Execute(), 1);
    }
}

// The conversion reports through the dialogs: the figures after a trimmed
// conversion, its failures as "WAVE Error" with Help.
TEST(SampleConvInfoDialog, TheConversionShowsItsFiguresAndItsFailures) {
    test::TempDir dir;
    // The first 500 samples are silent and the rest sit at 16384. Cutting the silence removes 500
    // * 2 = 1000 bytes, and raising the peak to 32767 gives a scale of almost 2.
    std::vector<int16_t> samples(1000, 0);
    for (size_t i = 500; i < samples.size(); ++i) samples[i] = 16384;
    test::WaveWriter().format(1, 22050, 16).data16(samples).writeTo(dir.file("swell.wav"));

    std::vector<Shown> figures;
    // The conversion opens its dialog itself and returns only after it has ended, so a repeating
    // timer looks for it from inside the dialog's own event loop.
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&figures] {
        auto* dialog = qobject_cast<SampleConvInfoDialog*>(QApplication::activeModalWidget());
        // Ticks before the dialog is up do nothing. Once done() has hidden it, it can't be
        // recorded a second time either.
        if (!dialog || !dialog->isVisible()) return;
        figures.push_back(shownBy(*dialog));
        dialog->done(1);
    });
    closer.start();
    test::MessageCatcher messages;

    ASSERT_EQ(ConvertWaveToXi(dir.file("swell.wav"), WaveReadOptions{10, 0, true, false}, 48,
                              waveToXiDialogs(nullptr)),
              1);
    // Has to stop the test on failure, because the lines below read the first element.
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].start, "Start\t: 1000") << "500 silent 16-bit samples";
    EXPECT_EQ(figures[0].scale, "200.0%");

    EXPECT_EQ(ConvertWaveToXi(dir.file("missing.wav"), WaveReadOptions{}, 48, waveToXiDialogs(nullptr)), 0);
    ASSERT_EQ(messages.seen().size(), 1u);
    EXPECT_EQ(messages.seen()[0].title, "WAVE Error");
    EXPECT_EQ(messages.seen()[0].text, "Can't open the file - " + dir.file("missing.wav"));
    EXPECT_TRUE(messages.seen()[0].showsHelp);
    // Still the one entry from the first conversion: the failed one showed no figures.
    EXPECT_EQ(figures.size(), 1u);
}

// The counts are 32-bit and their total 33-bit: at their largest every
// figure still shows whole on its line, at whatever scale the run uses.
TEST(SampleConvInfoDialog, TheLargestFiguresFitTheirLines) {
    // Passing ready texts makes extremes possible that no WAVE of the test could produce. The
    // total is 2 * 4294967295 = 8589934590, and 3276700.0% is a scale of 32767, a peak of 1 raised
    // to 32767.
    SampleConvFigures figures;
    figures.startText = "Start\t: 4294967295";
    figures.endText = "End\t: 4294967295";
    figures.totalText = "Total\t: 8589934590";
    figures.scaleText = "3276700.0%";
    SampleConvInfoDialog dialog(nullptr, figures);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // A label that wraps could break a long figure over two lines, so wrapping has to be off
    // before the fit is measured.
    for (QLabel* label : {dialog.startCutText(), dialog.endCutText(), dialog.totalCutText()})
        EXPECT_FALSE(label->wordWrap()) << label->text().toStdString();
    EXPECT_EQ(test::fitReport(dialog), "");
    test::showAndSaveScreenshot(dialog, "conversion-info-largest");
}
