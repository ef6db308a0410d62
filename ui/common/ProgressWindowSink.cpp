/*
 * Shows a progress window for one ProgInt at a time and keeps it painted by running the event
 * dispatcher at intervals. GuiProgress ties the two together by installing the sink and the pump.
 */
#include "ProgressWindowSink.h"

#include <QAbstractEventDispatcher>

namespace korven::ui {

ProgressWindowSink::~ProgressWindowSink() { delete window_; }

void ProgressWindowSink::open(const ProgInt& owner) {
    delete window_;
    window_ = new ProgressWindow(owner, mainWindow_);
}

void ProgressWindowSink::invalidate(const ProgInt& owner, int16_t) {
    if (window_ && &window_->owner() == &owner) window_->invalidate();
}

void ProgressWindowSink::close(const ProgInt& owner) {
    // Deleting the window clears the QPointer, so a second close does nothing.
    if (window_ && &window_->owner() == &owner) delete window_;
}

int pumpQtEvents() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return 0;
    return dispatcher->processEvents(QEventLoop::AllEvents) ? 1 : 0;
}

ThrottledPump::ThrottledPump(Clock clock, std::function<int()> pass, std::chrono::milliseconds interval)
    : clock_(std::move(clock)), pass_(std::move(pass)), interval_(interval) {}

int ThrottledPump::operator()() {
    const auto now = clock_();
    if (last_ && now - *last_ < interval_) return 0;
    // Set before the pass, so a call made from an event handler within the interval returns 0
    // instead of starting a nested pass.
    last_ = now;
    ++passes_;
    return pass_();
}

GuiProgress::GuiProgress(QWidget* mainWindow, ThrottledPump::Clock clock)
    : pump_(std::make_shared<ThrottledPump>(std::move(clock))), sink_(mainWindow),
      previousSink_(setProgressSink(&sink_)), previousPump_(setMessagePump([pump = pump_] { return (*pump)(); })) {}

// Both are put back before the members are destroyed, while sink_ is still alive.
GuiProgress::~GuiProgress() {
    setProgressSink(previousSink_);
    setMessagePump(std::move(previousPump_));
}

} // namespace korven::ui
