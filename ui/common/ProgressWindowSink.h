// Connects the core's progress reporting to the GUI: the outermost ProgInt
// opens a ProgressWindow over the main window, and PumpMessage handles the
// events that are waiting, so that the window repaints during a long
// operation on the user-interface thread.
#pragma once

#include "ProgressWindow.h"

#include "platform/Progress.h"

#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace korven::ui {

class ProgressWindowSink : public ProgressSink {
public:
    explicit ProgressWindowSink(QWidget* mainWindow = nullptr) : mainWindow_(mainWindow) {}
    ~ProgressWindowSink() override;
    ProgressWindowSink(const ProgressWindowSink&) = delete;
    ProgressWindowSink& operator=(const ProgressWindowSink&) = delete;

    void setMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }
    // The open window, nullptr when no progress is shown.
    ProgressWindow* window() const { return window_; }

    void open(const ProgInt& owner) override;
    void invalidate(const ProgInt& owner, int16_t percent) override;
    void close(const ProgInt& owner) override;

private:
    QPointer<QWidget> mainWindow_;
    QPointer<ProgressWindow> window_;
};

// One pass of this thread's event dispatcher without waiting: the window
// system events and the events posted before the pass (repaints among them)
// are delivered. Returns 1 when anything was handled, 0 otherwise. Qt offers
// no way to take exactly one event off its queues; a pass is the smallest
// unit it delivers, and like a single message it never blocks.
int pumpQtEvents();

// The pump of the long operations: a full pass of the event dispatcher
// (pumpQtEvents) on the first call and then when `interval` has gone by since
// the last pass; else nothing (0). The operations call the pump far more
// often than a screen can show (a pass on every call spent most of a
// conversion in the dispatcher); a pass every 10 ms still shows the progress
// and takes the user's input at once. An operation shorter than that is not
// held up to show its progress window.
class ThrottledPump {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kInterval{10};

    explicit ThrottledPump(Clock clock = &std::chrono::steady_clock::now, std::function<int()> pass = pumpQtEvents,
                           std::chrono::milliseconds interval = kInterval);
    int operator()();
    // Passes made so far.
    long passes() const { return passes_; }

private:
    Clock clock_;
    std::function<int()> pass_;
    std::chrono::milliseconds interval_;
    std::optional<std::chrono::steady_clock::time_point> last_;
    long passes_ = 0;
};

// Installs a ProgressWindowSink and a ThrottledPump for this thread while it
// lives, and puts back what was installed before.
class GuiProgress {
public:
    explicit GuiProgress(QWidget* mainWindow = nullptr, ThrottledPump::Clock clock = &std::chrono::steady_clock::now);
    ~GuiProgress();
    GuiProgress(const GuiProgress&) = delete;
    GuiProgress& operator=(const GuiProgress&) = delete;

    ProgressWindowSink& sink() { return sink_; }
    ThrottledPump& pump() { return *pump_; }

private:
    std::shared_ptr<ThrottledPump> pump_;
    ProgressWindowSink sink_;
    ProgressSink* previousSink_;
    std::function<int()> previousPump_;
};

} // namespace korven::ui
