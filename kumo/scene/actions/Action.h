#pragma once

#include "kumo/foundation/Clonable.h"
#include "kumo/foundation/Ref.h"

#include <string>

namespace kumo {

class Node;

/// Something that changes one node over time. The action manager starts an action on its
/// node when it is run, steps it once a frame, and stops and lets go of it when it is done.
///
/// `target` is the node being changed (cleared by stop); `originTarget` is the node the
/// action was started on and survives stop. Neither is retained.
class Action : public Ref, public Clonable {
public:
    /// The tag of an action that has none.
    static constexpr int INVALID_TAG = -1;

    ~Action() override;

    /// "<Action | Tag = N" (no closing bracket).
    virtual std::string description() const;

    /// A new action of the same kind and parameters, autoreleased.
    Action* clone() const override = 0;
    /// A new action that undoes this one, autoreleased; null where there is none.
    virtual Action* reverse() const = 0;

    virtual bool isDone() const;
    virtual void startWithTarget(Node* target);
    /// Called once the action has finished; removal from the manager does not call it.
    virtual void stop();
    /// One frame of `dt` seconds.
    virtual void step(float dt);
    /// Applies the action at `time`, the fraction 0..1 of its run.
    virtual void update(float time);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getOriginTarget() const { return _originTarget; }
    void setOriginTarget(Node* originTarget) { _originTarget = originTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action();

    Node* _originTarget = nullptr;
    Node* _target = nullptr;
    int _tag = INVALID_TAG;
};

}  // namespace kumo
