/*
 * Drives a Scheduler by hand, one update(dt) per step, and checks what runs, in which order, and
 * what happens when callbacks change the schedule in mid-step. A step runs per-frame updates by
 * priority, then timers grouped by target, then the functions queued for the main thread. Target
 * objects write to one shared journal, so order across targets can be compared as a list of
 * strings, and each also keeps the values it received. A new timer spends its first step on a
 * starting tick that calls nothing, so many tests take one step before they count.
 */
#include "kumo/foundation/Scheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using kumo::Scheduler;

// A scheduling target that writes what runs into a journal shared by the test, and can run
// a test's action from inside each of its callbacks.
class Target : public kumo::Ref {
public:
    Target(std::string name, std::vector<std::string>* journal) : _name(std::move(name)), _journal(journal) {}

    void update(float dt) {
        // Recorded before the action runs, so a callback that removes its own target still counts
        // as called.
        updates.push_back(dt);
        run(".update", onUpdate, dt);
    }
    void tick(float elapsed) {
        ticks.push_back(elapsed);
        run(".tick", onTick, elapsed);
    }
    void tock(float elapsed) {
        tocks.push_back(elapsed);
        run(".tock", onTock, elapsed);
    }

    std::vector<float> updates, ticks, tocks;
    std::function<void(float)> onUpdate, onTick, onTock;

private:
    void run(const char* what, const std::function<void(float)>& action, float value) {
        _journal->push_back(_name + what);
        // action refers to the member itself, and some tests set that member to nullptr from
        // inside it. They do so as their last statement, because the lambda and its captures are
        // gone after that.
        if (action) {
            action(value);
        }
    }

    std::string _name;
    std::vector<std::string>* _journal;
};

// These selectors may be scheduled only for objects that really are Targets, since the cast hides
// the class they belong to.
const kumo::SEL_SCHEDULE kTick = static_cast<kumo::SEL_SCHEDULE>(&Target::tick);
const kumo::SEL_SCHEDULE kTock = static_cast<kumo::SEL_SCHEDULE>(&Target::tock);

class SchedulerTest : public testing::Test {
protected:
    // A destructor body runs before the members are destroyed, so the scheduler is released while
    // the targets and the journal are still alive.
    ~SchedulerTest() override { scheduler->release(); }

    void step(float dt = 1.0f / 60.0f, int times = 1) {
        for (int i = 0; i < times; ++i) {
            scheduler->update(dt);
        }
    }

    // The per-frame update of a target, registered through the template.
    void perFrame(Target& target, int priority, bool paused = false) {
        // The template calls the target's own update(float), so such an entry appears as ".update"
        // in the journal.
        scheduler->scheduleUpdate(&target, priority, paused);
    }

    std::vector<std::string> journal;
    Target a{"a", &journal}, b{"b", &journal}, c{"c", &journal}, d{"d", &journal};
    Target e{"e", &journal}, f{"f", &journal}, g{"g", &journal}, h{"h", &journal};
    Scheduler* scheduler = new Scheduler();
};

// --- order within one step ------------------------------------------------------------------

TEST_F(SchedulerTest, StepRunsUpdatesByPriorityThenTimersThenQueuedFunctions) {
    // Priorities are given out of order and in pairs: lower numbers run first, and equal ones (c
    // and g, b and f, a and h) keep their order of registration.
    perFrame(a, 5);
    perFrame(b, 0);
    perFrame(c, -3);
    perFrame(d, Scheduler::PRIORITY_SYSTEM);
    perFrame(e, 1);
    perFrame(f, 0);
    perFrame(g, -3);
    perFrame(h, 5);
    // b gets its first timer before a does, so both of b's timers run ahead of a's, although b's
    // tick is scheduled last.
    scheduler->schedule(kTock, &b, 0.0f, false);
    scheduler->schedule(kTick, &a, 0.0f, false);
    scheduler->schedule(kTick, &b, 0.0f, false);
    step();  // the timers' starting tick
    // Drops the updates that the starting step has already written.
    journal.clear();
    scheduler->performFunctionInKumoThread([this] { journal.push_back("queued"); });

    step();

    const std::vector<std::string> expected{
        "d.update", "c.update", "g.update", "b.update", "f.update", "e.update", "a.update", "h.update",
        // Timers by target, in the order the targets got their first timer.
        "b.tock", "b.tick", "a.tick",
        "queued"};
    EXPECT_EQ(journal, expected);
}

