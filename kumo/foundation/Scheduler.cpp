#include "kumo/foundation/Scheduler.h"

#include "kumo/foundation/Log.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace kumo {

namespace {

// Room for the timers of one target before the first growth.
constexpr std::size_t kTimersPerTargetReserved = 10;
// Room for queued main-thread functions before the first growth.
constexpr std::size_t kQueuedFunctionsReserved = 30;

}  // namespace

Scheduler::Scheduler() {
    _functionsToPerform.reserve(kQueuedFunctionsReserved);
}

Scheduler::~Scheduler() {
    unscheduleAll();
}

// --- timers -------------------------------------------------------------------------------

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat,
                         float delay, bool paused) {
    if (target == nullptr || selector == nullptr) {
        log("Scheduler: refused a timer without %s", target == nullptr ? "target" : "selector");
        return;
    }

    TimerEntries::iterator entry;
    if (auto found = _timerIndex.find(target); found != _timerIndex.end()) {
        entry = found->second;
        for (TimerTargetSelector* timer : entry->timers) {
            if (!timer->_unscheduled && timer->getSelector() == selector) {
                timer->setInterval(interval);
                return;
            }
        }
    } else {
        // The paused flag counts only for a target's first timer.
        entry = _timerEntries.insert(_timerEntries.end(), TimerEntry{target, {}, paused, false});
        entry->timers.reserve(kTimersPerTargetReserved);
        _timerIndex.emplace(target, entry);
    }

    auto* timer = new TimerTargetSelector();
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    entry->timers.push_back(timer);
    timer->retain();
    timer->release();
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, KM_REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    if (target == nullptr || selector == nullptr) {
        return;
    }
    auto found = _timerIndex.find(target);
    if (found == _timerIndex.end()) {
        return;
    }
    TimerEntries::iterator entry = found->second;
    for (std::size_t i = 0; i < entry->timers.size(); ++i) {
        TimerTargetSelector* timer = entry->timers[i];
        if (!timer->_unscheduled && timer->getSelector() == selector) {
            removeTimerAt(entry, i);
            return;
        }
    }
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, Ref* target) const {
    if (target == nullptr || selector == nullptr) {
        return false;
    }
    auto found = _timerIndex.find(target);
    if (found == _timerIndex.end()) {
        return false;
    }
    const auto& timers = found->second->timers;
    return std::any_of(timers.begin(), timers.end(), [selector](const TimerTargetSelector* timer) {
        return !timer->_unscheduled && timer->getSelector() == selector;
    });
}

void Scheduler::removeTimerAt(TimerEntries::iterator entry, std::size_t position) {
    TimerTargetSelector* timer = entry->timers[position];
    timer->_unscheduled = true;
    if (_updateLocked) {
        // The timer may be the one running: it stays in place, skipped, until the step ends.
        markForPurge(entry);
        return;
    }
    entry->timers.erase(entry->timers.begin() + static_cast<std::ptrdiff_t>(position));
    if (entry->timers.empty()) {
        removeTimerEntry(entry);
    }
    timer->release();
}

void Scheduler::markForPurge(TimerEntries::iterator entry) {
    if (!entry->needsPurge) {
        entry->needsPurge = true;
        _timerEntriesToPurge.push_back(entry);
    }
}

void Scheduler::removeTimerEntry(TimerEntries::iterator entry) {
    std::vector<TimerTargetSelector*> timers = std::move(entry->timers);
    _timerIndex.erase(entry->target);
    _timerEntries.erase(entry);
    for (TimerTargetSelector* timer : timers) {
        timer->_unscheduled = true;
        timer->release();
    }
}

void Scheduler::unscheduleAllTimersForTarget(void* target) {
    auto found = _timerIndex.find(target);
    if (found == _timerIndex.end()) {
        return;
    }
    TimerEntries::iterator entry = found->second;
    if (_updateLocked) {
        for (TimerTargetSelector* timer : entry->timers) {
            timer->_unscheduled = true;
        }
        markForPurge(entry);
    } else {
        removeTimerEntry(entry);
    }
}

void Scheduler::purgeUnscheduledTimers() {
    std::vector<TimerTargetSelector*> dropped;
    for (TimerEntries::iterator entry : _timerEntriesToPurge) {
        entry->needsPurge = false;
        auto& timers = entry->timers;
        auto kept = std::stable_partition(timers.begin(), timers.end(),
                                          [](const TimerTargetSelector* timer) { return !timer->_unscheduled; });
        dropped.insert(dropped.end(), kept, timers.end());
        timers.erase(kept, timers.end());
        // A timer added during the step keeps the entry.
        if (timers.empty()) {
            _timerIndex.erase(entry->target);
            _timerEntries.erase(entry);
        }
    }
    _timerEntriesToPurge.clear();
    for (TimerTargetSelector* timer : dropped) {
        timer->release();
    }
}

// --- per-frame updates --------------------------------------------------------------------

Scheduler::UpdateList& Scheduler::listForPriority(int priority) {
    if (priority < 0) {
        return _updatesNegative;
    }
    return priority == 0 ? _updates0 : _updatesPositive;
}

void Scheduler::schedulePerFrame(const kmSchedulerFunc& callback, void* target, int priority, bool paused) {
    if (target == nullptr) {
        log("Scheduler: refused a per-frame update without target");
        return;
    }
    if (!callback) {
        log("Scheduler: refused an empty per-frame callback for target %p", target);
        return;
    }

    if (auto found = _updateIndex.find(target); found != _updateIndex.end()) {
        UpdateEntry& entry = *found->second.entry;
        // During a step the entry cannot move lists: it is revived as it is.
        if (entry.priority == priority || _updateLocked) {
            entry.markedForDeletion = false;
            entry.paused = paused;
            return;
        }
        removeUpdateEntry(found);
    }
    insertUpdateEntry(callback, target, priority, paused);
}

