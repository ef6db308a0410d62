// The output device choice: the default device first, the audio system's
// devices after it, and the device number that each way of closing leaves.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

#include "ModalWatcher.h"
#include "PlayTestSupport.h"
#include "player/VantirLoader.h"
#include "ui/common/DeviceDialog.h"

using namespace korven;
using namespace korven::test;
using korven::ui::DeviceDialog;

namespace {

// Clicks (or double-clicks) the list's row `row`.
void clickRow(QListWidget* list, int row, bool twice = false) {
    QListWidgetItem* item = list->item(row);
    ASSERT_NE(item, nullptr);
    // visualItemRect() answers in viewport coordinates, so the clicks below are sent to the
    // viewport and not to the list itself.
    const QPoint centre = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
}

TEST(DeviceDialog, ListsTheDefaultDeviceFirstAndSelectsTheGivenDevice) {
    int32_t device = vantir::kDefaultDevice;
    DeviceDialog dialog(nullptr, device);
    EXPECT_EQ(dialog.windowTitle(), "Select an output device");
    const QListWidget* list = dialog.deviceList();
    const std::vector<std::string> devices = vantir::OutputDevices();
    ASSERT_EQ(devices.size(), 2u); // the dummy driver has one device
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Default output device");
    EXPECT_EQ(list->item(1)->text().toStdString(), devices[1]);
    EXPECT_EQ(list->currentRow(), 0);

    // Rows run one ahead of device numbers: the default device (-1) takes row 0, so device 0 is in
    // row 1.
    int32_t second = 0;
    DeviceDialog secondSelected(nullptr, second);
    EXPECT_EQ(secondSelected.deviceList()->currentRow(), 1);
}

struct ChoiceCase {
    const char* name;
    int32_t start;  // the device number handed in
    int row;        // clicked before closing, -1 for none
    bool doubleClick;
    int button;     // closing button, 0 when the double-click closes
    int result;
    int32_t device;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class DeviceChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DeviceChoice, LeavesTheChosenDeviceNumber) {
    const ChoiceCase& c = GetParam();
    // A local copy, because the dialog holds on to the variable it is given and writes the choice
    // back into it.
    int32_t device = c.start;
    DeviceDialog dialog(nullptr, device);
    // Queued before Execute() blocks, so the clicks run inside the dialog's own event loop.
    QTimer::singleShot(0, &dialog, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        if (c.row >= 0) clickRow(dialog.deviceList(), c.row, c.doubleClick);
        if (c.button != 0) clickButton(dialog, c.button);
        // A dialog that no click has closed is ended with -1, so the case fails on its result
        // instead of hanging.
        if (dialog.isVisible()) dialog.done(-1);
    });
    EXPECT_EQ(dialog.Execute(), c.result);
    EXPECT_EQ(device, c.device);
    EXPECT_EQ(dialog.device(), c.device);
}

// A clicked row r leaves device r - 1: row 1 gives 0 and row 0 gives -1. The double-click has no
// closing button, so its result 1 must come from the list. Cancel starts at 0 and must still hold
// 0 after button 2.
INSTANTIATE_TEST_SUITE_P(Ways, DeviceChoice,
                         ::testing::Values(ChoiceCase{"OkUnchanged", -1, -1, false, 1, 1, -1},
                                           ChoiceCase{"SecondItem", -1, 1, false, 1, 1, 0},
                                           ChoiceCase{"BackToDefault", 0, 0, false, 1, 1, -1},
                                           ChoiceCase{"DoubleClick", -1, 1, true, 0, 1, 0},
                                           ChoiceCase{"Cancel", 0, -1, false, 2, 2, 0}),
                         CaseName<ChoiceCase>);

} // namespace
