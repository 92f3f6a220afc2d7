/*
 * Files listeners under an identifier, sorts them when something has marked their order dirty, and
 * walks them to deliver an event. A delivery goes through negative fixed priorities, then
 * scene-graph listeners from the last drawn node to the first, then positive fixed priorities.
 * While one runs, the listener vectors keep their size: additions wait in a pending list and
 * removals just clear the registered flag. The outermost delivery settles both in updateListeners.
 * Each registration holds one reference, which moves from the pending list to a vector and is
 * given back on removal. Touches take a path of their own, with claims and swallowing.
 */
#include "kumo/foundation/EventDispatcher.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventCustom.h"
#include "kumo/foundation/EventListenerAcceleration.h"
#include "kumo/foundation/EventListenerKeyboard.h"
#include "kumo/foundation/EventListenerTouchAllAtOnce.h"
#include "kumo/foundation/EventListenerTouchOneByOne.h"
#include "kumo/foundation/EventTouch.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/MouseListenerId.h"
#include "kumo/foundation/Touch.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/nodes/Scene.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace kumo {

namespace {

// Initial reservations, not limits: both kinds of vector grow past them when needed.
constexpr std::size_t kListenerVectorCapacity = 100;
constexpr std::size_t kPendingListenerCapacity = 50;

bool hasFlag(EventDispatcher::DirtyFlag flags, EventDispatcher::DirtyFlag flag) {
    return (flags & flag) != EventDispatcher::DirtyFlag::NONE;
}

// Callers pass a local vector already detached from the dispatcher's state, so a destructor that
// calls back in cannot change the list being walked here.
void releaseAll(const std::vector<EventListener*>& listeners) {
    for (EventListener* listener : listeners) {
        listener->release();
    }
}

}  // namespace

// Raises the delivery depth for one scope; every exit path restores it.
class EventDispatcher::DispatchGuard {
public:
    // A depth rather than a flag, since a callback may dispatch another event. Depth 1 is the
    // outermost delivery, the one that may tidy the vectors.
    explicit DispatchGuard(EventDispatcher& dispatcher) : owner(dispatcher) { ++owner.inDispatch; }
    ~DispatchGuard() { --owner.inDispatch; }
    // A copy would lower the depth a second time and let vectors change under a running walk.
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

private:
    EventDispatcher& owner;
};

// Marks an identifier's vectors as being walked, so nothing sorts them under the walk.
class EventDispatcher::WalkGuard {
public:
    WalkGuard(EventDispatcher& dispatcher, const EventListener::ListenerID& id) : owner(dispatcher), listenerID(id) {
        // The first walk of an identifier creates its counter at zero. Nested deliveries of the
        // same identifier raise it further, so the inner one ending does not lift the mark of the
        // outer one.
        ++owner.walkingListenerIDs[listenerID];
    }
    ~WalkGuard() {
        auto found = owner.walkingListenerIDs.find(listenerID);
        if (--found->second == 0) {
            // The entry has to go at zero, because sortEventListeners tests for the presence of
            // the identifier and not for its count.
            owner.walkingListenerIDs.erase(found);
        }
    }
    WalkGuard(const WalkGuard&) = delete;
    WalkGuard& operator=(const WalkGuard&) = delete;

private:
    EventDispatcher& owner;
    // A copy, so the lookup in the destructor does not depend on the caller's string.
    EventListener::ListenerID listenerID;
};

// EventListenerVector

EventDispatcher::EventListenerVector::EventListenerVector() = default;

// Frees the vectors but releases no listener: they hold bare pointers, so whoever drops a vector
// must first have taken over its references.
EventDispatcher::EventListenerVector::~EventListenerVector() = default;

void EventDispatcher::EventListenerVector::push_back(EventListener* listener) {
    // Priority 0 means scene graph and anything else means fixed, so the priority must be set
    // before the listener gets here. The vectors are made on first use, which is why users of the
    // getters check for null.
    std::unique_ptr<ListenerVector>& target =
        listener->getFixedPriority() == 0 ? sceneGraphListeners : fixedListeners;
    if (!target) {
        target = std::make_unique<ListenerVector>();
        target->reserve(kListenerVectorCapacity);
    }
    target->push_back(listener);
}

// A vector that was not created counts as zero, so an entry with neither vector is empty and can
// be dropped from the map.
std::size_t EventDispatcher::EventListenerVector::size() const {
    std::size_t count = 0;
    if (fixedListeners) {
        count += fixedListeners->size();
    }
    if (sceneGraphListeners) {
        count += sceneGraphListeners->size();
    }
    return count;
}

bool EventDispatcher::EventListenerVector::empty() const { return size() == 0; }

void EventDispatcher::EventListenerVector::clearSceneGraphListeners() { sceneGraphListeners.reset(); }

void EventDispatcher::EventListenerVector::clearFixedListeners() {
    fixedListeners.reset();
    // The index describes the vector just freed. Left as it was, it would make the next fixed
    // vector appear to start with negative priorities.
    gt0Index = 0;
}

// Life

EventDispatcher::EventDispatcher()
    : internalCustomListenerIDs{"event_come_to_foreground", "event_come_to_background", "event_renderer_recreated"} {
    toAddedListeners.reserve(kPendingListenerCapacity);
}

