// Edit Drum XI on the Patches page: the editor takes the main dialog's place
// in the frame and keeps the application busy until DONE gives it back.
#include "AppFixture.h"
#include "PatchesTestSupport.h"

#include <QTest>

#include "ui/editors/DrumXIDialog.h"
#include "ui/main/BusyFlag.h"
#include "ui/main/MainDialogIds.h"
#include "ui/main/MainFrame.h"
#include "ui/main/PatchesDialog.h"

#include "instruments/xi/XiOperations.h"

using namespace korven;
using namespace korven::ui;
using namespace korven::ui::main_dialog;
using Ids = PatchesDialog;

namespace {

class DrumEditorInPlace : public test::AppTest {
protected:
    void SetUp() override {
        kit_ = dir_.file("rock.xi");
        start();
        click(kPages[Patches - 1].button);
        page_ = pageWindow<PatchesDialog>();
        ASSERT_NE(page_, nullptr);
    }
    void pressEdit(int drumNumber) {
        page_->comboBox(Ids::kDrumNumberBox)->setCurrentIndex(drumNumber - 1);
        QTest::mouseClick(page_->button(Ids::kEditDrumButton), Qt::LeftButton);
    }
    DrumXIDialog* editor() { return qobject_cast<DrumXIDialog*>(app().frame().client()); }

    std::string kit_;
    PatchesDialog* page_ = nullptr;
};

TEST_F(DrumEditorInPlace, TakesTheMainDialogsPlaceUntilDone) {
    ASSERT_TRUE(CreateXiFromWave(kit_, "Rock Kit", WaveInfo{}, -1));
    setText(settings().DrumInst[2], kit_);
    pressEdit(3); // shows the third drum XI file, then opens it

    DrumXIDialog* shown = editor();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->xiPath(), kit_);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_TRUE(applicationBusy());
    app().frame().close(); // refused while the editor is open
    EXPECT_TRUE(app().frame().isVisible());

    QTest::mouseClick(shown->button(DrumXIDialog::kDoneButton), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return app().frame().client() == &dialog(); }, 1000));
    EXPECT_FALSE(applicationBusy());
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(dialog().currentPage(), int(Patches));
    EXPECT_TRUE(page_->isEnabled());
    EXPECT_TRUE(dialog().button(kConvertButton)->isEnabled());
    EXPECT_TRUE(messages_.seen().empty());
}

TEST_F(DrumEditorInPlace, AKitThatIsNotCreatedNeverTakesThePlace) {
    page_->box(Ids::kDrumXiBox)->setText(QString::fromStdString(dir_.file("missing.xi")));
    pressEdit(1); // the question is answered with something other than YES
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "File Error");
    EXPECT_EQ(app().frame().client(), &dialog());
    EXPECT_FALSE(applicationBusy());
    EXPECT_TRUE(page_->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(dir_.file("missing.xi")));
}

} // namespace
