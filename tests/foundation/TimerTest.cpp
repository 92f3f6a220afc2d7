#include "kumo/foundation/Timer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Records when it fires and with what; stops being stepped once cancelled, as the scheduler
// would drop it.
class RecordingTimer : public kumo::Timer {
public:
    void trigger() override {
        fireSteps.push_back(currentStep);
        firedWith.push_back(getElapsed());
    }
    void cancel() override { cancelStep = currentStep; }

    int currentStep = 0;
    int cancelStep = 0;
    std::vector<int> fireSteps;
    std::vector<float> firedWith;
};

struct StepsCase {
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    float dt;
    int steps;
    std::vector<int> fireSteps;  // counted from the first step after the starting one
    int cancelStep;              // 0: never cancelled
};

void PrintTo(const StepsCase& c, std::ostream* os) { *os << c.name; }

// Steps the timer the way the scheduler does: one starting tick, then `steps` ticks.
RecordingTimer* runTimer(const StepsCase& c) {
    auto* timer = new RecordingTimer();
    timer->setupTimerWithInterval(c.interval, c.repeat, c.delay);
    timer->update(c.dt);
    for (int step = 1; step <= c.steps && timer->cancelStep == 0; ++step) {
        timer->currentStep = step;
        timer->update(c.dt);
    }
    return timer;
}

class TimerSteps : public testing::TestWithParam<StepsCase> {};

TEST_P(TimerSteps, FiresOnTheExpectedSteps) {
    const StepsCase& c = GetParam();
    RecordingTimer* timer = runTimer(c);
    EXPECT_EQ(timer->fireSteps, c.fireSteps);
    EXPECT_EQ(timer->cancelStep, c.cancelStep);
    timer->release();
}

// Times are binary fractions so that the expected steps are exact.
INSTANTIATE_TEST_SUITE_P(
    Timer, TimerSteps,
    testing::Values(
        StepsCase{"IntervalZeroFiresEveryStep", 0.0f, kumo::KM_REPEAT_FOREVER, 0.0f, 0.25f, 4, {1, 2, 3, 4}, 0},
        StepsCase{"RepeatTwoFiresThreeTimes", 1.0f, 2, 0.0f, 0.5f, 12, {2, 4, 6}, 6},
        StepsCase{"RepeatZeroFiresOnce", 1.0f, 0, 0.0f, 0.5f, 12, {2}, 2},
        StepsCase{"OnceAfterDelay", 0.0f, 0, 0.75f, 0.25f, 12, {3}, 3},
        StepsCase{"DelayThenEveryInterval", 1.0f, kumo::KM_REPEAT_FOREVER, 0.5f, 0.25f, 12, {2, 6, 10}, 0},
        // The delay's excess carries: 0.75 - 0.5 leaves 0.25, so the interval is reached at
        // 1.0 on step 4, not on step 5.
        StepsCase{"DelayExcessCarries", 1.0f, kumo::KM_REPEAT_FOREVER, 0.5f, 0.375f, 10, {2, 4, 7, 10}, 0},
        // 5/64 s at 1/32 s a step: fires whenever another 5/64 s has passed (steps 3, 5, 8,
        // 10, ...), not every third step as it would if the time left over were dropped.
        StepsCase{"RemainderCarriesWithRepeat", 0.078125f, 5, 0.0f, 0.03125f, 30, {3, 5, 8, 10, 13, 15}, 15}),
    [](const testing::TestParamInfo<StepsCase>& info) { return std::string(info.param.name); });

TEST(Timer, KeepsItsRateWhenFramesDoNotDivideTheInterval) {
    // 5/64 s at 1/32 s a step: 60 steps are 120/64 s, which hold 24 periods. Dropping the
    // remainder at each firing would give one firing per 3 steps, 20 in all.
    StepsCase c{"", 0.078125f, kumo::KM_REPEAT_FOREVER, 0.0f, 0.03125f, 60, {}, 0};
    RecordingTimer* timer = runTimer(c);
    EXPECT_EQ(timer->fireSteps.size(), 24u);
    timer->release();
}

TEST(Timer, FiresTwentyTimesASecondAtSixtyFrames) {
    StepsCase c{"", 0.05f, kumo::KM_REPEAT_FOREVER, 0.0f, 1.0f / 60.0f, 60, {}, 0};
    RecordingTimer* timer = runTimer(c);
    EXPECT_EQ(timer->fireSteps.size(), 20u);
    timer->release();
}

TEST(Timer, FiringReceivesTheAccumulatedTime) {
    auto* timer = new RecordingTimer();
    timer->setupTimerWithInterval(1.0f, kumo::KM_REPEAT_FOREVER, 0.0f);
    // The starting tick counts no time, however long it is.
    timer->update(100.0f);
    timer->update(0.75f);
    timer->update(0.75f);  // 1.5: fires, 0.5 left over
    timer->update(0.75f);  // 1.25: fires again
    ASSERT_EQ(timer->firedWith.size(), 2u);
    EXPECT_FLOAT_EQ(timer->firedWith[0], 1.5f);
    EXPECT_FLOAT_EQ(timer->firedWith[1], 1.25f);
    EXPECT_FLOAT_EQ(timer->getElapsed(), 0.25f);
    timer->release();
}

TEST(Timer, IntervalZeroReceivesEachStepsDelta) {
    auto* timer = new RecordingTimer();
    timer->setupTimerWithInterval(0.0f, kumo::KM_REPEAT_FOREVER, 0.0f);
    for (float dt : {0.5f, 0.25f, 0.125f, 0.25f}) {
        timer->update(dt);
    }
    EXPECT_EQ(timer->firedWith, (std::vector<float>{0.25f, 0.125f, 0.25f}));
    timer->release();
}

TEST(Timer, SetupArmsTheTimer) {
    auto* timer = new RecordingTimer();
    timer->setupTimerWithInterval(2.0f, kumo::KM_REPEAT_FOREVER, 0.0f);
    EXPECT_TRUE(timer->isRunForever());
    EXPECT_FLOAT_EQ(timer->getElapsed(), -1.0f);
    timer->setupTimerWithInterval(2.0f, 3, 1.5f);
    EXPECT_FALSE(timer->isRunForever());
    EXPECT_EQ(timer->getRepeat(), 3u);
    EXPECT_FLOAT_EQ(timer->getDelay(), 1.5f);
    EXPECT_FLOAT_EQ(timer->getInterval(), 2.0f);
    timer->release();
}

}  // namespace