EventDispatcher::~EventDispatcher() {
    // Nothing is spared on destruction.
    internalCustomListenerIDs.clear();
    // With the internal names cleared above, this covers every identifier in the map, including
    // pending listeners that share one of those identifiers.
    removeAllEventListeners();
    // Listeners still waiting for an identifier nobody registered yet.
    ListenerVector pending;
    // Swapped out first, so that destructors run by the release find an empty pending list.
    pending.swap(toAddedListeners);
    for (EventListener* listener : pending) {
        // A listener that survives because someone else holds it can then be registered again;
        // checkAddable refuses one whose flag is still set.
        listener->setRegistered(false);
    }
    releaseAll(pending);
}

// Registration

bool EventDispatcher::checkAddable(EventListener* listener, const char* operation) const {
    // Shared gate of both public add methods; the operation name goes into the log line. A refused
    // listener is left unchanged, neither retained nor marked.
    if (listener == nullptr) {
        log("EventDispatcher::%s: the listener is null", operation);
        return false;
    }
    // One registration at a time: a second entry would upset the single reference and the single
    // flag that removal relies on.
    if (listener->isRegistered()) {
        log("EventDispatcher::%s: the listener is already registered", operation);
        return false;
    }
    return listener->checkAvailable();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!checkAddable(listener, "addEventListenerWithSceneGraphPriority")) {
        return;
    }
    if (node == nullptr) {
        log("EventDispatcher::addEventListenerWithSceneGraphPriority: a scene-graph listener needs a node");
        return;
    }
    // Priority, node and flag are set before addEventListener, because forceAddEventListener reads
    // the first two to choose the vector and to link the node. The pause state is left as it is
    // here; a node that is already running clears it later.
    listener->setFixedPriority(0);
    listener->setAssociatedNode(node);
    listener->setRegistered(true);
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!checkAddable(listener, "addEventListenerWithFixedPriority")) {
        return;
    }
    // Zero would send the listener to the scene-graph vector without a node to sort it by.
    if (fixedPriority == 0) {
        log("EventDispatcher::addEventListenerWithFixedPriority: priority 0 is reserved for scene-graph listeners");
        return;
    }
    listener->setFixedPriority(fixedPriority);
    listener->setAssociatedNode(nullptr);
    listener->setRegistered(true);
    // With no node, no resumeEventListenersForTarget call could reach this listener to clear an
    // old pause.
    listener->setPaused(false);
    addEventListener(listener);
}

void EventDispatcher::addEventListener(EventListener* listener) {
    // The one reference of this registration. It covers the pending list as well as the vector, so
    // moving from one to the other does not retain again.
    listener->retain();
    if (inDispatch == 0) {
        forceAddEventListener(listener);
    } else {
        // Growing a vector now could move its storage under a walk. The listener joins at the end
        // of the outermost delivery and so misses the current event.
        toAddedListeners.push_back(listener);
    }
}

// Expects a listener that is already retained and marked registered. Called either outside any
// delivery or from updateListeners at depth 1, when the walks are over.
void EventDispatcher::forceAddEventListener(EventListener* listener) {
    const EventListener::ListenerID& listenerID = listener->getListenerID();
    std::unique_ptr<EventListenerVector>& listeners = listenerMap[listenerID];
    if (!listeners) {
        listeners = std::make_unique<EventListenerVector>();
    }
    listeners->push_back(listener);

    if (listener->getFixedPriority() != 0) {
        // New entries go to the end of the vector, so the order is wrong until the next sort. The
        // flag makes the next delivery of this identifier sort first.
        setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
        return;
    }
    setDirty(listenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);
    Node* node = listener->getAssociatedNode();
    associateNodeAndEventListener(node, listener);
    // A node already running gets no later start to resume its listeners. The call unpauses every
    // listener of the node, not just the new one, and marks the node and its descendants for
    // sorting.
    if (node->isRunning()) {
        resumeEventListenersForTarget(node);
    }
}

void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener) {
    std::unique_ptr<ListenerVector>& listeners = nodeListenersMap[node];
    if (!listeners) {
        listeners = std::make_unique<ListenerVector>();
    }
    listeners->push_back(listener);
}

// Tolerates a node or listener that is not linked, so removal code can call it without checking.
void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener) {
    auto found = nodeListenersMap.find(node);
    if (found == nodeListenersMap.end()) {
        return;
    }
    ListenerVector& listeners = *found->second;
    auto entry = std::find(listeners.begin(), listeners.end(), listener);
    if (entry != listeners.end()) {
        listeners.erase(entry);
    }
    // An entry exists exactly as long as the node has listeners; nodeHasListeners relies on this
    // and checks for the key alone.
    if (listeners.empty()) {
        nodeListenersMap.erase(found);
    }
}

bool EventDispatcher::nodeHasListeners(Node* node) const { return nodeListenersMap.count(node) != 0; }

// Runs for each otherwise eligible listener of a walk, so the empty test spares the linear search
// in the common case.
bool EventDispatcher::isPendingAdd(EventListener* listener) const {
    return !toAddedListeners.empty() &&
           std::find(toAddedListeners.begin(), toAddedListeners.end(), listener) != toAddedListeners.end();
}

