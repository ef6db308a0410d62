// CONVERT from the main dialog: a failure is shown with its title and text
// and leaves the window usable; a success shows its results in the main
// dialog's place and keeps the application busy until they are left.
#include "AppFixture.h"

#include <QPushButton>
#include <QTest>

#include "fixtures/InstrumentFixtures.h"
#include "fixtures/MidiWriter.h"
#include "ui/main/BusyFlag.h"
#include "ui/main/ChannelsDialog.h"
#include "ui/main/ConversionSummaryView.h"
#include "ui/main/MainDialogIds.h"
#include "ui/main/MainFrame.h"

using namespace korven;
using namespace korven::ui;
using namespace korven::ui::main_dialog;

namespace {

// A whole note is 4 * 96 = 384 ticks, and 384 / 64 gives the 6 ticks of a row. At 1/32 a row is 12
// ticks, and a block of 64 rows covers 768.
constexpr uint32_t kTicksPerBlock = 384; // division 96 at 1/64: 64 rows of 6 ticks

// Two quarter notes in a row on program 0, for the tests in which the content of the song does not
// matter.
std::vector<uint8_t> pianoSong() {
    test::MidiWriter w(96, 1);
    w.track().name("Piano").program(1, 0).noteOn(1, 60, 100).wait(96).noteOff(1, 60).noteOn(1, 64, 100).wait(96)
        .noteOff(1, 64);
    return w.bytes();
}

// Order matters in these tests: a settings file is written before start(), while the song is
// chosen after it, directly in the running application's settings.
class Convert : public test::AppTest {
protected:
    void chooseSong(const std::vector<uint8_t>& bytes) {
        const std::string path = writeMidi("song.mid", bytes);
        setText(settings().MidiFile, path);
    }
    // The state required both after a failed conversion and after the results are left: the busy
    // flag is cleared, the main dialog is back in the frame, its controls work and no conversion
    // is held.
    void expectUsableAgain() {
        EXPECT_FALSE(applicationBusy());
        EXPECT_EQ(app().frame().client(), &dialog());
        EXPECT_TRUE(dialog().button(kConvertButton)->isEnabled());
        EXPECT_TRUE(dialog().page(dialog().currentPage()).window()->isEnabled());
        EXPECT_EQ(dialog().conversion(), nullptr);
    }
    struct Expected {
        std::string title;
        std::string text;
    };
    // The size check is fatal because the lines after it read the first entry. It also catches a
    // second message following the expected one. It suits failures only, since it demands a Help
    // button and the note about a coarser grid has none.
    void expectOneMessage(const Expected& e) {
        ASSERT_EQ(messages_.seen().size(), 1u);
        EXPECT_EQ(messages_.seen()[0].title, e.title);
        EXPECT_EQ(messages_.seen()[0].text, e.text);
        EXPECT_TRUE(messages_.seen()[0].showsHelp);
    }
};

} // namespace

TEST_F(Convert, AFileThatIsNotMidiShowsTheMidiFileError) {
    start();
    const std::string path = dir_.file("text.mid");
    test::writeTextFile(path, "just text, no MIDI here");
    setText(settings().MidiFile, path);
    click(kConvertButton);
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "MIDI File Error");
    // Only the presence of a text is checked here; the exact wording is left to the tests with a
    // more specific cause.
    EXPECT_FALSE(messages_.seen()[0].text.empty());
    EXPECT_TRUE(messages_.seen()[0].showsHelp);
    expectUsableAgain();
}

// The message names the file and the system's reason.
TEST_F(Convert, AMissingFileIsNamedWithTheReason) {
    start();
    const std::string path = dir_.file("gone.mid");
    setText(settings().MidiFile, path);
    click(kConvertButton);
    expectOneMessage({"MIDI File Error", "Can't open the file\n" + path + ": No such file or directory"});
    expectUsableAgain();
}

