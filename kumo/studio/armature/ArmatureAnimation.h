#pragma once

#include "kumo/foundation/Vector.h"
#include "kumo/studio/armature/AnimationData.h"
#include "kumo/studio/armature/ProcessBase.h"
#include "kumo/studio/armature/Tween.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace studio {

class Armature;
class Bone;

/// The movement events an armature's animation reports.
enum class MovementEventType : int {
    START = 0,
    COMPLETE = 1,
    LOOP_COMPLETE = 2,
};

typedef void (kumo::Ref::*SEL_MovementEventCallFunc)(Armature*, MovementEventType, const std::string&);
typedef void (kumo::Ref::*SEL_FrameEventCallFunc)(Bone*, const std::string&, int, int);

/// An armature's playback: plays movements by name or index (alone or as a list), drives
/// the movement-level clock and every bone's tween, and reports movement and frame events
/// once all bones have moved. Main thread only.
class ArmatureAnimation : public ProcessBase {
public:
    using MovementEventListener = std::function<void(Armature*, MovementEventType, const std::string&)>;
    using FrameEventListener = std::function<void(Bone*, const std::string&, int, int)>;

    static ArmatureAnimation* create(Armature* armature);

    ~ArmatureAnimation() override;

    /// Every tween of the movement first, then the animation's own clock.
    void pause() override;
    void resume() override;
    void stop() override;
    /// Moves the clock and the tweens, then delivers the events raised meanwhile.
    void update(float dt) override;

    /// Keeps the armature (not retained); true.
    virtual bool init(Armature* armature);
    virtual void setAnimationScale(float animationScale) { setSpeedScale(animationScale); }
    virtual float getAnimationScale() const { return getSpeedScale(); }
    /// The user's speed factor; the movement's own scale multiplies it.
    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale() const { return _speedScale; }
    /// The animation clock is fixed at 1/60 s.
    virtual void setAnimationInterval(float /*animationInterval*/) {}
    /// Plays the movement: `durationTo` -1 and a negative `loop` take the movement's own.
    /// An unknown name is logged and changes nothing.
    virtual void play(const std::string& animationName, int durationTo = -1, int loop = -1);
    using ProcessBase::play;
    virtual void playByIndex(int animationIndex, int durationTo = -1, int loop = -1);
    /// The movement at the index of the names in the order added; an index outside them
    /// is logged and changes nothing.
    virtual void playWithIndex(int animationIndex, int durationTo = -1, int loop = -1);
    /// Plays the movements one after another (again and again when `loop`); a list with an
    /// unknown name is logged and not played.
    virtual void playWithNames(const std::vector<std::string>& movementNames, int durationTo = -1, bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& movementIndexes, int durationTo = -1, bool loop = true);
    /// Jumps to a frame of the movement playing (no frame events); ignored outside it.
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    /// Keeps (retains) the movements.
    virtual void setAnimationData(AnimationData* data);
    virtual AnimationData* getAnimationData() const { return _animationData; }
    virtual kumo::Ref* getUserObject() { return _userObject; }
    virtual const kumo::Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(kumo::Ref* userObject);

    void setMovementEventCallFunc(const MovementEventListener& listener) { _movementEventListener = listener; }
    void setMovementEventCallFunc(kumo::Ref* target, SEL_MovementEventCallFunc callFunc);
    void setFrameEventCallFunc(const FrameEventListener& listener) { _frameEventListener = listener; }
    void setFrameEventCallFunc(kumo::Ref* target, SEL_FrameEventCallFunc callFunc);

    /// Queues a movement event when anyone listens.
    void movementEvent(Armature* armature, MovementEventType type, const std::string& movementID);
    /// Queues a frame event when anyone listens.
    void frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex, int currentFrameIndex);
    bool isIgnoreFrameEvent() const { return _ignoreFrameEvent; }
    void setIgnoreFrameEvent(bool ignore) { _ignoreFrameEvent = ignore; }

    const std::string& getCurrentMovementID() const { return _movementID; }
    MovementData* getCurrentMovementData() const { return _movementData; }
    std::ptrdiff_t getMovementCount() const;
    const kumo::Vector<Tween*>& getTweenList() const { return _tweenList; }
    /// The bone leaves the armature: its tween leaves the movement.
    void removeTweenOf(Bone* bone);

protected:
    ArmatureAnimation() = default;

    void updateHandler() override;
    /// Plays the next entry of the movement list, if one is active.
    void updateMovementList();
    /// Whether every name is a movement; logs the first that is not.
    bool hasMovements(const std::vector<std::string>& names) const;
    /// Whether a movement plays and has that frame; logs when not.
    bool isFrameOfMovement(int frameIndex) const;

    struct MovementEvent {
        Armature* armature;
        MovementEventType type;
        std::string movementID;
    };
    struct FrameEvent {
        Bone* bone;
        std::string frameEventName;
        int originFrameIndex;
        int currentFrameIndex;
    };

    AnimationData* _animationData = nullptr;
    float _speedScale = 1.0f;
    MovementData* _movementData = nullptr;
    Armature* _armature = nullptr;
    std::string _movementID;
    kumo::Vector<Tween*> _tweenList;
    bool _ignoreFrameEvent = false;
    std::deque<FrameEvent> _frameEventQueue;
    std::deque<MovementEvent> _movementEventQueue;
    std::vector<std::string> _movementList;
    bool _onMovementList = false;
    bool _movementListLoop = false;
    unsigned int _movementIndex = 0;
    int _movementListDurationTo = -1;
    kumo::Ref* _userObject = nullptr;
    kumo::Ref* _movementEventTarget = nullptr;
    SEL_MovementEventCallFunc _movementEventCallFunc = nullptr;
    kumo::Ref* _frameEventTarget = nullptr;
    SEL_FrameEventCallFunc _frameEventCallFunc = nullptr;
    MovementEventListener _movementEventListener;
    FrameEventListener _frameEventListener;
};

}  // namespace studio