TEST_F(SchedulerTest, SystemPriorityIsTheSmallestInteger) {
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest value
    // cannot be spelled as one negated int literal.
    EXPECT_EQ(Scheduler::PRIORITY_SYSTEM, -2147483647 - 1);
    EXPECT_EQ(kumo::KM_REPEAT_FOREVER, 4294967294u);
}

TEST_F(SchedulerTest, UpdatesReceiveTheStepsDelta) {
    perFrame(a, 0);
    step(0.25f);
    step(0.5f);
    // Both deltas are exact binary fractions and the time scale is untouched, so plain equality
    // holds.
    EXPECT_EQ(a.updates, (std::vector<float>{0.25f, 0.5f}));
}

// --- registering a per-frame update again -----------------------------------------------------

TEST_F(SchedulerTest, RegisteringAgainWithItsOwnPriorityKeepsItsPlace) {
    perFrame(b, 3);
    perFrame(a, 5);
    perFrame(c, 5);
    // b heads the list; a's own priority is what counts, so a stays before c.
    perFrame(a, 5, /*paused=*/false);
    // Had a been taken out and inserted again, it would have landed behind c, giving b, c, a.
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"b.update", "a.update", "c.update"}));
}

TEST_F(SchedulerTest, RegisteringAgainWithTheHeadsPriorityMovesTheEntry) {
    perFrame(b, 3);
    perFrame(c, 4);
    perFrame(a, 5);
    perFrame(a, 3);  // equal to the head's priority, not to a's own: a moves
    // a drops from 5 to 3, which puts it behind b, already there with 3, and ahead of c with 4.
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"b.update", "a.update", "c.update"}));
}

TEST_F(SchedulerTest, RegisteringAgainSetsThePausedFlag) {
    perFrame(a, 0);
    // The priority is unchanged, so the entry stays and only its flag changes.
    perFrame(a, 0, /*paused=*/true);
    step();
    EXPECT_TRUE(a.updates.empty());
    perFrame(a, 0, /*paused=*/false);
    step();
    EXPECT_EQ(a.updates.size(), 1u);
}

TEST_F(SchedulerTest, RegisteringAgainWithAnotherPriorityReplacesTheCallback) {
    int calls = 0;
    perFrame(a, 0);
    // The priority goes from 0 to 2, so the old entry gives way to the new one. Only the lambda
    // runs and a.update is no longer called.
    scheduler->schedulePerFrame([&calls](float) { ++calls; }, &a, 2, false);
    step();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(a.updates.empty());
}

TEST_F(SchedulerTest, EmptyCallbackIsRefusedAndLogged) {
    // The refusal is reported on standard output, which is captured here to check the message.
    testing::internal::CaptureStdout();
    scheduler->schedulePerFrame(kumo::kmSchedulerFunc(), &a, 0, false);
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("kumo: Scheduler: refused an empty per-frame callback"), std::string::npos) << logged;
    // Calling an empty std::function throws, so a quiet step shows that the callback was not
    // registered.
    EXPECT_NO_THROW(step());

    // An entry the target already has is left as it is.
    perFrame(b, 0);
    testing::internal::CaptureStdout();
    // nullptr converts to an empty callback, so this is the same refusal, now for a target that
    // already has an entry. b must still be updated afterwards.
    scheduler->schedulePerFrame(nullptr, &b, 0, false);
    testing::internal::GetCapturedStdout();
    EXPECT_NO_THROW(step());
    EXPECT_EQ(b.updates.size(), 1u);
}

