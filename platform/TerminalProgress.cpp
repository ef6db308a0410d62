/*
 * Draws progress as a single terminal line that is rewritten in place. The ProgressSink calls open
 * and invalidate both go through draw, which has progressLine build the text and emit write it
 * straight to the descriptor. The constructor tests once whether that is a terminal; if not, every
 * call returns without output.
 */
#include "TerminalProgress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace korven {

namespace {

constexpr std::string_view kEraseToLineEnd = "\x1b[K";

int terminalColumns(int fd) {
    winsize ws{};
    // A terminal may report a width of 0 when it does not know its size; 80 is assumed then, as on
    // failure.
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

} // namespace

std::string progressLine(std::string_view title, int percent, int columns, int barWidth) {
    std::string number = std::to_string(percent) + "%";
    // " [" + bar + "] " + number, and one column left free so that the line
    // never wraps (a wrapped line could not be redrawn in place).
    int fixed = barWidth + 4 + int(number.size()) + 1;
    // With 80 columns, a 30-cell bar and "50%", fixed is 38, which leaves 42 for the title. A
    // terminal narrower than fixed drops the title altogether.
    size_t titleRoom = size_t(std::max(0, columns - fixed));
    int filled = std::clamp(percent, 0, 100) * barWidth / 100;

    std::string line = "\r";
    line += title.substr(0, titleRoom);
    line += " [";
    line.append(size_t(filled), '#');
    line.append(size_t(barWidth - filled), '.');
    line += "] ";
    line += number;
    line += kEraseToLineEnd;
    return line;
}

TerminalProgress::TerminalProgress(int fd) : fd_(fd), active_(::isatty(fd) == 1) {}

void TerminalProgress::open(const ProgInt& owner) { draw(owner, 0); }

void TerminalProgress::invalidate(const ProgInt& owner, int16_t percent) { draw(owner, percent); }

void TerminalProgress::close(const ProgInt&) {
    if (!active_) return;
    std::string erase = "\r";
    erase += kEraseToLineEnd;
    emit(erase);
}

void TerminalProgress::draw(const ProgInt& owner, int16_t percent) {
    if (!active_) return;
    // The width is read on each draw, so a resized window is respected from the next change on.
    emit(progressLine(owner.title(), percent, terminalColumns(fd_)));
}

void TerminalProgress::emit(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd_, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // a progress display is not worth an error
        text.remove_prefix(size_t(n));
    }
}

} // namespace korven
