// Scoped progress reporting and the one-message pump used by long operations.
//
// The outermost live ProgInt owns the progress display; nested ones count
// silently. The display itself is a sink that a front end installs: the GUI's
// popup window, the command line's terminal bar, or nothing at all.
#pragma once

#include <cstdint>
#include <functional>

namespace korven {

class ProgInt;

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // The outermost ProgInt was created: show the display.
    virtual void open(const ProgInt& owner) = 0;
    // The whole percentage changed: the display should repaint.
    virtual void invalidate(const ProgInt& owner, int16_t percent) = 0;
    // The owning ProgInt is being destroyed: remove the display.
    virtual void close(const ProgInt& owner) = 0;
};

class ProgInt {
public:
    ProgInt(int16_t total, const char* title);
    ~ProgInt();
    ProgInt(const ProgInt&) = delete;
    ProgInt& operator=(const ProgInt&) = delete;

    int16_t Step();
    void Set(int16_t value);

    int16_t current() const { return current_; }
    int16_t total() const { return total_; }
    const char* title() const { return title_; }
    bool ownsPopup() const { return ownsPopup_ != 0; }
    int16_t percent() const { return percent_; }
    // Number of times the display was asked to repaint.
    int invalidations() const { return invalidations_; }

private:
    void update();

    int16_t current_ = 0;
    int16_t total_ = 0;
    char title_[80] = {};
    int16_t ownsPopup_ = 0;
    int16_t percent_ = 0;
    int16_t previousPercent_ = 0;
    int invalidations_ = 0;
};

// Installs the display for this thread's progress objects (nullptr: none).
// Returns the previous sink.
ProgressSink* setProgressSink(ProgressSink* sink);
// True while an outermost ProgInt is alive on this thread.
bool progressOpen();

// Handles at most one pending front-end event and returns its result,
// 0 when nothing was waiting. Never waits.
int PumpMessage();
// Installs the pump for this thread (empty function: no-op). Returns the previous one.
std::function<int()> setMessagePump(std::function<int()> pump);

} // namespace korven