TEST_F(SchedulerTest, NullTargetsAndSelectorsDoNothing) {
    testing::internal::CaptureStdout();
    // Each of these four calls lacks one thing and must leave its own message in the log.
    scheduler->schedule(kTick, nullptr, 0.0f, false);
    scheduler->schedule(nullptr, &a, 0.0f, false);
    scheduler->schedulePerFrame([](float) {}, nullptr, 0, false);
    scheduler->performFunctionInKumoThread(std::function<void()>());
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("refused a timer without target"), std::string::npos) << logged;
    EXPECT_NE(logged.find("refused a timer without selector"), std::string::npos) << logged;
    EXPECT_NE(logged.find("refused a per-frame update without target"), std::string::npos) << logged;
    EXPECT_NE(logged.find("refused an empty function for the main thread"), std::string::npos) << logged;

    EXPECT_FALSE(scheduler->isScheduled(nullptr, &a));
    EXPECT_FALSE(scheduler->isScheduled(kTick, nullptr));
    scheduler->unschedule(nullptr, &a);
    scheduler->unschedule(kTick, nullptr);
    scheduler->unscheduleUpdate(nullptr);
    scheduler->unscheduleAllForTarget(nullptr);
    // Three steps, because a zero-interval timer accepted by mistake would use the first for its
    // starting tick and show itself only from the second.
    EXPECT_NO_THROW(step(0.1f, 3));
    EXPECT_TRUE(journal.empty());
}

// --- timers through the scheduler -------------------------------------------------------------

TEST_F(SchedulerTest, TimerAtSixtyFramesFiresTwentyTimesASecond) {
    scheduler->schedule(kTick, &a, 0.05f, false);
    step();  // starting tick
    // One period is three frames, so 60 frames hold 20 firings. Rounding in the summed frame times
    // must not cost one of them.
    step(1.0f / 60.0f, 60);
    EXPECT_EQ(a.ticks.size(), 20u);
}

TEST_F(SchedulerTest, TimerCarriesItsRemainderThroughUnevenFrames) {
    scheduler->schedule(kTick, &a, 0.078125f, false);  // 5/64 s
    step();
    // A frame is 2/64 s, so a period lasts two and a half frames and firings come three and two
    // frames apart in turn. Dropping the remainder would give one every three frames, 20 instead
    // of 24.
    step(0.03125f, 60);  // 120/64 s hold 24 periods
    EXPECT_EQ(a.ticks.size(), 24u);
}

TEST_F(SchedulerTest, TimerWithRepeatFiresRepeatPlusOneTimesThenGoes) {
    // The arguments after the target are interval, repeat, delay and paused. A repeat of 2 means
    // three calls, and the 20 steps last well beyond the 3 s these need, so a fourth would be
    // noticed.
    scheduler->schedule(kTick, &a, 1.0f, 2, 0.0f, false);
    EXPECT_TRUE(scheduler->isScheduled(kTick, &a));
    step(0.5f, 20);
    EXPECT_EQ(a.ticks.size(), 3u);
    EXPECT_FALSE(scheduler->isScheduled(kTick, &a));
}

