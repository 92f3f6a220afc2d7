#pragma once

#include "kumo/foundation/Ref.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

namespace kumo {

class Action;
class Node;

/// Keeps the running actions of every node and steps them once a frame.
///
/// Targets are stepped in the order in which they got their first action (since they last
/// had none), and a target's actions in the order they were added. The manager retains each
/// target for as long as it has actions, and each action until it finishes or is removed.
///
/// Actions and targets may be added or removed from inside a step (an action's own step or a
/// callback). What is removed then is not stepped again, and is let go of when the frame's
/// pass is over; what is added then is first stepped on the next frame.
///
/// Main thread only.
class ActionManager : public Ref {
public:
    ActionManager();
    /// Removes every action of every target.
    ~ActionManager() override;

    /// Appends the action to the target's actions and starts it on the target at once.
    /// `paused` applies only when the target has no actions yet; otherwise the target keeps
    /// its paused state. A null action or target is ignored. Adding an action twice runs it
    /// twice.
    void addAction(Action* action, Node* target, bool paused);

    /// Removes (without stopping) every action of the target; nothing for an unknown target.
    void removeAllActionsFromTarget(Node* target);

    /// Removes (without stopping) the action from its original target's actions.
    void removeAction(Action* action);

    /// Removes the first action of the target with this tag and the target as original target.
    void removeActionByTag(int tag, Node* target);

    /// A paused target keeps its actions and their elapsed time; they are not stepped.
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    /// The first action of the target with this tag, or null.
    Action* getActionByTag(int tag, const Node* target) const;
    /// How many actions the target has (removed ones excluded, even mid-frame).
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;

    /// Steps every action of every target that is not paused; finished actions are stopped
    /// and removed.
    void update(float dt);

private:
    struct HashElement {
        Node* target = nullptr;         // retained while the element exists
        std::vector<Action*> actions;   // retained; a null slot was removed during update
        std::size_t liveActions = 0;    // non-null slots
        bool paused = false;
        bool detached = false;          // out of the table, waiting for the purge
        bool queuedForPurge = false;
        // Actions added during update wait for the next frame: the pass of update number
        // `grownInUpdate` steps only the first `countBeforeGrowth` slots.
        std::uint64_t grownInUpdate = 0;
        std::size_t countBeforeGrowth = 0;
    };
    using Elements = std::list<HashElement>;

    Elements::iterator findElement(Node* target);
    const HashElement* findElement(const Node* target) const;
    void removeActionAtIndex(std::size_t index, Elements::iterator element);
    void deleteHashElement(Elements::iterator element);
    void queueForPurge(Elements::iterator element);
    void purge();

    // Insertion order of the targets; list nodes keep their place while others come and go.
    Elements _elements;
    std::unordered_map<Node*, Elements::iterator> _targets;

    // The element being stepped by update, null outside it.
    HashElement* _currentTarget = nullptr;
    // True during update: removals are marked, and carried out by the purge.
    bool _locked = false;
    std::uint64_t _updateNumber = 0;
    std::vector<Elements::iterator> _elementsToPurge;
    std::vector<Action*> _actionsToRelease;
};

}  // namespace kumo
