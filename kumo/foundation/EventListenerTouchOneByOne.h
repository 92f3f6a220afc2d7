#pragma once

#include "kumo/foundation/EventListener.h"

#include <functional>
#include <vector>

namespace kumo {

class Touch;

/// Receives touches one finger at a time. A finger whose began callback answers true is
/// claimed: its moves, end and cancel come to this listener. A swallowing listener keeps a
/// claimed finger from the listeners after it.
class EventListenerTouchOneByOne : public EventListener {
public:
    /// "__km_touch_one_by_one".
    static const ListenerID LISTENER_ID;

    static EventListenerTouchOneByOne* create();

    ~EventListenerTouchOneByOne() override;

    /// Available only with a began callback: without it no finger is ever claimed.
    bool checkAvailable() const override;
    EventListenerTouchOneByOne* clone() const override;

    void setSwallowTouches(bool needSwallow);
    bool isSwallowTouches() const { return needSwallow; }

    // Claimed fingers, kept by the event dispatcher from began until end or cancel.
    const std::vector<Touch*>& getClaimedTouches() const { return claimedTouches; }
    void addClaimedTouch(Touch* touch);
    /// False when the touch was not claimed.
    bool removeClaimedTouch(Touch* touch);
    bool hasClaimedTouch(const Touch* touch) const;

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

protected:
    EventListenerTouchOneByOne();
    bool init();

private:
    std::vector<Touch*> claimedTouches;
    bool needSwallow = false;
};

}  // namespace kumo
