#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Vector.h"
#include "kumo/studio/timeline/ActionFrame.h"

#include <rapidjson/document.h>

#include <array>

namespace kumo {
class Action;
class Node;
class Spawn;
}  // namespace kumo

namespace studio {

class KsbLoader;
class KsbNode;

/// The key frames of one timeline for one widget, found by its action tag: up to five
/// lists (position, scale, rotation, opacity, colour), turned into one action that runs
/// them together, and a seek that puts the widget in its state at a given time.
///
/// The widget is not retained. When it goes away, the timeline store unbinds the node (see
/// `setObject`), so nothing here ever reaches a widget that is gone.
class ActionNode : public kumo::Ref {
public:
    static constexpr int kFrameListCount = kKeyframeMax;

    static ActionNode* create();

    ActionNode();
    ~ActionNode() override;

    /// Stores the unit time (seconds per frame index) and rebuilds the actions.
    void setUnitTime(float unitTime);
    float getUnitTime() const { return _unitTime; }
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }

    /// The widget the frames act on (not retained). Null unbinds: the built actions are
    /// dropped without touching the old widget.
    void setObject(kumo::Ref* object);
    kumo::Ref* getObject() const { return _object; }

    /// The frames of list `index` (0 to kFrameListCount - 1).
    const kumo::Vector<ActionFrame*>& getFrames(int index) const;

    /// The smallest first frame index over the lists with frames; 0 when all are empty.
    int getFirstFrameIndex() const;
    /// The largest last frame index over the lists with frames; 0 when all are empty.
    int getLastFrameIndex() const;

    /// Puts the widget in its state at `time` seconds; true when the last list handled
    /// found frames around that time.
    virtual bool updateActionToTimeLine(float time);
    /// Runs the built actions on the widget.
    virtual void playAction();
    /// Stops them.
    virtual void stopAction();
    /// Reads a node element of a JSON timeline and binds to the widget under `root`.
    virtual void initWithDictionary(const rapidjson::Value& dic, kumo::Ref* root);
    /// The same from a binary layout.
    virtual void initWithBinary(const KsbLoader* loader, const KsbNode* node, kumo::Ref* root);
    /// True without a running action, else whether it is done.
    virtual bool isActionDoneOnce();
    /// The widget as a node, or null.
    virtual kumo::Node* getActionNode();

protected:
    /// Rebuilds the per-list sequences and their group from the frames.
    virtual kumo::Spawn* refreshActionProperty();
    virtual void runAction();
    /// Binds to the widget under `root` whose action tag is this node's. A node without an
    /// action tag (0, what every widget carries until given one) binds to none.
    virtual void initActionNodeFromRoot(kumo::Ref* root);
    /// Applies the destination frame's action at `delay` (0..1) of `duration`.
    virtual void easingToFrame(float duration, float delay, ActionFrame* source, ActionFrame* destination);

private:
    void addFrame(int list, ActionFrame* frame);
    void releaseActions();

    float _unitTime = 0.1f;
    int _actionTag = 0;
    kumo::Spawn* _actionSpawn = nullptr;
    kumo::Action* _action = nullptr;
    kumo::Ref* _object = nullptr;
    std::array<kumo::Vector<ActionFrame*>, kFrameListCount> _frameArray;
    int _frameArrayNum = kFrameListCount;
};

}  // namespace studio
