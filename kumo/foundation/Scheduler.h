#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Timer.h"
#include "kumo/foundation/TimerTargetSelector.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kumo {

/// A per-frame update: called with the frame's (scaled) delta time.
using kmSchedulerFunc = std::function<void(float)>;

/// Runs everything that happens in time, once per frame from `update(dt)`:
///   1. per-frame updates, by priority (negative, then 0, then positive; equal priorities in
///      the order they were registered);
///   2. timers, target by target in the order the targets got their first timer;
///   3. functions queued for the main thread (from any thread), in the order queued.
///
/// Targets are keys only: the scheduler never retains or reads them (timers call their
/// selector on them). A target must unschedule everything before it goes away.
///
/// Anything may be scheduled or unscheduled from inside a callback. What is removed during
/// a step is not called again in that step and is let go of at the end of the step.
///
/// Main thread only, except `performFunctionInKumoThread`.
class Scheduler : public Ref {
public:
    /// The priority of the engine's own per-frame work, which runs before everything else.
    static constexpr int PRIORITY_SYSTEM = std::numeric_limits<std::int32_t>::min();

    Scheduler();
    /// Unschedules everything; functions still queued are dropped.
    ~Scheduler() override;

    /// Factor applied to every step's delta (1.0 at construction).
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    /// Adds a timer calling `selector` on `target` every `interval` seconds, repeat + 1 times
    /// (or forever with `KM_REPEAT_FOREVER`), first after `delay` seconds when delay > 0. It
    /// starts counting from the step after this one. `paused` applies only when the target has
    /// no timers yet. When the selector is already scheduled for the target, only its interval
    /// changes. A null target or selector is refused (logged).
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                  bool paused);
    /// The same, repeating forever without delay.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);

    /// Removes that timer of the target; nothing when there is none.
    void unschedule(SEL_SCHEDULE selector, Ref* target);

    bool isScheduled(SEL_SCHEDULE selector, Ref* target) const;

    /// Registers the target's per-frame update (one per target). When the target has one
    /// already with the same priority (or during a step), that one is kept and only its
    /// paused flag is set. An empty callback or a null target is refused (logged).
    void schedulePerFrame(const kmSchedulerFunc& callback, void* target, int priority, bool paused);

    /// Registers `target->update(dt)` as the target's per-frame update.
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }

    /// Removes the target's per-frame update; nothing when there is none.
    void unscheduleUpdate(void* target);

    /// Removes every timer and the per-frame update of the target.
    void unscheduleAllForTarget(void* target);

    /// Removes every timer, and the per-frame updates whose priority is at least minPriority.
    void unscheduleAllWithMinPriority(int minPriority);
    /// Removes everything.
    void unscheduleAll();

    /// Pauses or resumes the target's timers and per-frame update, whichever it has. A target
    /// with none is not remembered as paused.
    void pauseTarget(void* target);
    void resumeTarget(void* target);

    /// Queues a copy of the function to run on the main thread at the end of the next step.
    /// Callable from any thread. An empty function is refused (logged).
    void performFunctionInKumoThread(const std::function<void()>& function);

    /// One step: `dt` is the frame's delta time in seconds.
    void update(float dt);

private:
    struct UpdateEntry {
        kmSchedulerFunc callback;
        void* target;
        int priority;
        bool paused;
        bool markedForDeletion;
    };
    using UpdateList = std::list<UpdateEntry>;
    struct UpdateIndexEntry {
        UpdateList* list;
        UpdateList::iterator entry;
    };

    struct TimerEntry {
        void* target;
        std::vector<TimerTargetSelector*> timers;  // retained; unscheduled ones wait for the purge
        bool paused;
        bool needsPurge;  // holds timers unscheduled during a step
    };
    using TimerEntries = std::list<TimerEntry>;

    UpdateList& listForPriority(int priority);
    void insertUpdateEntry(const kmSchedulerFunc& callback, void* target, int priority, bool paused);
    void removeUpdateEntry(std::unordered_map<void*, UpdateIndexEntry>::iterator index);
    void unscheduleAllTimersForTarget(void* target);
    void removeTimerAt(TimerEntries::iterator entry, std::size_t position);
    void markForPurge(TimerEntries::iterator entry);
    void removeTimerEntry(TimerEntries::iterator entry);
    void purgeUnscheduledTimers();
    void purgeMarkedUpdates();
    void runQueuedFunctions();

    float _timeScale = 1.0f;

    UpdateList _updatesNegative;
    UpdateList _updates0;
    UpdateList _updatesPositive;
    std::unordered_map<void*, UpdateIndexEntry> _updateIndex;

    TimerEntries _timerEntries;  // in the order the targets were added
    std::unordered_map<void*, TimerEntries::iterator> _timerIndex;
    std::vector<TimerEntries::iterator> _timerEntriesToPurge;

    // Set for the whole of a step's updates and timers: removals are then only marked, and
    // carried out when the walks are over.
    bool _updateLocked = false;

    std::vector<std::function<void()>> _functionsToPerform;
    std::mutex _performMutex;
};

}  // namespace kumo
