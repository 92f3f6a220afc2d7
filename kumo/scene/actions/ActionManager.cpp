#include "kumo/scene/actions/ActionManager.h"

#include "kumo/scene/actions/Action.h"
#include "kumo/scene/nodes/Node.h"

#include <algorithm>
#include <utility>

namespace kumo {

namespace {

// Room for a target's first actions; the array doubles from here.
constexpr std::size_t kInitialActionCapacity = 4;

}  // namespace

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    while (!_elements.empty()) {
        Node* target = _elements.front().target;
        removeAllActionsFromTarget(target);
    }
}

ActionManager::Elements::iterator ActionManager::findElement(Node* target) {
    auto found = _targets.find(target);
    return found == _targets.end() ? _elements.end() : found->second;
}

const ActionManager::HashElement* ActionManager::findElement(const Node* target) const {
    auto found = _targets.find(const_cast<Node*>(target));
    return found == _targets.end() ? nullptr : &*found->second;
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (const HashElement* element = findElement(target)) {
        for (Action* action : element->actions) {
            if (action != nullptr && action->getTag() == tag) {
                return action;
            }
        }
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const HashElement* element = findElement(target);
    return element == nullptr ? 0 : element->liveActions;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    // Callers never pass null; one that does (an unbuilt sequence, say) runs nothing.
    if (action == nullptr || target == nullptr) {
        return;
    }

    auto element = findElement(target);
    if (element == _elements.end()) {
        element = _elements.emplace(_elements.end());
        element->target = target;
        element->paused = paused;
        target->retain();
        _targets.emplace(target, element);
    }

    std::vector<Action*>& actions = element->actions;
    if (_locked && element->grownInUpdate != _updateNumber) {
        element->grownInUpdate = _updateNumber;
        element->countBeforeGrowth = actions.size();
    }
    if (actions.capacity() == 0) {
        actions.reserve(kInitialActionCapacity);
    } else if (actions.size() == actions.capacity()) {
        actions.reserve(actions.capacity() * 2);
    }
    actions.push_back(action);
    ++element->liveActions;
    action->retain();

    action->startWithTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (target == nullptr) {
        return;
    }
    auto element = findElement(target);
    if (element == _elements.end()) {
        return;
    }

    if (_locked) {
        // Null the slots, last to first; the actions are let go of by the purge, so one
        // that is running its step right now lives until it returns.
        for (auto slot = element->actions.rbegin(); slot != element->actions.rend(); ++slot) {
            if (*slot != nullptr) {
                _actionsToRelease.push_back(std::exchange(*slot, nullptr));
            }
        }
        element->liveActions = 0;
        queueForPurge(element);
        if (&*element != _currentTarget) {
            deleteHashElement(element);
        }
        return;
    }

    // Out of the table before anything is released, so a destructor that calls back finds
    // a consistent manager.
    std::vector<Action*> actions = std::move(element->actions);
    Node* owner = element->target;
    _targets.erase(owner);
    _elements.erase(element);
    for (auto action = actions.rbegin(); action != actions.rend(); ++action) {
        (*action)->release();
    }
    owner->release();
}

void ActionManager::removeAction(Action* action) {
    if (action == nullptr) {
        return;
    }
    auto element = findElement(action->getOriginTarget());
    if (element == _elements.end()) {
        return;
    }
    auto& actions = element->actions;
    auto found = std::find(actions.begin(), actions.end(), action);
    if (found != actions.end()) {
        removeActionAtIndex(static_cast<std::size_t>(found - actions.begin()), element);
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    auto element = findElement(target);
    if (element == _elements.end()) {
        return;
    }
    auto& actions = element->actions;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        Action* action = actions[i];
        if (action != nullptr && action->getTag() == tag && action->getOriginTarget() == target) {
            removeActionAtIndex(i, element);
            return;
        }
    }
}

void ActionManager::removeActionAtIndex(std::size_t index, Elements::iterator element) {
    Action* action = element->actions[index];
    --element->liveActions;

    if (_locked) {
        element->actions[index] = nullptr;
        _actionsToRelease.push_back(action);
        queueForPurge(element);
        if (element->liveActions == 0 && &*element != _currentTarget) {
            deleteHashElement(element);
        }
        return;
    }

    element->actions.erase(element->actions.begin() + static_cast<std::ptrdiff_t>(index));
    if (element->liveActions == 0) {
        deleteHashElement(element);
    }
    action->release();
}

void ActionManager::deleteHashElement(Elements::iterator element) {
    if (_locked) {
        // Leaves the table now, so the target's next action makes a new element at the end
        // of the order; the record itself stays in the list being walked until the purge.
        if (!element->detached) {
            element->detached = true;
            _targets.erase(element->target);
            queueForPurge(element);
        }
        return;
    }

    std::vector<Action*> actions = std::move(element->actions);
    Node* target = element->target;
    if (!element->detached) {
        _targets.erase(target);
    }
    _elements.erase(element);
    for (Action* action : actions) {
        if (action != nullptr) {
            action->release();
        }
    }
    target->release();
}

void ActionManager::queueForPurge(Elements::iterator element) {
    if (!element->queuedForPurge) {
        element->queuedForPurge = true;
        _elementsToPurge.push_back(element);
    }
}

void ActionManager::purge() {
    std::vector<Node*> targets;
    for (Elements::iterator element : _elementsToPurge) {
        element->queuedForPurge = false;
        std::erase(element->actions, nullptr);
        if (element->detached) {
            targets.push_back(element->target);
            _elements.erase(element);
        }
    }
    _elementsToPurge.clear();

    // The structures are whole again: releases below may call back into the manager.
    std::vector<Action*> actions;
    actions.swap(_actionsToRelease);
    for (Action* action : actions) {
        action->release();
    }
    for (Node* target : targets) {
        target->release();
    }
}

void ActionManager::pauseTarget(Node* target) {
    auto element = findElement(target);
    if (element != _elements.end()) {
        element->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target) {
    auto element = findElement(target);
    if (element != _elements.end()) {
        element->paused = false;
    }
}

void ActionManager::update(float dt) {
    // A step that steps the manager again would purge under the outer walk.
    if (_locked || _elements.empty()) {
        return;
    }
    // A callback may drop the director's hold on this manager.
    retain();
    _locked = true;
    ++_updateNumber;

    // Targets that get their first action during the walk join at the end of the list and
    // wait for the next frame.
    const auto last = std::prev(_elements.end());
    for (auto element = _elements.begin();; ++element) {
        HashElement& current = *element;
        _currentTarget = &current;

        if (!current.paused && !current.detached) {
            const std::size_t count =
                current.grownInUpdate == _updateNumber ? current.countBeforeGrowth : current.actions.size();
            for (std::size_t i = 0; i < count; ++i) {
                Action* action = current.actions[i];
                if (action == nullptr) {
                    continue;
                }
                action->step(dt);
                // Removed during its own step: neither tested nor stopped.
                if (current.actions[i] != action) {
                    continue;
                }
                if (action->isDone()) {
                    action->stop();
                    if (current.actions[i] == action) {
                        removeActionAtIndex(i, element);
                    }
                }
            }
        }

        // Lost its last action during its own pass: it leaves the table now.
        if (current.liveActions == 0) {
            _currentTarget = nullptr;
            deleteHashElement(element);
        }
        if (element == last) {
            break;
        }
    }

    _currentTarget = nullptr;
    _locked = false;
    purge();
    release();
}

}  // namespace kumo