// Removal

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (listener == nullptr) {
        return;
    }

    // Added again while a delivery still held its old entry: the pending registration is
    // the one that counts.
    auto pending = std::find(toAddedListeners.begin(), toAddedListeners.end(), listener);
    if (pending != toAddedListeners.end()) {
        toAddedListeners.erase(pending);
        listener->setRegistered(false);
        // Matches the retain in addEventListener. A pending listener has no link in
        // nodeListenersMap yet, so nothing else needs undoing.
        listener->release();
        return;
    }

    bool isFound = false;
    // Holds the listener until the maps are consistent again: letting go of it may run
    // destructors that call back into the dispatcher.
    auto removeFromVector = [&](ListenerVector* vector) {
        if (vector == nullptr) {
            return false;
        }
        auto entry = std::find(vector->begin(), vector->end(), listener);
        // An unregistered entry is one a delivery in progress has not dropped yet.
        if (entry == vector->end() || !listener->isRegistered()) {
            return false;
        }
        // A temporary reference, given back after the map has been updated. Without it, the
        // release further down could destroy the listener while it is still in use.
        listener->retain();
        listener->setRegistered(false);
        if (Node* node = listener->getAssociatedNode()) {
            dissociateNodeAndEventListener(node, listener);
            listener->setAssociatedNode(nullptr);
        }
        // During a delivery the entry stays in place along with its reference, so indices and
        // pointers in a walk hold. The cleared flag makes isEligible skip it, and purgeListenerID
        // drops it later.
        if (inDispatch == 0) {
            vector->erase(entry);
            listener->release();
        }
        return true;
    };

    // Goes through the identifiers one by one until the entry turns up. A listener has at most one
    // live entry, so the search ends there.
    for (auto iter = listenerMap.begin(); iter != listenerMap.end();) {
        EventListenerVector* listeners = iter->second.get();
        if (removeFromVector(listeners->getSceneGraphPriorityListeners())) {
            isFound = true;
            setDirty(iter->first, DirtyFlag::SCENE_GRAPH_PRIORITY);
        } else if (removeFromVector(listeners->getFixedPriorityListeners())) {
            isFound = true;
            setDirty(iter->first, DirtyFlag::FIXED_PRIORITY);
        }
        // During a delivery empty entries wait for its end: a walk may hold them.
        if (inDispatch == 0 && listeners->empty()) {
            // The flag goes first, because the key it is looked up by lives in the map node erased
            // on the next line.
            priorityDirtyFlagMap.erase(iter->first);
            iter = listenerMap.erase(iter);
        } else {
            ++iter;
        }
        // Tested after the entry has been dealt with, so an identifier emptied by this removal is
        // erased before the method returns.
        if (isFound) {
            listener->release();
            return;
        }
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    if (target == nullptr) {
        return;
    }
    // Both containers are keyed by the bare node pointer, so the node's priority and dirty mark go
    // along with its listeners.
    nodePriorityMap.erase(target);
    dirtyNodes.erase(target);

    auto found = nodeListenersMap.find(target);
    if (found != nodeListenersMap.end()) {
        // A copy, because every removal takes the listener out of the node's own list and the last
        // one erases that list.
        const ListenerVector listeners = *found->second;
        for (EventListener* listener : listeners) {
            removeEventListener(listener);
        }
    }

    // Listeners added during a delivery are not linked to the node yet, so the loop below finds
    // them by their associated node. They are released after it, since a release may call back and
    // change the pending list.
    ListenerVector released;
    for (auto iter = toAddedListeners.begin(); iter != toAddedListeners.end();) {
        EventListener* listener = *iter;
        if (listener->getAssociatedNode() == target) {
            listener->setAssociatedNode(nullptr);
            listener->setRegistered(false);
            released.push_back(listener);
            iter = toAddedListeners.erase(iter);
        } else {
            ++iter;
        }
    }
    releaseAll(released);

    if (recursive) {
        // Copied as well: destructors run by a release may change the node's children while this
        // loop goes on.
        const Vector<Node*> children = target->getChildren();
        for (Node* child : children) {
            removeEventListenersForTarget(child, true);
        }
    }
}

// Removes all listeners of one identifier, active and pending. Outside a delivery, the references
// collect in a local list and are given back at the very end, when the maps are consistent again.
void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& listenerID) {
    ListenerVector released;

    auto found = listenerMap.find(listenerID);
    if (found != listenerMap.end()) {
        EventListenerVector* listeners = found->second.get();
        auto removeAll = [&](ListenerVector* vector) {
            if (vector == nullptr) {
                return;
            }
            for (auto iter = vector->begin(); iter != vector->end();) {
                EventListener* listener = *iter;
                listener->setRegistered(false);
                if (Node* node = listener->getAssociatedNode()) {
                    dissociateNodeAndEventListener(node, listener);
                    listener->setAssociatedNode(nullptr);
                }
                // The same rule as for a single removal: outside a delivery the entry goes at
                // once, otherwise it stays, unregistered, until the purge.
                if (inDispatch == 0) {
                    released.push_back(listener);
                    iter = vector->erase(iter);
                } else {
                    ++iter;
                }
            }
        };
        removeAll(listeners->getSceneGraphPriorityListeners());
        removeAll(listeners->getFixedPriorityListeners());

        priorityDirtyFlagMap.erase(listenerID);
        // A walk may hold a pointer to this entry's vectors, so during a delivery the entry
        // outlives its listeners.
        if (inDispatch == 0) {
            listenerMap.erase(found);
        }
    }

    // Without this pass, a listener added earlier in the same delivery would join after its
    // identifier had been cleared.
    for (auto iter = toAddedListeners.begin(); iter != toAddedListeners.end();) {
        EventListener* listener = *iter;
        if (listener->getListenerID() == listenerID) {
            listener->setRegistered(false);
            released.push_back(listener);
            iter = toAddedListeners.erase(iter);
        } else {
            ++iter;
        }
    }
    releaseAll(released);
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener::ListenerID> listenerIDs;
    listenerIDs.reserve(listenerMap.size());
    // Stays true if no internal identifier is in the map. Those are spared here, so code that
    // listens for them keeps working after a general removal.
    bool cleanMap = true;
    for (const auto& entry : listenerMap) {
        if (internalCustomListenerIDs.count(entry.first) != 0) {
            cleanMap = false;
        } else {
            // The names are collected first because the removal below erases entries from the map
            // being read.
            listenerIDs.push_back(entry.first);
        }
    }
    for (const EventListener::ListenerID& listenerID : listenerIDs) {
        removeEventListenersForListenerID(listenerID);
    }
    // Outside a delivery and with nothing spared, the map can be emptied outright. During one, the
    // walks still need their vectors.
    if (inDispatch == 0 && cleanMap) {
        listenerMap.clear();
    }
}