TEST_F(SchedulerTest, TimerWithDelayFiresFirstAfterTheDelay) {
    scheduler->schedule(kTick, &a, 1.0f, kumo::KM_REPEAT_FOREVER, 0.5f, false);
    step(0.25f);  // starting tick
    // Two quarter-second steps reach the 0.5 s delay. The callback gets the time waited, so the
    // first value is the delay and the next, four steps later, the full interval of 1.0.
    step(0.25f, 2);
    EXPECT_EQ(a.ticks, (std::vector<float>{0.5f}));
    step(0.25f, 4);
    EXPECT_EQ(a.ticks, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(SchedulerTest, SchedulingTheSameSelectorAgainOnlyChangesTheInterval) {
    scheduler->schedule(kTick, &a, 1.0f, 1, 0.0f, false);
    step(0.25f);
    // The timer exists already, so only the 0.5 s interval is taken over and the endless repeat is
    // ignored. The 20 steps would otherwise hold ten firings.
    scheduler->schedule(kTick, &a, 0.5f, kumo::KM_REPEAT_FOREVER, 0.0f, false);
    step(0.25f, 20);
    // One timer, firing every 0.5 s, still stopping after repeat 1.
    EXPECT_EQ(a.ticks, (std::vector<float>{0.5f, 0.5f}));
}

// --- pause and resume -------------------------------------------------------------------------

TEST_F(SchedulerTest, PausedTargetRunsNothingUntilResumed) {
    perFrame(a, 0);
    scheduler->schedule(kTick, &a, 0.5f, false);
    perFrame(b, 0);
    // Gives a its one update before the pause and uses up its timer's starting tick.
    step(0.25f);
    scheduler->pauseTarget(&a);
    step(0.25f, 10);
    EXPECT_EQ(a.updates.size(), 1u);
    EXPECT_TRUE(a.ticks.empty());
    // One step before the pause plus ten during it: b is not affected by a's pause.
    EXPECT_EQ(b.updates.size(), 11u);

    scheduler->resumeTarget(&a);
    step(0.25f);
    EXPECT_EQ(a.updates.size(), 2u);
    EXPECT_TRUE(a.ticks.empty());  // paused time did not count towards the timer
    // The timer had 0.25 s from the step after resuming, and this step completes its 0.5 s.
    step(0.25f);
    EXPECT_EQ(a.ticks.size(), 1u);
}

TEST_F(SchedulerTest, PausedFlagOfScheduleCountsOnlyForTheFirstTimer) {
    scheduler->schedule(kTick, &a, 0.0f, /*paused=*/true);
    // tock joins the entry that a already has and takes over its paused state, so neither timer
    // runs.
    scheduler->schedule(kTock, &a, 0.0f, /*paused=*/false);
    step(0.1f, 3);
    EXPECT_TRUE(a.ticks.empty());
    EXPECT_TRUE(a.tocks.empty());
}

TEST_F(SchedulerTest, PausingATargetWithNothingScheduledIsNotRemembered) {
    // With no entry for a there is nothing to mark as paused, so the later registration goes by
    // its own flag.
    scheduler->pauseTarget(&a);
    perFrame(a, 0);
    step();
    EXPECT_EQ(a.updates.size(), 1u);
}

TEST_F(SchedulerTest, TimeScaleScalesUpdatesAndTimers) {
    scheduler->setTimeScale(0.5f);
    perFrame(a, 0);
    scheduler->schedule(kTick, &a, 1.0f, false);
    step(1.0f);
    step(1.0f, 4);
    EXPECT_EQ(a.updates, (std::vector<float>(5, 0.5f)));
    // After the starting tick, four steps of 1 s count as 0.5 s each. That makes 2 s and two
    // firings of the 1 s timer.
    EXPECT_EQ(a.ticks.size(), 2u);
    EXPECT_FLOAT_EQ(scheduler->getTimeScale(), 0.5f);
}

// --- unscheduling from inside callbacks -------------------------------------------------------

TEST_F(SchedulerTest, TimerUnschedulingItselfLetsTheNextTimerRun) {
    scheduler->schedule(kTick, &a, 0.0f, false);
    scheduler->schedule(kTock, &a, 0.0f, false);
    // Removes the running timer while the scheduler is going through a's timers. tock has moved up
    // a place and must still run in this step: losing that turn would leave 2 tocks, not 3.
    a.onTick = [this](float) {
        scheduler->unschedule(kTick, &a);
        EXPECT_FALSE(scheduler->isScheduled(kTick, &a));
    };
    step(0.1f, 4);
    EXPECT_EQ(a.ticks.size(), 1u);
    EXPECT_EQ(a.tocks.size(), 3u);
}

TEST_F(SchedulerTest, TimerUnschedulingALaterTimerStopsItInTheSameStep) {
    scheduler->schedule(kTick, &a, 0.0f, false);
    scheduler->schedule(kTock, &a, 0.0f, false);
    scheduler->schedule(kTick, &b, 0.0f, false);
    // Starting ticks write nothing, so the journal is still empty after this step.
    step();
    // Removes a later timer of the same target and one of another target; neither may run any more
    // in this step.
    a.onTick = [this](float) {
        scheduler->unschedule(kTock, &a);
        scheduler->unschedule(kTick, &b);
    };
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"a.tick"}));
}

