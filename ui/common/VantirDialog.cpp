/*
 * Plays a converted module through a player library for as long as the dialog is open. exec()
 * completes set-up before the dialog itself is shown: load the library, choose and open a device,
 * start the module, then create the gauge and the timer. From then on each timer event reads the
 * library's status into the controls. Closing goes through done(), which stops the timer and
 * unloads the library; a failed set-up takes the same way out with result 2.
 */
#include "VantirDialog.h"

#include "DeviceDialog.h"
#include "ErrorDialog.h"

#include <QPushButton>
#include <QTimerEvent>

namespace korven::ui {

using vantir::PlayFailure;
using vantir::PlayOutcome;

namespace {

// The gauge's place in the client area, in fractions of its size.
constexpr double kGaugeLeft = 0.05, kGaugeTop = 0.73, kGaugeWidth = 0.9, kGaugeHeight = 0.22;

} // namespace

VantirDialog::VantirDialog(QWidget* owner, Conversion& conversion)
    : TemplateDialog(kTemplate, owner), conversion_(conversion) {
    if (auto* ok = control<QPushButton>(kOk)) connect(ok, &QPushButton::clicked, this, [this] { done(kOk); });
}

// Covers a dialog that is destroyed without having been closed. After a normal close, stop() runs
// a second time here, so it must stay repeatable.
VantirDialog::~VantirDialog() {
    stop();
    releaseImage();
}

// Execute() calls the virtual exec(), so set-up runs for callers of either.
int VantirDialog::exec() {
    const PlayOutcome outcome = setUp();
    failure_ = outcome.failure;
    if (outcome.ok()) return TemplateDialog::exec();
    // The image is released and the error shown first; done(2) then unloads whatever part of
    // set-up had succeeded.
    abandon(outcome);
    done(2);
    return result();
}

void VantirDialog::done(int result) {
    // Playback ends before the base class closes the dialog, whichever button or key led here.
    stop();
    TemplateDialog::done(result);
}

void VantirDialog::timerEvent(QTimerEvent*) { refresh(); }

int VantirDialog::startRefreshTimer() { return startTimer(kRefreshMilliseconds); }

// The steps run in this order; the first that fails ends set-up.
PlayOutcome VantirDialog::setUp() {
    if (PlayOutcome loaded = startLibrary(); !loaded.ok()) return loaded;
    if (PlayOutcome started = startModule(); !started.ok()) return started;
    // Follows the start of the module because the gauge takes its range from the length in the
    // status.
    createGauge(library_.Update());
    timerId_ = startRefreshTimer();
    // startTimer() returns 0 on failure, which is also the value timerId_ has when no timer runs.
    if (timerId_ == 0) return {PlayFailure::TimerFailed};
    return {};
}

// Loads the library (its entries and version checked), then opens the
// device the user chooses and shows what it offers.
PlayOutcome VantirDialog::startLibrary() {
    if (PlayOutcome loaded = library_.Load(); !loaded.ok()) return loaded;
    int32_t device = vantir::kDefaultDevice;
    // Cancelling the choice is treated as a failed set-up, so the module is never started.
    if (!chooseDevice(device)) return {PlayFailure::Cancelled};
    if (PlayOutcome opened = library_.InitXM(device); !opened.ok()) return opened;
    showDeviceLines(library_.GetInfo());
    return {};
}

bool VantirDialog::chooseDevice(int32_t& device) {
    DeviceDialog chooser(this, device);
    return chooser.Execute() == DeviceDialog::kOk;
}

// The library copies the module as it starts it: the image goes at once.
PlayOutcome VantirDialog::startModule() {
    const ModuleImage& image = conversion_.image();
    // Without an image there is nothing the library could read.
    const PlayOutcome played = image.built() && image.data() != nullptr ? library_.Play(image.data())
                                                                        : PlayOutcome{PlayFailure::PlayFailed};
    // After a failure the image stays for now; abandon() releases it.
    if (played.ok()) releaseImage();
    return played;
}

void VantirDialog::showDeviceLines(const vantir::PlayerInfo& info) {
    // The pattern comes from the template, not from the label, so a second call would not start
    // from text that is already filled in.
    const std::string name = vantir::DeviceNameText(templateText(kDeviceNameLine).toStdString(), info);
    const std::string mode = vantir::OutputModeText(templateText(kOutputModeLine).toStdString(), info);
    if (auto* line = control<QLabel>(kDeviceNameLine)) line->setText(QString::fromStdString(name));
    if (auto* line = control<QLabel>(kOutputModeLine)) line->setText(QString::fromStdString(mode));
}

void VantirDialog::createGauge(const vantir::PlayerStatus& status) {
    const int w = width(), h = height(), top = 0;
    gauge_ = new Gauge(this);
    // Fractions of a pixel are cut off: in a client area 310 wide the gauge starts at 15 (from
    // 15.5) and is 279 wide.
    gauge_->setGeometry(int(w * kGaugeLeft), top + int(h * kGaugeTop), int(w * kGaugeWidth), int(h * kGaugeHeight));
    gauge_->setRange(0, status.length.get());
    gauge_->setValue(status.position.get());
}

void VantirDialog::refresh() {
    const vantir::PlayerStatus status = library_.Update();
    if (gauge_) gauge_->setValue(status.position.get());
    if (auto* line = control<QLabel>(kElapsedTime))
        line->setText(QString::fromStdString(vantir::ElapsedText(status.elapsed.get())));
}

void VantirDialog::abandon(const PlayOutcome& outcome) {
    releaseImage();
    const std::string message = outcome.Message();
    // An outcome without a message ends the dialog silently.
    if (message.empty()) return;
    // Owned by the parent, since this dialog has not been shown at this point.
    ErrorDialog(parentWidget(), QString::fromStdString(message), QString::fromUtf8(vantir::kPlayErrorTitle), 1)
        .Execute();
}

void VantirDialog::releaseImage() {
    // Reached from startModule(), abandon() and the destructor; the flag limits the release to one
    // per dialog.
    if (imageReleased_) return;
    conversion_.ReleaseImage();
    imageReleased_ = true;
}

// Unloading the library is what ends playback.
void VantirDialog::stop() {
    // With the timer gone, no later refresh() asks the unloaded library for its status.
    if (timerId_ != 0) killTimer(timerId_);
    timerId_ = 0;
    library_.Unload();
}

// The text shown now, as opposed to templateText(), which returns the template's original; both
// give an empty string for an unknown id.
QString VantirDialog::lineText(int id) const {
    const auto* line = control<QLabel>(id);
    return line ? line->text() : QString();
}

QString VantirDialog::templateText(int id) const {
    const ControlTemplate* c = dialogTemplate().find(id);
    return c ? c->text : QString();
}

} // namespace korven::ui
