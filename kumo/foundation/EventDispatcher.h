#pragma once

#include "kumo/foundation/EventListener.h"
#include "kumo/foundation/Ref.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kumo {

class Event;
class EventTouch;
class Node;
class Touch;

/// Delivers events to the listeners filed under the event's listener identifier.
/// Listeners with a negative fixed priority are asked first (ascending), then the
/// listeners attached to nodes, the node drawn last first, then positive priorities.
/// Registration stays stable while callbacks run: listeners added or removed during a
/// delivery take effect when the outermost delivery ends.
class EventDispatcher : public Ref {
public:
    /// Which vectors of an identifier need sorting before its next delivery (a bit set).
    enum class DirtyFlag : std::uint32_t {
        NONE = 0,
        FIXED_PRIORITY = 1,
        SCENE_GRAPH_PRIORITY = 2,
        ALL = FIXED_PRIORITY | SCENE_GRAPH_PRIORITY,
    };

    /// The listeners of one identifier: fixed priorities (negative first, then
    /// positive) and scene-graph listeners (priority 0, attached to nodes).
    class EventListenerVector {
    public:
        EventListenerVector();
        ~EventListenerVector();
        EventListenerVector(const EventListenerVector&) = delete;
        EventListenerVector& operator=(const EventListenerVector&) = delete;

        /// Files the listener by its fixed priority: 0 is a scene-graph listener.
        void push_back(EventListener* listener);
        /// Both vectors absent or empty.
        bool empty() const;
        std::size_t size() const;

        void clearSceneGraphListeners();
        void clearFixedListeners();

        /// Null until the first listener of that kind is filed.
        std::vector<EventListener*>* getFixedPriorityListeners() const { return fixedListeners.get(); }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const { return sceneGraphListeners.get(); }

        /// The number of fixed listeners with a negative priority, after sorting.
        std::ptrdiff_t getGt0Index() const { return gt0Index; }
        void setGt0Index(std::ptrdiff_t index) { gt0Index = index; }

    private:
        std::unique_ptr<std::vector<EventListener*>> fixedListeners;
        std::unique_ptr<std::vector<EventListener*>> sceneGraphListeners;
        std::ptrdiff_t gt0Index = 0;
    };

    /// Created disabled: deliveries do nothing until setEnabled(true).
    EventDispatcher();
    /// Releases every listener it still holds.
    ~EventDispatcher() override;

    // Registration. Each refuses, with a log line, a null listener and one that is
    // already registered; one whose checkAvailable answers false is quietly left out.

    /// The listener is asked in the drawing order of its node and only while the node
    /// is running. A null node is refused.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    /// A listener that belongs to no node. Priority 0 is reserved for scene-graph
    /// listeners and is refused.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);

    // Removal.

    /// Unregisters the listener; during a delivery it is dropped when the delivery ends.
    /// Null or unknown listeners are ignored.
    void removeEventListener(EventListener* listener);
    /// Every listener of the node (and, when recursive, of its descendants).
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);
    /// All but the listeners of the engine's internal custom events.
    void removeAllEventListeners();

    // Pausing follows the node's running state.

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);
    /// The scene-graph order of the node and its descendants must be recomputed; nodes
    /// call it when their local or global z order changes.
    void setDirtyForNode(Node* node);

    // Delivery.

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    /// Disabling also cancels every touch that one-by-one listeners still hold, so no
    /// widget stays pressed while events are off.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabledFlag; }

private:
    using ListenerVector = std::vector<EventListener*>;

    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    bool checkAddable(EventListener* listener, const char* operation) const;

    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);
    bool nodeHasListeners(Node* node) const;
    /// Added during a delivery and waiting for its end.
    bool isPendingAdd(EventListener* listener) const;
    /// Enabled, not paused, registered and not waiting to be added.
    bool isEligible(EventListener* listener) const;

    void setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag);
    void updateDirtyFlagForSceneGraph();
    static EventListener::ListenerID getListenerID(Event* event);

    void sortEventListeners(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID, Node* rootNode);
    void visitTarget(Node* node, bool isRootNode);

    /// Calls `onEvent` for each eligible listener in delivery order until it answers stop.
    void dispatchEventToListeners(EventListenerVector* listeners,
                                  const std::function<bool(EventListener*)>& onEvent);
    void dispatchTouchEvent(EventTouch* event);
    void updateListeners(Event* event);
    /// Drops the identifier's unregistered entries; collects them to be released.
    void purgeListenerID(const EventListener::ListenerID& listenerID, ListenerVector& released);

    void trackLiveTouches(EventTouch* event);
    void cancelClaimedTouches();

    /// Raises the delivery depth for one scope and records the identifiers walked in it.
    class DispatchGuard;
    /// Marks an identifier's vectors as walked for one scope.
    class WalkGuard;

    std::unordered_map<EventListener::ListenerID, std::unique_ptr<EventListenerVector>> listenerMap;
    std::unordered_map<EventListener::ListenerID, DirtyFlag> priorityDirtyFlagMap;
    std::unordered_map<Node*, std::unique_ptr<ListenerVector>> nodeListenersMap;
    std::unordered_map<Node*, int> nodePriorityMap;
    std::map<float, std::vector<Node*>> globalZOrderNodeMap;
    ListenerVector toAddedListeners;
    std::set<Node*> dirtyNodes;
    int inDispatch = 0;
    bool enabledFlag = false;
    int nodePriorityIndex = 0;
    std::set<std::string> internalCustomListenerIDs;

    /// Identifiers whose vectors a delivery in progress is walking: they are neither
    /// sorted nor purged until that walk ends.
    std::unordered_map<EventListener::ListenerID, int> walkingListenerIDs;
    /// Identifiers delivered since the outermost delivery began; purged when it ends.
    std::set<EventListener::ListenerID> listenerIDsToPurge;
    /// Fingers that began and have not ended or been cancelled yet.
    std::unordered_set<Touch*> liveTouches;
};

inline EventDispatcher::DirtyFlag operator|(EventDispatcher::DirtyFlag a, EventDispatcher::DirtyFlag b) {
    return static_cast<EventDispatcher::DirtyFlag>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

inline EventDispatcher::DirtyFlag operator&(EventDispatcher::DirtyFlag a, EventDispatcher::DirtyFlag b) {
    return static_cast<EventDispatcher::DirtyFlag>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}

}  // namespace kumo
