/*
 * Turns step counts into whole percentages and tells the thread's sink when one changes. The first
 * live ProgInt on a thread claims tOpenOwner and gives it up in its destructor; until then others
 * only count. Sink, owner and pump are per thread, so each thread must install its own.
 */
#include "Progress.h"

#include <cstring>
#include <utility>

namespace korven {

namespace {
thread_local ProgressSink* tSink = nullptr;
thread_local const ProgInt* tOpenOwner = nullptr;
thread_local std::function<int()> tPump;
} // namespace

ProgressSink* setProgressSink(ProgressSink* sink) { return std::exchange(tSink, sink); }

bool progressOpen() { return tOpenOwner != nullptr; }

ProgInt::ProgInt(int16_t total, const char* title) : total_(total) {
    if (title) {
        std::strncpy(title_, title, sizeof(title_) - 1);
        title_[sizeof(title_) - 1] = '\0';
    }
    if (tOpenOwner) return; // nested: the outer operation keeps the display
    ownsPopup_ = 1;
    tOpenOwner = this;
    if (tSink) tSink->open(*this);
}

ProgInt::~ProgInt() {
    if (!ownsPopup_) return;
    if (tSink) tSink->close(*this);
    tOpenOwner = nullptr;
}

int16_t ProgInt::Step() {
    current_ = int16_t(current_ + 1);
    update();
    return current_;
}

void ProgInt::Set(int16_t value) {
    current_ = value;
    update();
}

void ProgInt::update() {
    if (!ownsPopup_) return;
    previousPercent_ = percent_;
    if (total_ != 0) {
        // The division truncates: with a total of 1000, steps 1 to 9 stay at 0 percent and step 10
        // causes the first repaint.
        percent_ = int16_t(int32_t(current_) * 100 / int32_t(total_));
    } else {
        // Without a total both values become 0, so the comparison below never asks for a repaint.
        percent_ = 0;
        previousPercent_ = 0;
    }
    if (percent_ != previousPercent_) {
        ++invalidations_;
        if (tSink) tSink->invalidate(*this, percent_);
    }
}

int PumpMessage() { return tPump ? tPump() : 0; }

std::function<int()> setMessagePump(std::function<int()> pump) { return std::exchange(tPump, std::move(pump)); }

} // namespace korven