TEST_F(Convert, ASongOfMoreThan255BlocksIsRefusedWithTheLowerCaseMessage) {
    test::MidiWriter w(96, 1);
    // The note ends at tick 255 * 384 + 6 = 97926. The first 255 blocks end at 97920, so this is
    // one row into block 256, just past the limit.
    w.track().noteOn(1, 60, 100).at(255 * kTicksPerBlock + 6).noteOff(1, 60);
    // AutoQuantize has to be switched off, or the song would be converted on a coarser grid
    // instead of being refused, as the next test shows.
    writeSettingsFile("PatchConfigFile=\r\nAutoQuantize=0\r\nLongPatterns=0\r\n");
    start();
    chooseSong(w.bytes());
    click(kConvertButton);
    expectOneMessage({"Conversion Error",
                      "Over 256 patterns are required for this file, use a higher quantization value.\nA higher "
                      "value is a coarser grid: choose 1/32 or 1/16 on the Quantization page, or check \"Coarser "
                      "grid when needed\"."});
    expectUsableAgain();
}

// With AutoQuantize the same song converts at 1/32, and a note says so
// before the results are shown.
TEST_F(Convert, ASongTooLongForItsGridIsConvertedOnACoarserOneWithANote) {
    test::MidiWriter w(96, 1);
    w.track().program(1, 0).noteOn(1, 60, 100).at(255 * kTicksPerBlock + 6).noteOff(1, 60);
    writeSettingsFile("PatchConfigFile=\r\nLongPatterns=0\r\n");
    start();
    chooseSong(w.bytes());
    Conversion* shown = nullptr;
    // A value that no real count here would give, so it cannot pass for a result if the factory is
    // never called.
    size_t messagesBefore = 99;
    // The factory runs once the conversion has succeeded, so the number of messages it sees tells
    // whether the note came before the results.
    dialog().setResultsViewFactory([&](korvenDialog&, Conversion& c) -> QWidget* {
        shown = &c;
        messagesBefore = messages_.seen().size();
        return new QWidget;
    });
    click(kConvertButton);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(messagesBefore, 1u);
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "Conversion Note");
    EXPECT_EQ(messages_.seen()[0].text, "At 1/64 over 256 patterns are required.\nThe file was converted at 1/32.");
    EXPECT_FALSE(messages_.seen()[0].showsHelp);
    EXPECT_EQ(shown->grid().rowsPerWholeNote(), 32u);
    // With 768 ticks to a block, 97926 ticks fill 127 blocks and part of another, which makes 128.
    EXPECT_EQ(shown->conv().header().songLength.get(), 128);
    EXPECT_EQ(settings().Quantize, 0); // the user's grid stays
    dialog().endConversion();
    expectUsableAgain();
}

// Channels=0 asks for an automatic count. A successful conversion puts a negative number in its
// place while it lives, so a failed one must be shown to leave the 0.
TEST_F(Convert, AFailedAutomaticCountLeavesChannelsAtAuto) {
    test::MidiWriter w(96, 1);
    w.track().tempo(5000).noteOn(1, 60, 100).wait(96).noteOff(1, 60); // 12 000 beats per minute
    writeSettingsFile("PatchConfigFile=\r\nChannels=0\r\nAutoQuantize=0\r\n");
    start();
    chooseSong(w.bytes());
    click(kConvertButton);
    expectOneMessage({"Conversion Error", "A too FAST tempo is used, use a HIGHER quantization value.\nA higher value "
                                          "is a coarser grid: choose 1/32 or 1/16 on the Quantization page, or check "
                                          "\"Coarser grid when needed\"."});
    EXPECT_EQ(settings().Channels, 0);
    expectUsableAgain();
    // Opens the page after the failure, to check that the user sees the unchanged setting as well.
    click(kPages[Channels - 1].button);
    EXPECT_EQ(pageWindow<ChannelsDialog>()->channelCountBox()->currentText(), "Auto");
}

// The song plays program 0, and Inst0 assigns it a file that was never written. The fixed count of
// 4 channels must survive the failure just as the automatic setting does.
TEST_F(Convert, AMissingInstrumentFileIsNamedInTheMessage) {
    const std::string missing = dir_.file("missing.xi");
    const std::string kvp = dir_.file("set.kvp");
    test::writeTextFile(kvp, "[Patches]\r\nInst0=" + missing + "\r\n");
    writeSettingsFile("PatchConfigFile=" + kvp + "\r\nChannels=4\r\n");
    start();
    chooseSong(pianoSong());
    click(kConvertButton);
    expectOneMessage({"Conversion Error", "Can't open the instrument file - " + missing});
    EXPECT_EQ(settings().Channels, 4);
    expectUsableAgain();
}

