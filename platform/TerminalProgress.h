// The command line's progress display: one line on a terminal with the
// operation's title, a bar and the percentage, redrawn in place. When the
// stream is not a terminal (a pipe, a log file) nothing is drawn at all.
#pragma once

#include <string>
#include <string_view>

#include "Progress.h"

namespace korven {

class TerminalProgress : public ProgressSink {
public:
    // Draws on fd (standard error by default) only if it is a terminal.
    explicit TerminalProgress(int fd = 2);

    bool active() const { return active_; }

    void open(const ProgInt& owner) override;
    void invalidate(const ProgInt& owner, int16_t percent) override;
    // Erases the line, so that what the program prints next starts clean.
    void close(const ProgInt& owner) override;

private:
    void draw(const ProgInt& owner, int16_t percent);
    void emit(std::string_view text);

    int fd_;
    bool active_;
};

// One drawing of the line: carriage return, the title (cut to fit columns),
// a bar of barWidth cells filled for 0 to 100 percent (more is shown full,
// as the popup clips its bar), the percentage, and an erase to the line's end.
std::string progressLine(std::string_view title, int percent, int columns, int barWidth = 30);

} // namespace korven
