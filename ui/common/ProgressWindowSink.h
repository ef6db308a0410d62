// Connects the core's progress reporting to the GUI: the outermost ProgInt
// opens a ProgressWindow over the main window, and PumpMessage handles the
// events that are waiting, so that the window repaints during a long
// operation on the user-interface thread.
#pragma once

#include "ProgressWindow.h"

#include "platform/Progress.h"

#include <QPointer>

#include <functional>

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

// Installs a ProgressWindowSink and pumpQtEvents for this thread while it
// lives, and puts back what was installed before.
class GuiProgress {
public:
    explicit GuiProgress(QWidget* mainWindow = nullptr);
    ~GuiProgress();
    GuiProgress(const GuiProgress&) = delete;
    GuiProgress& operator=(const GuiProgress&) = delete;

    ProgressWindowSink& sink() { return sink_; }

private:
    ProgressWindowSink sink_;
    ProgressSink* previousSink_;
    std::function<int()> previousPump_;
};

} // namespace korven::ui