void Scheduler::insertUpdateEntry(const kmSchedulerFunc& callback, void* target, int priority, bool paused) {
    UpdateList& list = listForPriority(priority);
    // Before the first entry of greater priority, so equal priorities keep their order of
    // registration. Searched from the tail: new entries mostly go last.
    auto position = list.end();
    while (position != list.begin() && std::prev(position)->priority > priority) {
        --position;
    }
    auto entry = list.insert(position, UpdateEntry{callback, target, priority, paused, false});
    _updateIndex.emplace(target, UpdateIndexEntry{&list, entry});
}

void Scheduler::unscheduleUpdate(void* target) {
    if (target == nullptr) {
        return;
    }
    auto found = _updateIndex.find(target);
    if (found == _updateIndex.end()) {
        return;
    }
    if (_updateLocked) {
        found->second.entry->markedForDeletion = true;
        return;
    }
    removeUpdateEntry(found);
}

void Scheduler::removeUpdateEntry(std::unordered_map<void*, UpdateIndexEntry>::iterator index) {
    UpdateList* list = index->second.list;
    UpdateList::iterator entry = index->second.entry;
    _updateIndex.erase(index);
    // The callback may own objects whose destruction calls back into the scheduler: let it
    // go only once the tables agree again.
    kmSchedulerFunc callback = std::move(entry->callback);
    list->erase(entry);
}

void Scheduler::purgeMarkedUpdates() {
    for (UpdateList* list : {&_updatesNegative, &_updates0, &_updatesPositive}) {
        for (auto entry = list->begin(); entry != list->end();) {
            auto next = std::next(entry);
            if (entry->markedForDeletion) {
                removeUpdateEntry(_updateIndex.find(entry->target));
            }
            entry = next;
        }
    }
}

// --- removal of many, pausing -------------------------------------------------------------

void Scheduler::unscheduleAllForTarget(void* target) {
    if (target == nullptr) {
        return;
    }
    unscheduleAllTimersForTarget(target);
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    // Targets are gathered first: removing one may release objects that unschedule others.
    std::vector<void*> targets;
    targets.reserve(_timerEntries.size());
    for (const TimerEntry& entry : _timerEntries) {
        targets.push_back(entry.target);
    }
    // Every timer goes; a target's per-frame update goes only by its own priority.
    for (void* target : targets) {
        unscheduleAllTimersForTarget(target);
    }

    targets.clear();
    for (const UpdateList* list : {&_updatesNegative, &_updates0, &_updatesPositive}) {
        for (const UpdateEntry& entry : *list) {
            if (entry.priority >= minPriority) {
                targets.push_back(entry.target);
            }
        }
    }
    for (void* target : targets) {
        unscheduleUpdate(target);
    }
}

void Scheduler::unscheduleAll() {
    unscheduleAllWithMinPriority(PRIORITY_SYSTEM);
}

void Scheduler::pauseTarget(void* target) {
    if (auto found = _timerIndex.find(target); found != _timerIndex.end()) {
        found->second->paused = true;
    }
    if (auto found = _updateIndex.find(target); found != _updateIndex.end()) {
        found->second.entry->paused = true;
    }
}

void Scheduler::resumeTarget(void* target) {
    if (auto found = _timerIndex.find(target); found != _timerIndex.end()) {
        found->second->paused = false;
    }
    if (auto found = _updateIndex.find(target); found != _updateIndex.end()) {
        found->second.entry->paused = false;
    }
}

// --- main-thread queue --------------------------------------------------------------------

void Scheduler::performFunctionInKumoThread(const std::function<void()>& function) {
    if (!function) {
        log("Scheduler: refused an empty function for the main thread");
        return;
    }
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(function);
}

void Scheduler::runQueuedFunctions() {
    std::vector<std::function<void()>> functions;
    {
        // Tested and taken under the lock: another thread may be appending right now.
        std::lock_guard<std::mutex> lock(_performMutex);
        if (_functionsToPerform.empty()) {
            return;
        }
        functions.swap(_functionsToPerform);
        _functionsToPerform.reserve(kQueuedFunctionsReserved);
    }
    // Run unlocked, so that a function may queue more (they wait for the next step).
    for (const auto& function : functions) {
        function();
    }
}

// --- the step -----------------------------------------------------------------------------

void Scheduler::update(float dt) {
    _updateLocked = true;
    if (_timeScale != 1.0f) {
        dt *= _timeScale;
    }

    // Per-frame updates. Each entry's successor is taken before its callback runs, so an
    // entry registered right behind the running one waits for the next step.
    for (UpdateList* list : {&_updatesNegative, &_updates0, &_updatesPositive}) {
        for (auto entry = list->begin(); entry != list->end();) {
            auto next = std::next(entry);
            if (!entry->paused && !entry->markedForDeletion) {
                entry->callback(dt);
            }
            entry = next;
        }
    }

    // Timers, target by target. The length is read again after each timer: timers added to
    // a target during the step get their first (starting) tick now.
    for (TimerEntry& entry : _timerEntries) {
        if (entry.paused) {
            continue;
        }
        for (std::size_t i = 0; i < entry.timers.size(); ++i) {
            TimerTargetSelector* timer = entry.timers[i];
            if (!timer->_unscheduled) {
                timer->update(dt);
            }
        }
    }

    purgeMarkedUpdates();
    purgeUnscheduledTimers();
    _updateLocked = false;

    runQueuedFunctions();
}

}  // namespace kumo