// Pausing

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    if (target == nullptr) {
        return;
    }
    auto found = nodeListenersMap.find(target);
    if (found != nodeListenersMap.end()) {
        for (EventListener* listener : *found->second) {
            listener->setPaused(true);
        }
    }
    // Pending listeners are not in the node's list yet. Pausing them here keeps them from joining
    // unpaused when the delivery ends.
    for (EventListener* listener : toAddedListeners) {
        if (listener->getAssociatedNode() == target) {
            listener->setPaused(true);
        }
    }
    if (recursive) {
        for (Node* child : target->getChildren()) {
            pauseEventListenersForTarget(child, true);
        }
    }
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    if (target == nullptr) {
        return;
    }
    auto found = nodeListenersMap.find(target);
    if (found != nodeListenersMap.end()) {
        for (EventListener* listener : *found->second) {
            listener->setPaused(false);
        }
    }
    // The counterpart of the pending pass in the pause method: without it, a listener paused while
    // waiting would join paused although its node had resumed.
    for (EventListener* listener : toAddedListeners) {
        if (listener->getAssociatedNode() == target) {
            listener->setPaused(false);
        }
    }
    // Marks the whole subtree even when recursive is false. The listeners of descendants stay
    // paused in that case but are still sorted anew.
    setDirtyForNode(target);
    if (recursive) {
        for (Node* child : target->getChildren()) {
            resumeEventListenersForTarget(child, true);
        }
    }
}

void EventDispatcher::setDirtyForNode(Node* node) {
    if (node == nullptr) {
        return;
    }
    // Nodes without listeners cannot affect any vector's order, so they are left out of the set,
    // but their children are still visited.
    if (nodeHasListeners(node)) {
        dirtyNodes.insert(node);
    }
    for (Node* child : node->getChildren()) {
        setDirtyForNode(child);
    }
}

// Sorting

void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag) {
    // Flags add up: an identifier marked for fixed priority and then for the scene graph ends with
    // both bits, and one sortEventListeners call handles both.
    auto [entry, inserted] = priorityDirtyFlagMap.try_emplace(listenerID, flag);
    if (!inserted) {
        entry->second = entry->second | flag;
    }
}

// Turns dirty nodes into dirty identifiers. A node with a keyboard and an acceleration listener
// marks both identifiers, and each is sorted when an event of its kind next arrives.
void EventDispatcher::updateDirtyFlagForSceneGraph() {
    for (Node* node : dirtyNodes) {
        auto found = nodeListenersMap.find(node);
        // The node may have lost its last listener after it was marked.
        if (found == nodeListenersMap.end()) {
            continue;
        }
        for (EventListener* listener : *found->second) {
            setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
        }
    }
    dirtyNodes.clear();
}

void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID) {
    // A delivery in progress walks these vectors by index: the sort waits for its end.
    if (walkingListenerIDs.count(listenerID) != 0) {
        return;
    }
    auto flagEntry = priorityDirtyFlagMap.find(listenerID);
    if (flagEntry == priorityDirtyFlagMap.end() || flagEntry->second == DirtyFlag::NONE) {
        return;
    }
    const DirtyFlag dirtyFlag = flagEntry->second;
    // Reset before sorting, because the branch without a running scene sets the flag again; a
    // reset at the end would wipe out that retry.
    flagEntry->second = DirtyFlag::NONE;

    if (hasFlag(dirtyFlag, DirtyFlag::FIXED_PRIORITY)) {
        sortEventListenersOfFixedPriority(listenerID);
    }
    if (hasFlag(dirtyFlag, DirtyFlag::SCENE_GRAPH_PRIORITY)) {
        auto found = listenerMap.find(listenerID);
        // No scene-graph vector means nothing to sort, so the flag may stay cleared until a
        // listener is added.
        if (found == listenerMap.end() || found->second->getSceneGraphPriorityListeners() == nullptr) {
            return;
        }
        Scene* runningScene = Director::getInstance()->getRunningScene();
        if (runningScene != nullptr) {
            sortEventListenersOfSceneGraphPriority(listenerID, runningScene);
        } else {
            // Retried once a scene runs.
            setDirty(listenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);
        }
    }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID) {
    auto found = listenerMap.find(listenerID);
    if (found == listenerMap.end()) {
        return;
    }
    EventListenerVector* listeners = found->second.get();
    ListenerVector* fixedListeners = listeners->getFixedPriorityListeners();
    if (fixedListeners == nullptr) {
        return;
    }
    // Stable, so equal priorities keep the order they were added in.
    std::stable_sort(fixedListeners->begin(), fixedListeners->end(), [](EventListener* a, EventListener* b) {
        // Ascending, so lower numbers hear an event earlier.
        return a->getFixedPriority() < b->getFixedPriority();
    });
    auto firstPositive = std::find_if(fixedListeners->begin(), fixedListeners->end(),
                                      [](EventListener* listener) { return listener->getFixedPriority() >= 0; });
    // Priorities 5, -1, 5, -2 sort to -2, -1, 5, 5 and the index becomes 2: entries 0 and 1 come
    // before the scene graph, the rest after it. With no positive priority the index equals the
    // size.
    listeners->setGt0Index(firstPositive - fixedListeners->begin());
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID,
                                                             Node* rootNode) {
    auto found = listenerMap.find(listenerID);
    if (found == listenerMap.end()) {
        return;
    }
    ListenerVector* sceneGraphListeners = found->second->getSceneGraphPriorityListeners();
    if (sceneGraphListeners == nullptr) {
        return;
    }

    // Numbering starts afresh for each sort. The walk counts up from 1, so 0 remains free for
    // nodes it does not reach.
    nodePriorityIndex = 0;
    nodePriorityMap.clear();
    visitTarget(rootNode, true);

    // Keys first: the comparison then reads no map.
    std::vector<std::pair<int, EventListener*>> keyed;
    keyed.reserve(sceneGraphListeners->size());
    for (EventListener* listener : *sceneGraphListeners) {
        // A node outside the running scene has no number yet, so the lookup creates one with 0.
        // That is below every visited node and puts its listeners last.
        keyed.emplace_back(nodePriorityMap[listener->getAssociatedNode()], listener);
    }
    // Descending, which turns drawing order into delivery order: nodes numbered 1, 2 and 3 are
    // served 3, 2, 1. Being stable, the sort keeps listeners of the same node in their existing
    // order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        (*sceneGraphListeners)[i] = keyed[i].second;
    }
}

