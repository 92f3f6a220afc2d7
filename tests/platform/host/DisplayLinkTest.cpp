/*
 * Drives display links by hand: a test wraps a callback in a link, adds it to the fixture's run
 * loop and calls refresh() once per tick, so nothing waits on real time. The callbacks record what
 * happened in captured locals, which the test then compares with exact values. The cases cover how
 * often a link is called, how far the clock moves, and what becomes of links added, invalidated or
 * released, also from inside a callback.
 */
#include "kumo/platform/host/DisplayLink.h"

#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/RunLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A run loop of its own and a virtual clock, so that refreshes are exact.
class DisplayLinkTest : public ::testing::Test {
protected:
    // 1.7 billion seconds, in nanoseconds. Declared before the loop, so it is constructed first
    // and destroyed last, and the loop lives wholly on virtual time.
    host::VirtualClockScope clock{1'700'000'000LL * 1'000'000'000LL};
    host::RunLoop loop;
};

struct IntervalCase {
    int frameInterval;
    int refreshes;
    std::vector<int> callsOnRefresh;  // which refreshes (1-based) call the link
};

class DisplayLinkIntervalTest : public DisplayLinkTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(DisplayLinkIntervalTest, CallsOnEveryIntervalthRefresh) {
    const IntervalCase& c = GetParam();
    std::vector<int> calls;
    int refresh = 0;
    auto link = host::DisplayLink::create([&](host::DisplayLink&) { calls.push_back(refresh); });
    link->setFrameInterval(c.frameInterval);
    link->addToRunLoop(loop);
    // Counts in the outer variable because the callback reads it by reference: interval 2 over 6
    // refreshes records 2, 4, 6.
    for (refresh = 1; refresh <= c.refreshes; ++refresh) {
        loop.refresh();
    }
    EXPECT_EQ(calls, c.callsOnRefresh);
}

// The run of 31 goes one past the second call at 30, so a stray extra call would show.
INSTANTIATE_TEST_SUITE_P(Intervals, DisplayLinkIntervalTest,
                         ::testing::Values(IntervalCase{1, 3, {1, 2, 3}}, IntervalCase{2, 6, {2, 4, 6}},
                                           IntervalCase{15, 31, {15, 30}},
                                           // Below 1 counts as 1, as on the phone.
                                           IntervalCase{0, 2, {1, 2}}, IntervalCase{-4, 2, {1, 2}}));

// A sixtieth of a second is not a whole number of nanoseconds: sixty steps of 16,666,666 would
// give 999,999,960, so the remainder must be carried.
TEST_F(DisplayLinkTest, SixtyRefreshesMoveTheVirtualClockByExactlyOneSecond) {
    host::Clock& c = host::Clock::current();
    const int64_t start = c.nanosecondsSinceEpoch();
    for (int i = 0; i < 60; ++i) {
        loop.refresh();
    }
    EXPECT_EQ(c.nanosecondsSinceEpoch() - start, 1'000'000'000);
    EXPECT_EQ(loop.refreshCount(), 60u);
}

TEST_F(DisplayLinkTest, TimestampIsTheRefreshTimeOnTheSteadyClock) {
    double stamp = -1;
    auto link = host::DisplayLink::create([&](host::DisplayLink& l) { stamp = l.timestamp(); });
    // The only call comes on the second refresh, so the stamp must equal the clock after both. The
    // duration stays that of one refresh, 1/60, not 2/60.
    link->setFrameInterval(2);
    link->addToRunLoop(loop);
    loop.refresh();
    loop.refresh();
    EXPECT_DOUBLE_EQ(stamp, static_cast<double>(host::Clock::current().steadyNanoseconds()) / 1e9);
    EXPECT_DOUBLE_EQ(link->duration(), 1.0 / 60);
}

TEST_F(DisplayLinkTest, SuspendedLoopLetsTimePassWithoutCalls) {
    int calls = 0;
    auto link = host::DisplayLink::create([&](host::DisplayLink&) { ++calls; });
    link->addToRunLoop(loop);
    loop.setSuspended(true);
    const int64_t start = host::Clock::current().nanosecondsSinceEpoch();
    loop.refresh();
    loop.refresh();
    EXPECT_EQ(calls, 0);
    EXPECT_GT(host::Clock::current().nanosecondsSinceEpoch(), start);
    loop.setSuspended(false);
    loop.refresh();
    EXPECT_EQ(calls, 1);
}

TEST_F(DisplayLinkTest, InvalidatingInsideItsOwnCallStopsItAndTheLoopLetsGo) {
    int calls = 0;
    // Weak, so that watching does not itself keep the link alive.
    std::weak_ptr<host::DisplayLink> watch;
    {
        auto link = host::DisplayLink::create([&](host::DisplayLink& self) {
            ++calls;
            self.invalidate();
        });
        link->addToRunLoop(loop);
        watch = link;
    }
    loop.refresh();  // the loop held the only reference; the link goes during its own call
    loop.refresh();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(loop.displayLinkCount(), 0u);
}

TEST_F(DisplayLinkTest, ALinkAddedDuringARefreshWaitsForTheNextAndOneInvalidatedIsSkipped) {
    std::vector<char> order;
    std::shared_ptr<host::DisplayLink> second;
    std::shared_ptr<host::DisplayLink> third = host::DisplayLink::create([&](host::DisplayLink&) { order.push_back('c'); });
    auto first = host::DisplayLink::create([&](host::DisplayLink&) {
        order.push_back('a');
        if (!second) {
            // What re-creating a display link from inside a tick does.
            second = host::DisplayLink::create([&](host::DisplayLink&) { order.push_back('b'); });
            second->addToRunLoop(loop);
            // Third was added after first and has not had its turn in this refresh, so 'c' must
            // never appear.
            third->invalidate();
        }
    });
    first->addToRunLoop(loop);
    third->addToRunLoop(loop);
    loop.refresh();
    EXPECT_EQ(order, (std::vector<char>{'a'}));
    loop.refresh();
    EXPECT_EQ(order, (std::vector<char>{'a', 'a', 'b'}));
    EXPECT_FALSE(third->isValid());
}

TEST_F(DisplayLinkTest, AnInvalidatedLinkCannotBeAddedAgain) {
    int calls = 0;
    auto link = host::DisplayLink::create([&](host::DisplayLink&) { ++calls; });
    link->invalidate();
    link->addToRunLoop(loop);
    loop.refresh();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(link->runLoop(), nullptr);
}

}  // namespace
