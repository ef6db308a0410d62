// Plays a converted module through the player library: loads the library,
// lets the user choose the output device, starts the module, then shows the
// device, its output mode, a gauge of the position and the elapsed time,
// refreshed every 100 ms, until OK or Escape unloads the library, which ends
// playback. Whatever happens, the conversion's module image is released once.
#pragma once

#include "Gauge.h"
#include "TemplateDialog.h"

#include "engine/driver/ConversionDriver.h"
#include "player/VantirLoader.h"

#include <QLabel>

namespace korven::ui {

class VantirDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 2018;
    static constexpr int kDeviceNameLine = 100, kOutputModeLine = 101, kElapsedTime = 10, kOk = 1;
    static constexpr int kRefreshMilliseconds = 100;

    // `conversion` holds the compiled module image to play.
    VantirDialog(QWidget* owner, Conversion& conversion);
    ~VantirDialog() override;

    // Sets playback up and, once the module plays, runs the dialog until it
    // is closed: 1 for OK, 2 for Escape. When set-up fails the failure's
    // message is shown (owned by this dialog's owner, titled "Play XM
    // Error", with Help) and the dialog closes with 2 without being shown.
    int exec() override;

    // Where set-up stopped (None once the module plays).
    vantir::PlayFailure failure() const { return failure_; }
    bool libraryLoaded() const { return library_.loaded(); }
    bool refreshing() const { return timerId_ != 0; }
    const Gauge* gauge() const { return gauge_; }
    QString deviceNameText() const { return lineText(kDeviceNameLine); }
    QString outputModeText() const { return lineText(kOutputModeLine); }
    QString elapsedText() const { return lineText(kElapsedTime); }

public slots:
    // Every way of closing ends here: the timer stops and the library is
    // unloaded before the dialog closes.
    void done(int result) override;

protected:
    void timerEvent(QTimerEvent* event) override;
    // Starts the 100 ms refresh timer; its id, or 0 when it could not start.
    virtual int startRefreshTimer();

private:
    vantir::PlayOutcome setUp();
    vantir::PlayOutcome startLibrary();
    bool chooseDevice(int32_t& device);
    vantir::PlayOutcome startModule();
    void showDeviceLines(const vantir::PlayerInfo& info);
    void createGauge(const vantir::PlayerStatus& status);
    void refresh();
    void abandon(const vantir::PlayOutcome& outcome);
    void releaseImage();
    void stop();
    QString lineText(int id) const;
    QString templateText(int id) const;

    Conversion& conversion_;
    vantir::VantirLibrary library_;
    vantir::PlayFailure failure_ = vantir::PlayFailure::None;
    Gauge* gauge_ = nullptr;
    int timerId_ = 0;
    bool imageReleased_ = false;
};

} // namespace korven::ui
