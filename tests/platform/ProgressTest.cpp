#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Progress.h"

using namespace korven;

namespace {

struct RecordingSink : ProgressSink {
    std::vector<std::string> log;
    void open(const ProgInt& p) override { log.push_back(std::string("open ") + p.title()); }
    void invalidate(const ProgInt&, int16_t percent) override { log.push_back("paint " + std::to_string(percent)); }
    void close(const ProgInt& p) override { log.push_back(std::string("close ") + p.title()); }
};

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
        EXPECT_TRUE(progressOpen());
        outer.Step();
    }
    EXPECT_FALSE(progressOpen());
    EXPECT_EQ(g.sink.log, (std::vector<std::string>{"open Loading MIDI File", "paint 10", "close Loading MIDI File"}));
}

TEST(ProgInt, RepaintsAtMostOncePerWholePercent) {
    SinkGuard g;
    ProgInt p(10000, "Steps");
    for (int i = 0; i < 10000; ++i) p.Step();
    EXPECT_EQ(p.invalidations(), 100);
    EXPECT_EQ(p.percent(), 100);
}

TEST(ProgInt, PercentCases) {
    struct Case { int16_t total; int16_t value; int16_t percent; };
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
    auto previous = setMessagePump([&] { return ++calls; });
    EXPECT_EQ(PumpMessage(), 1);
    EXPECT_EQ(PumpMessage(), 2);
    setMessagePump(previous);
    EXPECT_EQ(PumpMessage(), 0);
}
