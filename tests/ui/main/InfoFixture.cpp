/*
 * Builds the input for tests of the results dialog and drives the application to it and back. Two
 * generated instruments, a patch set that refers to them and a settings file that names the patch
 * set are written first, and the application is started last. A song then goes through the
 * settings and the CONVERT button, and the frame's client tells whether the results dialog came
 * up. The remaining helpers press its buttons, list the dialogs answered and check the return to
 * the main dialog.
 */
#include "InfoFixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include "fixtures/InstrumentFixtures.h"
#include "fixtures/MidiWriter.h"
#include "ui/main/BusyFlag.h"
#include "ui/main/MainDialogIds.h"
#include "ui/main/MainFrame.h"

namespace korven::test {

namespace {

constexpr int kDrums = 10;

// A sawtooth with a period of 50 values, from -25 * step up to 24 * step. The steps used keep it
// inside the sample width: 600 gives -15000 to 14400 for 16 bits, 5 gives -125 to 120 for 8 bits.
std::vector<int> ramp(size_t count, int step) {
    std::vector<int> values(count);
    for (size_t i = 0; i < count; ++i) values[i] = int(i % 50) * step - 25 * step;
    return values;
}

std::vector<uint8_t> brightFile() {
    XiSpec xi;
    xi.name = kPianoName;
    xi.samples = {xiSample16(ramp(1000, 600), "low"), xiSample8(ramp(500, 4), "high")};
    for (size_t n = 60; n < 96; ++n) xi.noteMap[n] = 1;
    return makeXi(xi);
}

std::vector<uint8_t> kitFile() {
    XiSpec xi;
    xi.name = "Kit";
    xi.samples = {xiSample8(std::vector<int>(10, 0), "silence"), xiSample8(ramp(300, 5), "kick")};
    xi.noteMap[36] = 1;
    return makeXi(xi);
}

// Each note starts on the tick where the one before ends, so a call takes count * length ticks:
// the piano's 12 notes of 64 end at 768 and set the song's length.
void notes(MidiTrackWriter& t, int channel, int note, int count, uint32_t length) {
    for (int i = 0; i < count; ++i) t.noteOn(channel, note, 100).wait(length).noteOff(channel, note);
}

} // namespace

std::vector<uint8_t> knownSong() {
    MidiWriter w(96, 1);
    w.track().name("Conductor").tempo(500000);
    MidiTrackWriter& piano = w.track().name("Piano").program(1, 0).controller(1, 10, 32).controller(1, 7, 100);
    notes(piano, 1, 60, 12, 64);
    MidiTrackWriter& bright = w.track().name("Bright").program(2, 1).controller(2, 10, 96).controller(2, 11, 90);
    notes(bright, 2, 72, 3, 96);
    notes(bright, 2, 100, 1, 96);
    MidiTrackWriter& drums = w.track().name("Drums");
    notes(drums, kDrums, 36, 2, 48);
    notes(drums, kDrums, 37, 4, 48);
    return w.bytes();
}

std::vector<uint8_t> definedSong() {
    MidiWriter w(96, 1);
    notes(w.track().program(2, 1), 2, 72, 2, 96);
    return w.bytes();
}

InfoTest::InfoTest() {
    // Message boxes are recorded and closed by the application fixture; the
    // watcher leaves them alone, whichever of the two sees one first.
    watcher_.on<ui::MessageDialog>([](ui::MessageDialog&) {});
}

void InfoTest::startWithPatchSet() {
    writeFile(brightPath(), brightFile());
    writeFile(dir_.file("kit.xi"), kitFile());
    const std::string kvp = dir_.file("set.kvp");
    // Program 0 gets a name but no Inst0 line, which leaves it undefined, while program 1 has
    // both.
    writeTextFile(kvp, "[Patches]\r\nName0=Piano\r\nName1=Bright Piano\r\nInst1=" + brightPath() +
                           "\r\nDrumChan=10\r\nDrumInst1=" + dir_.file("kit.xi") + "\r\n");
    // Every sample with data is written, the low one that the song never plays too.
    writeSettingsFile("PatchConfigFile=" + kvp + "\r\nChannels=0\r\nPruneSamples=0\r\n");
    start();
}

ui::InfoDialog* InfoTest::convert(const std::vector<uint8_t>& song, const std::string& path) {
    writeFile(path, song);
    setText(settings().MidiFile, path);
    click(ui::main_dialog::kConvertButton);
    return shown();
}

// The cast gives nullptr while another widget, such as the main dialog, is the client.
ui::InfoDialog* InfoTest::shown() { return qobject_cast<ui::InfoDialog*>(app().frame().client()); }

std::vector<std::string> InfoTest::dialogsSeen() const {
    std::vector<std::string> seen;
    for (const std::string& name : watcher_.seen())
        if (name != "MessageDialog") seen.push_back(name);
    return seen;
}

void InfoTest::clickInfo(ui::InfoDialog& info, int id) {
    ui::MyButton* button = info.button(id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

void InfoTest::expectMainDialogBack(QPointer<ui::InfoDialog> info) {
    EXPECT_EQ(app().frame().client(), &dialog());
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_TRUE(dialog().button(ui::main_dialog::kConvertButton)->isEnabled());
    EXPECT_FALSE(ui::applicationBusy());
    EXPECT_EQ(dialog().conversion(), nullptr);
    // An object given to deleteLater() lives until its DeferredDelete event is delivered.
    // Delivering those events here lets the QPointer show whether the dialog was really scheduled
    // for deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(info.isNull());
}

} // namespace korven::test