TEST_F(SchedulerTest, TimerUnschedulingAnEarlierTimerKeepsTheRest) {
    scheduler->schedule(kTick, &a, 0.0f, false);
    scheduler->schedule(kTock, &a, 0.0f, false);
    scheduler->schedule(kTick, &b, 0.0f, false);
    step();
    // Removing a timer that has already run must not make the scheduler skip b.tick. In the last
    // step the hook asks again for the timer that is gone, which changes nothing.
    a.onTock = [this](float) { scheduler->unschedule(kTick, &a); };
    step();
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"a.tick", "a.tock", "b.tick", "a.tock", "b.tick"}));
}

TEST_F(SchedulerTest, TimerRemovingAllOfItsTargetLosesTheTargetsEntry) {
    perFrame(a, 0);
    scheduler->schedule(kTick, &a, 0.0f, false);
    scheduler->schedule(kTock, &a, 0.0f, false);
    step();
    // Empties a's entry while one of its own timers is running. tock, next in line, must not fire,
    // and the update is gone from the next step on.
    a.onTick = [this](float) { scheduler->unscheduleAllForTarget(&a); };
    step();
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"a.update", "a.update", "a.tick"}));
    EXPECT_FALSE(scheduler->isScheduled(kTick, &a));
    EXPECT_FALSE(scheduler->isScheduled(kTock, &a));

    // The entry was dropped: scheduling again starts a fresh, unpaused one.
    scheduler->pauseTarget(&a);
    scheduler->schedule(kTick, &a, 0.0f, false);
    step();
    step();
    // One tick from before the removal and one from the new timer, whose first step was its
    // starting tick. A remembered pause would have left 1.
    EXPECT_EQ(a.ticks.size(), 2u);
}

TEST_F(SchedulerTest, TimerAddedAfterRemovingAllKeepsTheEntry) {
    scheduler->schedule(kTick, &a, 0.0f, false);
    step();
    a.onTick = [this](float) {
        scheduler->unscheduleAllForTarget(&a);
        scheduler->schedule(kTock, &a, 0.0f, false);
        a.onTick = nullptr;
    };
    step();  // tick fires once and goes; tock gets its starting tick in this same step
    step();
    step();
    EXPECT_EQ(a.ticks.size(), 1u);
    // tock started in the step that removed tick and fired in the two that followed.
    EXPECT_EQ(a.tocks.size(), 2u);
    EXPECT_TRUE(scheduler->isScheduled(kTock, &a));
}

TEST_F(SchedulerTest, OneShotRescheduledFromItsOwnCallbackStartsAfresh) {
    scheduler->schedule(kTick, &a, 0.0f, 0, 0.0f, false);
    step();
    a.onTick = [this](float) {
        // Without this, scheduling the same selector again would only change the interval of the
        // existing timer.
        scheduler->unschedule(kTick, &a);
        scheduler->schedule(kTick, &a, 1.0f, 0, 0.0f, false);
        a.onTick = nullptr;
    };
    // Fires and swaps itself for a 1 s one-shot that starts now; the old one's end of
    // repeats must not cancel the new one.
    step(0.5f);
    // Three seconds are enough for the new one-shot to fire after 1 s and to show that it does not
    // fire again.
    step(0.5f, 6);
    EXPECT_EQ(a.ticks, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_FALSE(scheduler->isScheduled(kTick, &a));
}

TEST_F(SchedulerTest, UpdateRemovingItselfOrAnotherIsSkippedFromThenOn) {
    perFrame(a, -1);
    perFrame(b, 0);
    perFrame(c, 0);
    perFrame(d, 1);
    // Covers the three cases in one call: b itself, d whose turn is still to come, and a whose
    // turn is over. c, behind b in the list, must still get its turn in both steps.
    b.onUpdate = [this](float) {
        scheduler->unscheduleUpdate(&b);
        scheduler->unscheduleUpdate(&d);
        scheduler->unscheduleUpdate(&a);  // already ran this step
    };
    step();
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"a.update", "b.update", "c.update", "c.update"}));
}

