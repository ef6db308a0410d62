// The choice of an output device for playback: the default device first,
// then the audio system's output devices in its order. Item i stands for
// device number i - 1, so the default device is -1.
#pragma once

#include "TemplateDialog.h"

#include <QListWidget>

#include <cstdint>

namespace korven::ui {

class DeviceDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 2019;
    static constexpr int kDeviceList = 101;
    static constexpr int kOk = 1, kCancel = 2;

    // `device` is the caller's device number: its item is selected at the
    // start, and every change of the selection is written into it at once.
    // Execute() returns 1 for OK (also a double-click on the list) and 2 for
    // Cancel or Escape.
    DeviceDialog(QWidget* owner, int32_t& device);

    QListWidget* deviceList() const { return control<QListWidget>(kDeviceList); }
    int32_t device() const { return device_; }

private:
    void fillList();
    void storeSelection();

    int32_t& device_;
};

} // namespace korven::ui