TEST_F(Convert, SuccessShowsTheResultsInTheMainDialogsPlaceUntilOk) {
    const std::string xi = dir_.file("piano.xi");
    test::writeFile(xi, test::makeXi({test::xiSample16({0, 1000, -1000, 500})}, "Piano"));
    const std::string kvp = dir_.file("set.kvp");
    // Program 5 gets a name but no instrument file, so its note is lost while the summary can
    // still name the program.
    test::writeTextFile(kvp, "[Patches]\r\nName0=Acoustic Grand\r\nInst0=" + xi + "\r\nName5=Electric Piano 2\r\n");
    writeSettingsFile("PatchConfigFile=" + kvp + "\r\nChannels=0\r\n");
    start();
    test::MidiWriter w(96, 1);
    // Three notes at once on the piano need three channels, four automatic ones;
    // the note of program 5 has no instrument.
    w.track().program(1, 0).noteOn(1, 60, 100).noteOn(1, 64, 100).noteOn(1, 67, 100).wait(96).noteOff(1, 60)
        .noteOff(1, 64).noteOff(1, 67);
    w.track().program(2, 5).noteOn(2, 62, 100).wait(96).noteOff(2, 62);
    chooseSong(w.bytes());
    // The summary view in place of the results dialog, whose own tests are in InfoDialogTest.cpp.
    dialog().setResultsViewFactory(
        [](korvenDialog& d, Conversion& c) -> QWidget* { return new ConversionSummaryView(d, c); });
    click(kConvertButton);

    ASSERT_TRUE(messages_.seen().empty()) << messages_.seen()[0].text;
    // The cast gives null if the frame holds anything but the summary view, so this also checks
    // that the view took the main dialog's place.
    auto* view = qobject_cast<ConversionSummaryView*>(app().frame().client());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(applicationBusy());
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_FALSE(dialog().button(kConvertButton)->isEnabled());
    ASSERT_NE(dialog().conversion(), nullptr);
    // The sign marks the count as automatic: -4 stands for four channels found by the conversion,
    // and the results below show the same number as 4.
    EXPECT_EQ(settings().Channels, -4); // the automatic count while the conversion lives
    EXPECT_EQ(view->results().midi.tracks, 2);
    // The count of notes covers the whole song, three on the piano and one on program 5; the lost
    // one is counted again in lostNoInstrument.
    EXPECT_EQ(view->results().midi.notes, 4);
    EXPECT_EQ(view->results().channels, 4u);
    EXPECT_EQ(view->results().instruments, 1u);
    EXPECT_EQ(view->results().lostNoInstrument, 1u);
    const QStringList lines = ConversionSummaryView::summaryLines(view->results());
    EXPECT_TRUE(lines.contains("  5 : Electric Piano 2 (1)")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("  Bends limited: 0")) << lines.join('\n').toStdString();

    EXPECT_FALSE(app().frame().close()); // refused while the results are shown
    EXPECT_TRUE(app().frame().isVisible());

    // Becomes null when the view is destroyed. That may happen only after the click has returned,
    // so the check further down keeps processing events while it waits.
    QPointer<ConversionSummaryView> gone(view);
    QTest::mouseClick(view->okButton(), Qt::LeftButton);
    expectUsableAgain();
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(settings().Channels, 0);
    QTRY_VERIFY(gone.isNull());
    // The same request that was refused above is accepted now that the results have been left.
    EXPECT_TRUE(app().frame().close());
}

TEST_F(Convert, TheResultsViewIsBuiltWhileTheControlsAreDisabledAndTheFlagIsSet) {
    start();
    chooseSong(pianoSong());
    // Both flags start as false, so the test also fails if the factory is never called.
    bool disabledDuringRun = false;
    bool busyDuringRun = false;
    // The state is recorded here and checked after the click, since this is the one moment at
    // which the test's own code runs inside the conversion.
    dialog().setResultsViewFactory([&](korvenDialog& d, Conversion&) -> QWidget* {
        disabledDuringRun = !d.button(kConvertButton)->isEnabled() && !d.button(kExitButton)->isEnabled() &&
                            !d.page(d.currentPage()).window()->isEnabled();
        busyDuringRun = applicationBusy();
        return new QWidget;
    });
    click(kConvertButton);
    EXPECT_TRUE(disabledDuringRun);
    EXPECT_TRUE(busyDuringRun);
    // The plain widget has no OK button, so the test ends the conversion itself.
    dialog().endConversion();
    expectUsableAgain();
}