TEST_F(SchedulerTest, UpdateRemovingTimersOfAnotherTargetStopsThemThisStep) {
    perFrame(a, 0);
    scheduler->schedule(kTick, &b, 0.0f, false);
    scheduler->schedule(kTick, &c, 0.0f, false);
    step();
    journal.clear();
    // Updates run before timers in a step, so both removals, one by target and one by selector,
    // take effect before the timers' turn. b and c have had their starting tick and would
    // otherwise fire now.
    a.onUpdate = [this](float) {
        scheduler->unscheduleAllForTarget(&b);
        scheduler->unschedule(kTick, &c);
    };
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"a.update"}));
    EXPECT_FALSE(scheduler->isScheduled(kTick, &b));
    EXPECT_FALSE(scheduler->isScheduled(kTick, &c));
}

TEST_F(SchedulerTest, UpdateRegisteredAgainInTheSameStepIsRevived) {
    perFrame(a, 0);
    perFrame(b, 0);
    // b is removed and registered again before its turn. It must run exactly once in this step,
    // neither lost nor called twice. The hook then clears itself so that the second step runs
    // undisturbed.
    a.onUpdate = [this](float) {
        scheduler->unscheduleUpdate(&b);
        scheduler->scheduleUpdate(&b, 7, /*paused=*/false);
        a.onUpdate = nullptr;
    };
    step();
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"a.update", "b.update", "a.update", "b.update"}));
}

TEST_F(SchedulerTest, UnscheduleAllFromACallbackStopsTheRestOfTheStep) {
    perFrame(a, -1);
    perFrame(b, 0);
    perFrame(c, 1);
    scheduler->schedule(kTick, &d, 0.0f, false);
    step();
    journal.clear();
    scheduler->performFunctionInKumoThread([this] { journal.push_back("queued"); });
    // Clears updates and timers but not the function queue, so "queued" still runs at the end of
    // the step. The second step adds nothing.
    a.onUpdate = [this](float) { scheduler->unscheduleAll(); };
    step();
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"a.update", "queued"}));
}

TEST_F(SchedulerTest, UpdateCallbackIsLetGoOfOnceRemoved) {
    auto owned = std::make_shared<int>(0);
    std::weak_ptr<int> watch = owned;
    // The callback holds a copy of the shared pointer and, once owned is reset, is its only owner.
    // It unschedules itself while running, so it has to survive its own call and yet be destroyed
    // by the end of the step.
    scheduler->schedulePerFrame([owned, this](float) { scheduler->unscheduleUpdate(&a); }, &a, 0, false);
    owned.reset();
    step();
    EXPECT_TRUE(watch.expired());
}

// --- removing many ----------------------------------------------------------------------------

TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityKeepsLowerUpdatesOnly) {
    perFrame(a, Scheduler::PRIORITY_SYSTEM);
    perFrame(b, -1);
    perFrame(c, 0);
    perFrame(d, 2);
    scheduler->schedule(kTick, &b, 0.0f, false);
    scheduler->schedule(kTick, &e, 0.0f, false);

    // The limit applies to updates only and is inclusive: c at 0 and d at 2 go, a and b stay.
    scheduler->unscheduleAllWithMinPriority(0);
    // Two steps, so that a leftover timer would get past its starting tick and show up in the
    // journal.
    step(0.1f, 2);
    // Timers all go; b keeps its update although it had timers.
    EXPECT_EQ(journal, (std::vector<std::string>{"a.update", "b.update", "a.update", "b.update"}));

    journal.clear();
    // Now b goes too, its priority being equal to the limit.
    scheduler->unscheduleAllWithMinPriority(-1);
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"a.update"}));

    journal.clear();
    // Removes system-priority updates as well, so not even a is left.
    scheduler->unscheduleAll();
    step();
    EXPECT_TRUE(journal.empty());
}

TEST_F(SchedulerTest, UnscheduleAllForTargetRemovesTimersAndUpdate) {
    perFrame(a, 0);
    scheduler->schedule(kTick, &a, 0.0f, false);
    scheduler->schedule(kTock, &a, 0.0f, false);
    perFrame(b, 0);
    scheduler->unscheduleAllForTarget(&a);
    // Three steps give a surviving timer the time to fire, while b shows that other targets keep
    // running.
    step(0.1f, 3);
    EXPECT_TRUE(a.updates.empty());
    EXPECT_TRUE(a.ticks.empty());
    EXPECT_TRUE(a.tocks.empty());
    EXPECT_EQ(b.updates.size(), 3u);
}

// --- the main-thread queue --------------------------------------------------------------------

TEST_F(SchedulerTest, FunctionsQueuedFromOtherThreadsRunOnTheSteppingThread) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 250;
    // Sized before the threads start, since the queued functions index into it by thread number.
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread::id> ranOn;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t, &seen, &ranOn] {
            for (int i = 0; i < kPerThread; ++i) {
                scheduler->performFunctionInKumoThread([t, i, &seen, &ranOn] {
                    // seen and ranOn need no lock: the worker threads only queue this function,
                    // and its body runs later on the stepping thread.
                    seen[static_cast<std::size_t>(t)].push_back(i);
                    ranOn.push_back(std::this_thread::get_id());
                });
            }
        });
    }
    // All functions are queued once the threads are joined, so a single step must run all 1000.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_TRUE(ranOn.empty());  // nothing runs before the step

    step();
    ASSERT_EQ(ranOn.size(), static_cast<std::size_t>(kThreads * kPerThread));
    for (std::thread::id id : ranOn) {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
    // Order is checked for each thread on its own; how the threads' functions mix is left open.
    for (const std::vector<int>& fromOneThread : seen) {
        ASSERT_EQ(fromOneThread.size(), static_cast<std::size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i) {
            EXPECT_EQ(fromOneThread[static_cast<std::size_t>(i)], i);  // in the order queued
        }
    }
}

TEST_F(SchedulerTest, FunctionsQueuedWhileSteppingAllRunExactlyOnce) {
    constexpr int kQueued = 2000;
    // A plain int is enough, because the producer only passes its address on. Both the increments
    // and the loop test happen on this thread.
    int ran = 0;
    std::thread producer([this, &ran] {
        for (int i = 0; i < kQueued; ++i) {
            scheduler->performFunctionInKumoThread([&ran] { ++ran; });
        }
    });
    while (ran < kQueued) {
        step();
        // Gives the producer a chance to queue more between steps.
        std::this_thread::yield();
    }
    producer.join();
    // One more step after the producer has ended would reveal a function that was kept and run
    // twice.
    step();
    EXPECT_EQ(ran, kQueued);
}

TEST_F(SchedulerTest, FunctionQueuedByAQueuedFunctionWaitsForTheNextStep) {
    // A step runs only what was queued before it began on the queue. If it went on until the queue
    // was empty, "second" would run at once, and a function that always queues itself again would
    // never let the step end.
    scheduler->performFunctionInKumoThread([this] {
        journal.push_back("first");
        scheduler->performFunctionInKumoThread([this] { journal.push_back("second"); });
    });
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"first"}));
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
