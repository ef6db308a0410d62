// Renders the Patches page, the drum XI editor in the main dialog's place
// and the note list editor to PNG files under <build>/screenshots, to be
// looked at.
#include "AppFixture.h"
#include "PatchesTestSupport.h"

#include <QTest>

#include "ui/editors/DrumXIDialog.h"
#include "ui/editors/EditNotesDialog.h"
#include "ui/main/MainDialogIds.h"
#include "ui/main/MainFrame.h"
#include "ui/main/PatchesDialog.h"

#include "instruments/formats/WaveReader.h"
#include "instruments/xi/XiOperations.h"

using namespace korven;
using namespace korven::ui;
using namespace korven::ui::main_dialog;

namespace {

class PatchesScreenshots : public test::AppTest {
protected:
    // Makes a real kit file for the editor to open. The slots count up from 1, so snare.wav goes
    // into slot 2 with note 38. The checks are EXPECT because ASSERT can't be used in a function
    // that returns a value.
    std::string makeKit() {
        const std::string kit = dir_.file("studio kit.xi");
        EXPECT_TRUE(CreateXiFromWave(kit, "Studio Kit", WaveInfo{}, -1));
        const std::pair<const char*, int> sounds[] = {{"kick.wav", 36}, {"snare.wav", 38}, {"hihat.wav", 42}};
        int slot = 1;
        for (const auto& [name, note] : sounds) {
            // The wave has to be on disk before ReadWaveInfo can read its format, which
            // AddSampleToXi then needs.
            test::writeToneWave(dir_.file(name), 22050, 2000);
            WaveInfo info;
            EXPECT_TRUE(ReadWaveInfo(dir_.file(name), info, WaveReadOptions{}));
            EXPECT_TRUE(AddSampleToXi(kit, int16_t(slot++), dir_.file(name), info, int16_t(note)));
        }
        return kit;
    }
};

TEST_F(PatchesScreenshots, PageAndDrumEditor) {
    start();
    setText(settings().PatchConfigFile, "/home/user/korven/gm.kvp");
    setText(settings().ProgramName[0], "Acoustic Grand Piano");
    setText(settings().ProgramInst[0], "/home/user/korven/gm/piano.xi");
    settings().ModSens[0] = 2;
    settings().DrumChan = 10;
    const std::string kit = makeKit();
    setText(settings().DrumInst[0], kit);
    click(kPages[Patches - 1].button);
    // Lets the event loop run, so that pending layout and painting are done before the picture is
    // taken.
    QTest::qWait(10);
    test::saveScreenshot(app().frame(), "patches-page");

    QTest::mouseClick(pageWindow<PatchesDialog>()->button(PatchesDialog::kEditDrumButton), Qt::LeftButton);
    // The cast gives null if the click left another widget in the frame, and the test stops there.
    auto* editor = qobject_cast<DrumXIDialog*>(app().frame().client());
    ASSERT_NE(editor, nullptr);
    editor->selectSlot(1);
    QTest::qWait(10);
    test::saveScreenshot(app().frame(), "drum-xi-editor");

    {
        // A copy of the editor's map, declared before the dialog so that it outlives it.
        std::array<uint8_t, 96> map = editor->noteMap();
        EditNotesDialog notes(editor, map, 2);
        notes.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&notes));
        test::saveScreenshot(notes, "edit-notes");
    } // gone before the editor that owns it
    editor->finish();
    // The main dialog may return only after further events, so this waits up to a second for it
    // before the fixture is torn down.
    ASSERT_TRUE(QTest::qWaitFor([this] { return app().frame().client() == &dialog(); }, 1000));
}

} // namespace