void EventDispatcher::visitTarget(Node* node, bool isRootNode) {
    // The walk follows the drawing order, which the children's sort establishes.
    node->sortAllChildren();
    const Vector<Node*>& children = node->getChildren();
    const std::ptrdiff_t childrenCount = children.size();

    std::ptrdiff_t i = 0;
    // Children with a negative local Z order come before the node itself, the others after it.
    // With children at -1 and 0, the order is child -1, node, child 0, so child 0 gets the highest
    // number and hears first. The index carries over to the second loop.
    for (; i < childrenCount; ++i) {
        Node* child = children.at(i);
        // A null child also ends this loop; the second one then passes over it.
        if (child == nullptr || child->getLocalZOrder() >= 0) {
            break;
        }
        visitTarget(child, false);
    }
    // Nodes without listeners need no number, which keeps the buckets and the priority map small.
    if (nodeHasListeners(node)) {
        globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);
    }
    for (; i < childrenCount; ++i) {
        if (Node* child = children.at(i)) {
            visitTarget(child, false);
        }
    }

    // Numbers are handed out once the whole tree is in the buckets, since nodes from different
    // branches can share a global Z order. A bucket is numbered in one run, whatever the depth of
    // its nodes. Clearing the map afterwards readies it for the next sort.
    if (isRootNode) {
        for (const auto& bucket : globalZOrderNodeMap) {
            for (Node* bucketNode : bucket.second) {
                nodePriorityMap[bucketNode] = ++nodePriorityIndex;
            }
        }
        globalZOrderNodeMap.clear();
    }
}

// Delivery

EventListener::ListenerID EventDispatcher::getListenerID(Event* event) {
    switch (event->getType()) {
    case Event::Type::KEYBOARD:
        return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::ACCELERATION:
        return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::MOUSE:
        return MOUSE_LISTENER_ID;
    case Event::Type::FOCUS:
        return FOCUS_LISTENER_ID;
    case Event::Type::GAME_CONTROLLER:
        return CONTROLLER_LISTENER_ID;
    case Event::Type::CUSTOM:
        // The cast rests on the type alone, so CUSTOM must be used for EventCustom objects and
        // nothing else.
        return static_cast<EventCustom*>(event)->getEventName();
    // Touch events belong to two identifiers, one by one and all at once, so dispatchEvent and
    // updateListeners handle them before they would call this.
    case Event::Type::TOUCH:
        break;
    }
    return EventListener::ListenerID();
}

bool EventDispatcher::isEligible(EventListener* listener) const {
    // Asked again right before each call, so a listener that an earlier callback paused, disabled
    // or removed is skipped within the same delivery. The pending test covers one that was removed
    // and added again: its flag is set once more, but the old entry must not receive the event.
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered() && !isPendingAdd(listener);
}

