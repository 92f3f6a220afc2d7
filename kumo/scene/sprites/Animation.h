#pragma once

#include "kumo/foundation/Clonable.h"
#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Vector.h"
#include "kumo/scene/sprites/AnimationFrame.h"

namespace kumo {

class SpriteFrame;

/// A frame animation: entries shown one after the other, each for its delay units times
/// the delay per unit, the whole list played `loops` times. Entries are shared by
/// reference, also between an animation and its clones.
class Animation : public Ref, public Clonable {
public:
    /// An empty animation: no frames, 0 delay per unit, one loop, no restore.
    static Animation* create();
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops = 1);

    ~Animation() override;

    /// Shares the entries and sums their delay units. Always true.
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops);

    /// Appends an entry of one delay unit without user information.
    void addSpriteFrame(SpriteFrame* spriteFrame);

    /// Seconds of one loop.
    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }

    float getTotalDelayUnits() const { return _totalDelayUnits; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    /// Replaces the entries; the total of delay units is left as it was.
    void setFrames(const Vector<AnimationFrame*>& frames) { _frames = frames; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restoreOriginalFrame) { _restoreOriginalFrame = restoreOriginalFrame; }
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }

    /// A new autoreleased animation sharing these entries, with the same delay per unit,
    /// loops and restore flag.
    Animation* clone() const override;

protected:
    Animation() = default;

    float _totalDelayUnits = 0.0f;
    float _delayPerUnit = 0.0f;
    Vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame = false;
    unsigned int _loops = 1;
};

}  // namespace kumo
