/*
 * Keeps at most one progress window per sink and ties it to the ProgInt that opened it.
 * GuiProgress registers the sink and the event pump together, so that repaints requested by the
 * sink get delivered.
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
    // Owners are compared by address, so calls for a ProgInt other than the window's own change
    // nothing.
    if (window_ && &window_->owner() == &owner) window_->invalidate();
}

void ProgressWindowSink::close(const ProgInt& owner) {
    if (window_ && &window_->owner() == &owner) delete window_;
}

int pumpQtEvents() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return 0;
    return dispatcher->processEvents(QEventLoop::AllEvents) ? 1 : 0;
}

// sink_ is declared first, so it is constructed before its address is registered and destroyed
// only after the destructor has put the previous sink back.
GuiProgress::GuiProgress(QWidget* mainWindow)
    : sink_(mainWindow), previousSink_(setProgressSink(&sink_)), previousPump_(setMessagePump(pumpQtEvents)) {}

GuiProgress::~GuiProgress() {
    setProgressSink(previousSink_);
    setMessagePump(std::move(previousPump_));
}

} // namespace korven::ui