// The callback returns true to end the whole walk, not just the current group. Fixed priorities -1
// and 5 are served with the scene-graph listeners between them.
void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners,
                                               const std::function<bool(EventListener*)>& onEvent) {
    ListenerVector* fixedListeners = listeners->getFixedPriorityListeners();
    ListenerVector* sceneGraphListeners = listeners->getSceneGraphPriorityListeners();

    std::size_t i = 0;
    if (fixedListeners != nullptr) {
        // The index dates from the last sort, while a later purge can have shortened the vector;
        // hence the limits at both ends.
        const std::size_t negativeCount =
            std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(listeners->getGt0Index(), 0)),
                     fixedListeners->size());
        for (; i < negativeCount; ++i) {
            EventListener* listener = (*fixedListeners)[i];
            if (isEligible(listener) && onEvent(listener)) {
                return;
            }
        }
    }
    if (sceneGraphListeners != nullptr) {
        const std::size_t count = sceneGraphListeners->size();
        for (std::size_t j = 0; j < count; ++j) {
            EventListener* listener = (*sceneGraphListeners)[j];
            if (isEligible(listener) && onEvent(listener)) {
                return;
            }
        }
    }
    // Resumes at i, so the listeners already served in the negative part are not called twice.
    if (fixedListeners != nullptr) {
        const std::size_t count = fixedListeners->size();
        for (; i < count; ++i) {
            EventListener* listener = (*fixedListeners)[i];
            if (isEligible(listener) && onEvent(listener)) {
                return;
            }
        }
    }
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (event == nullptr) {
        return;
    }
    // The type decides the cast, so TOUCH must be used for EventTouch objects and nothing else.
    EventTouch* touchEvent = event->getType() == Event::Type::TOUCH ? static_cast<EventTouch*>(event) : nullptr;
    std::vector<Touch*> endingTouches;
    if (touchEvent != nullptr) {
        // Live touches are tracked even while the dispatcher is disabled, so the set stays right
        // for a later cancellation.
        switch (touchEvent->getEventCode()) {
        case EventTouch::EventCode::BEGAN:
            liveTouches.insert(touchEvent->getTouches().begin(), touchEvent->getTouches().end());
            break;
        case EventTouch::EventCode::ENDED:
        case EventTouch::EventCode::CANCELLED:
            // Copied before any callback runs, because callbacks may change the event's own list.
            endingTouches = touchEvent->getTouches();
            break;
        case EventTouch::EventCode::MOVED:
            break;
        }
    }

    if (enabledFlag) {
        // Must come before sorting, which looks at identifier flags and knows nothing of dirty
        // nodes.
        updateDirtyFlagForSceneGraph();
        // From here to the end of the block, additions and removals are deferred, updateListeners
        // included.
        DispatchGuard dispatching(*this);
        if (touchEvent != nullptr) {
            dispatchTouchEvent(touchEvent);
        } else {
            const EventListener::ListenerID listenerID = getListenerID(event);
            // Has to run before the WalkGuard is made, since sorting is refused for an identifier
            // being walked.
            sortEventListeners(listenerID);
            auto found = listenerMap.find(listenerID);
            if (found != listenerMap.end()) {
                WalkGuard walking(*this, listenerID);
                dispatchEventToListeners(found->second.get(), [this, event](EventListener* listener) {
                    // Disabled by a callback: no one else hears of it.
                    if (!enabledFlag) {
                        return true;
                    }
                    event->setCurrentTarget(listener->getAssociatedNode());
                    // Touch listeners have none: a custom event named like their identifier
                    // reaches them.
                    if (const auto& onEvent = listener->getOnEventCallback()) {
                        onEvent(event);
                    }
                    return event->isStopped();
                });
            }
            // Runs even when no listener was found. The guard is still alive, so a depth of 1
            // tells updateListeners that this is the outermost delivery.
            updateListeners(event);
        }
    }

    // Touches are still alive while their end is delivered; the GL view lets go afterwards.
    for (Touch* touch : endingTouches) {
        liveTouches.erase(touch);
    }
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    const EventListener::ListenerID& oneByOneID = EventListenerTouchOneByOne::LISTENER_ID;
    const EventListener::ListenerID& allAtOnceID = EventListenerTouchAllAtOnce::LISTENER_ID;
    sortEventListeners(oneByOneID);
    sortEventListeners(allAtOnceID);

    auto oneByOneEntry = listenerMap.find(oneByOneID);
    auto allAtOnceEntry = listenerMap.find(allAtOnceID);
    // These pointers stay good through the callbacks, because map entries are not erased while a
    // delivery is in progress.
    EventListenerVector* oneByOneListeners = oneByOneEntry != listenerMap.end() ? oneByOneEntry->second.get() : nullptr;
    EventListenerVector* allAtOnceListeners =
        allAtOnceEntry != listenerMap.end() ? allAtOnceEntry->second.get() : nullptr;
    if (oneByOneListeners == nullptr && allAtOnceListeners == nullptr) {
        return;
    }

    // Swallowed touches have to be taken out of a list just when listeners of the second kind are
    // there to receive what is left.
    const bool needsMutableSet = oneByOneListeners != nullptr && allAtOnceListeners != nullptr;
    // Callbacks may change the event's own list; the walk keeps to what was delivered.
    const std::vector<Touch*> originalTouches = event->getTouches();
    std::vector<Touch*> mutableTouches = originalTouches;
    const EventTouch::EventCode eventCode = event->getEventCode();

    bool interrupted = false;
    {
        WalkGuard walkingOneByOne(*this, oneByOneID);
        WalkGuard walkingAllAtOnce(*this, allAtOnceID);

        if (oneByOneListeners != nullptr) {
            // Position of the current touch in mutableTouches. For touches A, B, C with B
            // swallowed: A is kept and the cursor moves to 1, B is erased at 1, and the cursor
            // stays at 1, where C now stands.
            std::size_t cursor = 0;
            for (Touch* touch : originalTouches) {
                bool isSwallowed = false;
                // One complete walk per touch, so each touch can be claimed by different
                // listeners.
                dispatchEventToListeners(oneByOneListeners, [&](EventListener* eventListener) {
                    if (!enabledFlag) {
                        return true;
                    }
                    auto* listener = static_cast<EventListenerTouchOneByOne*>(eventListener);
                    event->setCurrentTarget(listener->getAssociatedNode());

                    bool isClaimed = false;
                    switch (eventCode) {
                    case EventTouch::EventCode::BEGAN:
                        if (listener->onTouchBegan) {
                            isClaimed = listener->onTouchBegan(touch, event);
                            // The callback may have removed its own listener. The object is still
                            // there, since its entry keeps a reference until the purge, but it
                            // must not take on a claim any more.
                            if (isClaimed && listener->isRegistered()) {
                                listener->addClaimedTouch(touch);
                            }
                        }
                        break;
                    case EventTouch::EventCode::MOVED:
                        // Later phases go to listeners that claimed this touch when it began; the
                        // others are passed over.
                        if (listener->hasClaimedTouch(touch)) {
                            isClaimed = true;
                            if (listener->onTouchMoved) {
                                listener->onTouchMoved(touch, event);
                            }
                        }
                        break;
                    case EventTouch::EventCode::ENDED:
                    case EventTouch::EventCode::CANCELLED:
                        if (listener->hasClaimedTouch(touch)) {
                            isClaimed = true;
                            const auto& callback = eventCode == EventTouch::EventCode::ENDED
                                                       ? listener->onTouchEnded
                                                       : listener->onTouchCancelled;
                            if (callback) {
                                callback(touch, event);
                            }
                            // The claim is dropped after the callback, so the listener still holds
                            // it while being told of the end.
                            if (listener->isRegistered()) {
                                listener->removeClaimedTouch(touch);
                            }
                        }
                        break;
                    }

                    // A stop outranks swallowing: the touch stays in the list, but the check after
                    // this walk then ends the whole delivery.
                    if (event->isStopped()) {
                        return true;
                    }
                    // A claim alone lets the touch travel on. It is the claim together with the
                    // swallow setting that hides it from later listeners.
                    if (isClaimed && listener->isRegistered() && listener->isSwallowTouches()) {
                        if (needsMutableSet) {
                            mutableTouches.erase(mutableTouches.begin() + static_cast<std::ptrdiff_t>(cursor));
                            isSwallowed = true;
                        }
                        // Ends the walk for this touch even when there is no second list to
                        // update.
                        return true;
                    }
                    return false;
                });

                // Applies to the whole event: the remaining touches and the all-at-once listeners
                // are skipped too.
                if (event->isStopped() || !enabledFlag) {
                    interrupted = true;
                    break;
                }
                if (!isSwallowed) {
                    ++cursor;
                }
            }
        }

        // If every touch was swallowed, the all-at-once listeners are not called at all, so they
        // do not see an empty list.
        if (!interrupted && allAtOnceListeners != nullptr && !mutableTouches.empty()) {
            dispatchEventToListeners(allAtOnceListeners, [&](EventListener* eventListener) {
                if (!enabledFlag) {
                    return true;
                }
                auto* listener = static_cast<EventListenerTouchAllAtOnce*>(eventListener);
                event->setCurrentTarget(listener->getAssociatedNode());
                // The pointer starts at the BEGAN callback, which is why that case below has
                // nothing to do.
                const auto* callback = &listener->onTouchesBegan;
                switch (eventCode) {
                case EventTouch::EventCode::BEGAN:
                    break;
                case EventTouch::EventCode::MOVED:
                    callback = &listener->onTouchesMoved;
                    break;
                case EventTouch::EventCode::ENDED:
                    callback = &listener->onTouchesEnded;
                    break;
                case EventTouch::EventCode::CANCELLED:
                    callback = &listener->onTouchesCancelled;
                    break;
                }
                if (*callback) {
                    (*callback)(mutableTouches, event);
                }
                return event->isStopped();
            });
        }
    }
    // Disabled by a callback: a claim made after the cancellation must not outlive it.
    if (!enabledFlag) {
        // For example, onTouchBegan calls setEnabled(false), which drops all claims, and then
        // returns true, which records a new one. This second pass removes it.
        cancelClaimedTouches();
    }
    updateListeners(event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    // Delivery is finished when dispatchEvent returns, so the event can live on the stack and the
    // user data need not outlive this call.
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

void EventDispatcher::updateListeners(Event* event) {
    // The identifiers are noted at any depth, so the outermost delivery also purges what nested
    // ones touched.
    if (event->getType() == Event::Type::TOUCH) {
        listenerIDsToPurge.insert(EventListenerTouchOneByOne::LISTENER_ID);
        listenerIDsToPurge.insert(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        listenerIDsToPurge.insert(getListenerID(event));
    }
    // A nested delivery leaves the vectors alone: an outer one may still be walking them.
    if (inDispatch > 1) {
        return;
    }

    // The order of the steps matters: purge old entries, drop empty vectors, add pending
    // listeners, then release. If pending listeners were added first, a listener removed and added
    // again would no longer count as pending, its old entry would pass for a live one, and it
    // would be in the vector twice.
    ListenerVector released;
    std::set<EventListener::ListenerID> toPurge;
    // Taken over as a whole, which leaves the member empty for the next delivery.
    toPurge.swap(listenerIDsToPurge);
    for (const EventListener::ListenerID& listenerID : toPurge) {
        purgeListenerID(listenerID, released);
    }

    for (auto iter = listenerMap.begin(); iter != listenerMap.end();) {
        if (iter->second->empty()) {
            priorityDirtyFlagMap.erase(iter->first);
            iter = listenerMap.erase(iter);
        } else {
            ++iter;
        }
    }

    if (!toAddedListeners.empty()) {
        ListenerVector pending;
        // The pending list is emptied before its listeners are added, so none of them still counts
        // as pending.
        pending.swap(toAddedListeners);
        toAddedListeners.reserve(kPendingListenerCapacity);
        for (EventListener* listener : pending) {
            // A listener that lost its registration while waiting does not join; its reference is
            // given back with the others.
            if (listener->isRegistered()) {
                forceAddEventListener(listener);
            } else {
                released.push_back(listener);
            }
        }
    }

    // Last: letting go may run destructors that call back into the dispatcher.
    releaseAll(released);
}

void EventDispatcher::purgeListenerID(const EventListener::ListenerID& listenerID, ListenerVector& released) {
    auto found = listenerMap.find(listenerID);
    if (found == listenerMap.end()) {
        return;
    }
    EventListenerVector* listeners = found->second.get();
    // A listener removed and added again during the delivery leaves its old entry behind;
    // the pending one takes its place.
    auto purge = [&](ListenerVector* vector) {
        if (vector == nullptr) {
            return;
        }
        // The partition keeps the order of the remaining listeners, so a sorted scene-graph vector
        // needs no new sort.
        auto kept = std::stable_partition(vector->begin(), vector->end(), [this](EventListener* listener) {
            return listener->isRegistered() && !isPendingAdd(listener);
        });
        // The references move to the caller's list here, so erasing the pointers next loses none
        // of them.
        released.insert(released.end(), kept, vector->end());
        vector->erase(kept, vector->end());
    };

    purge(listeners->getSceneGraphPriorityListeners());
    // An emptied vector is freed, so its getter returns null and the walks pass over it.
    if (listeners->getSceneGraphPriorityListeners() != nullptr && listeners->getSceneGraphPriorityListeners()->empty()) {
        listeners->clearSceneGraphListeners();
    }
    ListenerVector* fixedListeners = listeners->getFixedPriorityListeners();
    if (fixedListeners != nullptr) {
        const std::size_t before = fixedListeners->size();
        purge(fixedListeners);
        if (fixedListeners->empty()) {
            listeners->clearFixedListeners();
        } else if (fixedListeners->size() != before) {
            // The split between negative and positive priorities moved.
            setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
        }
    }
}

// Enabling

void EventDispatcher::setEnabled(bool enabled) {
    const bool wasEnabled = enabledFlag;
    // Set before the cancellation, so an event dispatched from an onTouchCancelled callback is no
    // longer delivered. The cancellation itself does not look at the flag and still reaches the
    // listeners.
    enabledFlag = enabled;
    // Just the change from enabled to disabled cancels; disabling twice does nothing the second
    // time.
    if (wasEnabled && !enabled) {
        cancelClaimedTouches();
    }
}

void EventDispatcher::cancelClaimedTouches() {
    const EventListener::ListenerID& oneByOneID = EventListenerTouchOneByOne::LISTENER_ID;
    auto found = listenerMap.find(oneByOneID);
    if (found == listenerMap.end()) {
        return;
    }

    EventTouch cancelEvent;
    cancelEvent.setEventCode(EventTouch::EventCode::CANCELLED);
    {
        DispatchGuard dispatching(*this);
        WalkGuard walking(*this, oneByOneID);
        EventListenerVector* listeners = found->second.get();

        auto cancel = [&](EventListener* eventListener) {
            auto* listener = static_cast<EventListenerTouchOneByOne*>(eventListener);
            // A copy, since the claims are removed from the listener before the callbacks are
            // made. A nested cancellation then finds none and does not report the same touch
            // twice.
            const std::vector<Touch*> claimed = listener->getClaimedTouches();
            // Every claim goes, including those of listeners that cannot be called now.
            for (Touch* touch : claimed) {
                listener->removeClaimedTouch(touch);
            }
            // Asked after the claims are gone, so a paused or disabled listener loses them
            // silently.
            if (!listener->onTouchCancelled || !isEligible(listener)) {
                return;
            }
            for (Touch* touch : claimed) {
                // A claim can outlive its finger when the end never reached the listener.
                if (liveTouches.count(touch) == 0 || !listener->isRegistered()) {
                    continue;
                }
                // One event per touch, holding that touch alone, so a listener with two claims is
                // called twice.
                cancelEvent.setTouches({touch});
                cancelEvent.setCurrentTarget(listener->getAssociatedNode());
                listener->onTouchCancelled(touch, &cancelEvent);
            }
        };

        // Delivery order, but every listener: a paused one still drops its claims.
        auto walk = [&](ListenerVector* vector, std::size_t from, std::size_t to) {
            // The null test comes before size() is read, and the upper bound is cut to the size.
            // SIZE_MAX therefore means up to the end, and a start beyond the end visits nothing.
            for (std::size_t i = from; vector != nullptr && i < std::min(to, vector->size()); ++i) {
                cancel((*vector)[i]);
            }
        };
        ListenerVector* fixedListeners = listeners->getFixedPriorityListeners();
        const std::size_t negativeCount = static_cast<std::size_t>(std::max<std::ptrdiff_t>(listeners->getGt0Index(), 0));
        walk(fixedListeners, 0, negativeCount);
        walk(listeners->getSceneGraphPriorityListeners(), 0, SIZE_MAX);
        walk(fixedListeners, negativeCount, SIZE_MAX);

        // Still inside the guard: called outside any delivery, the depth is 1 and the clean-up
        // happens now; within one, the identifiers are noted and the outermost delivery does the
        // work.
        updateListeners(&cancelEvent);
    }
}

}  // namespace kumo
