#include "DeviceDialog.h"

#include "player/VantirLoader.h"

#include <QPushButton>

namespace korven::ui {

DeviceDialog::DeviceDialog(QWidget* owner, int32_t& device) : TemplateDialog(kTemplate, owner), device_(device) {
    fillList();
    connect(deviceList(), &QListWidget::currentRowChanged, this, &DeviceDialog::storeSelection);
    connect(deviceList(), &QListWidget::itemDoubleClicked, this, [this] { done(kOk); });
    connect(control<QPushButton>(kOk), &QPushButton::clicked, this, [this] { done(kOk); });
    connect(control<QPushButton>(kCancel), &QPushButton::clicked, this, [this] { done(kCancel); });
}

// The default device is listed even when the audio system names no device,
// so that the list always offers the device that playback starts with.
void DeviceDialog::fillList() {
    QListWidget* list = deviceList();
    const std::vector<std::string> devices = vantir::OutputDevices();
    list->addItem(QString::fromUtf8(vantir::kDefaultDeviceName));
    for (size_t i = 1; i < devices.size(); ++i) list->addItem(QString::fromStdString(devices[i]));
    const int64_t row = int64_t(device_) + 1;
    if (row >= 0 && row < list->count()) list->setCurrentRow(int(row));
}

void DeviceDialog::storeSelection() {
    const int row = deviceList()->currentRow();
    if (row >= 0) device_ = int32_t(row) - 1;
}

} // namespace korven::ui
