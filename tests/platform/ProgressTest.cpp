/*
 * Drives ProgInt counters and checks what reaches the installed ProgressSink. The sink and the
 * message pump are process-wide: installing one hands back the one before it, which the tests that
 * install one put back so that later tests start from the same state. A ProgInt reports to the
 * sink over its lifetime, so inner scopes decide when the display closes. The terminal sink is
 * checked first as a plain line formatter, then on a real pseudo-terminal and on a pipe.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "platform/Progress.h"
#include "platform/TerminalProgress.h"

using namespace korven;

namespace {

// Keeps the calls as strings in the order they arrive, so a single vector comparison checks both
// which calls were made and their sequence.
struct RecordingSink : ProgressSink {
    std::vector<std::string> log;
    void open(const ProgInt& p) override { log.push_back(std::string("open ") + p.title()); }
    void invalidate(const ProgInt&, int16_t percent) override { log.push_back("paint " + std::to_string(percent)); }
    void close(const ProgInt& p) override { log.push_back(std::string("close ") + p.title()); }
};

// The sink member is declared before previous, so it already exists when its address is installed.
// A ProgInt under test must be declared after the guard, so that it closes into a sink that is
// still alive.
struct SinkGuard {
    RecordingSink sink;
    ProgressSink* previous;
    SinkGuard() : previous(setProgressSink(&sink)) {}
    ~SinkGuard() { setProgressSink(previous); }
};

} // namespace

TEST(ProgInt, OutermostOwnsTheDisplayAndNestedOnesAreSilent) {
    SinkGuard g;
    {
        ProgInt outer(10, "Loading MIDI File");
        EXPECT_TRUE(outer.ownsPopup());
        {
            ProgInt inner(4, "Compiling XM");
            EXPECT_FALSE(inner.ownsPopup());
            inner.Step();
            inner.Step();
            EXPECT_EQ(inner.current(), 2);
        }
        // Destroying the nested counter must not close the display that the outer one owns.
        EXPECT_TRUE(progressOpen());
        outer.Step();
    }
    EXPECT_FALSE(progressOpen());
    // One outer step of 10 is 1 * 100 / 10 = 10, hence the single paint. The two inner steps
    // advance only the inner count and leave no trace in the log.
    EXPECT_EQ(g.sink.log, (std::vector<std::string>{"open Loading MIDI File", "paint 10", "close Loading MIDI File"}));
}

TEST(ProgInt, RepaintsAtMostOncePerWholePercent) {
    SinkGuard g;
    ProgInt p(10000, "Steps");
    // With a total of 10000, a percent takes 100 steps. Steps 1 to 99 still give 0, step 100 gives
    // the first change, and step 10000 the hundredth.
    for (int i = 0; i < 10000; ++i) p.Step();
    EXPECT_EQ(p.invalidations(), 100);
    EXPECT_EQ(p.percent(), 100);
}

TEST(ProgInt, PercentCases) {
    struct Case { int16_t total; int16_t value; int16_t percent; };
    // Truncation example: 3 * 100 / 200 is 1.5 and gives 1. In the 32000 row the product is
    // 3200000, far beyond 16 bits.
    const Case cases[] = {
        {0, 5, 0},          // a zero total never divides
        {200, 1, 0},        // truncation toward zero
        {200, 3, 1},
        {100, 250, 250},    // above the total gives above 100
        {32000, 32000, 100},// the product is computed in 32 bits
        {100, -50, -50},
    };
    for (const Case& c : cases) {
        ProgInt p(c.total, "x");
        p.Set(c.value);
        EXPECT_EQ(p.percent(), c.percent) << c.total << " " << c.value;
    }
}

TEST(ProgInt, TitleIsCutAt79Characters) {
    std::string longTitle(100, 'a');
    ProgInt p(1, longTitle.c_str());
    EXPECT_EQ(std::string(p.title()), std::string(79, 'a'));
}

TEST(PumpMessage, UsesTheInstalledPumpOrDoesNothing) {
    EXPECT_EQ(PumpMessage(), 0);
    int calls = 0;
    // The lambda holds calls by reference, so the earlier pump must be back in place before this
    // test returns.
    auto previous = setMessagePump([&] { return ++calls; });
    EXPECT_EQ(PumpMessage(), 1);
    EXPECT_EQ(PumpMessage(), 2);
    setMessagePump(previous);
    EXPECT_EQ(PumpMessage(), 0);
}

TEST(TerminalProgress, LineCases) {
    struct Case { int percent; int columns; const char* expected; };
    // The number is printed unclamped while the bar stays within its 10 cells. In the narrow row
    // 42 * 10 / 100 fills 4 cells, and the title is cut to 10 characters so that the text takes 27
    // of the 28 columns. The closing escape sequence erases whatever a longer earlier line left
    // behind.
    const Case cases[] = {
        {0, 80, "\rLoading MIDI File [..........] 0%\x1b[K"},
        {50, 80, "\rLoading MIDI File [#####.....] 50%\x1b[K"},
        {100, 80, "\rLoading MIDI File [##########] 100%\x1b[K"},
        {250, 80, "\rLoading MIDI File [##########] 250%\x1b[K"}, // shown full, as the popup clips
        {-5, 80, "\rLoading MIDI File [..........] -5%\x1b[K"},
        {42, 28, "\rLoading MI [####......] 42%\x1b[K"}, // the title gives way on a narrow terminal
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressLine("Loading MIDI File", c.percent, c.columns, 10), c.expected) << c.percent;
}

namespace {

// Everything readable from fd within a short time.
std::string drain(int fd) {
    std::string out;
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    // The 100 ms timeout ends the loop when the other end stays open but silent, where a plain
    // read would block for good.
    while (::poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
        ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n <= 0) break;
        out.append(buf, size_t(n));
    }
    return out;
}

} // namespace

TEST(TerminalProgress, DrawsOnATerminal) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process. The grant and unlock steps must come before the terminal end is opened.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal";
    int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    {
        TerminalProgress sink(terminal);
        EXPECT_TRUE(sink.active());
        ProgressSink* previous = setProgressSink(&sink);
        {
            ProgInt p(4, "Compiling XM");
            p.Step();
            p.Step();
        }
        // The counter has closed by now, and the sink is uninstalled before it is destroyed, so no
        // dangling pointer stays installed.
        setProgressSink(previous);
    }
    std::string shown = drain(master);
    EXPECT_NE(shown.find("\rCompiling XM ["), std::string::npos);
    EXPECT_NE(shown.find("] 50%"), std::string::npos);
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\x1b[K"); // the line is erased at the end
    ::close(terminal);
    ::close(master);
}

TEST(TerminalProgress, DrawsNothingWhenNotATerminal) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        TerminalProgress sink(fds[1]);
        EXPECT_FALSE(sink.active());
        ProgressSink* previous = setProgressSink(&sink);
        {
            ProgInt p(2, "Loading MIDI File");
            p.Step();
            p.Step();
        }
        setProgressSink(previous);
    }
    ::close(fds[1]);
    EXPECT_EQ(drain(fds[0]), "");
    ::close(fds[0]);
}
