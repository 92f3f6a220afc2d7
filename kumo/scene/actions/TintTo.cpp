/*
 * Fades a node's colour to a fixed one: startWithTarget records the current colour in _from, and
 * update sets a mix of _from and _to, worked out channel by channel.
 */
#include "kumo/scene/actions/TintTo.h"

#include "kumo/scene/actions/ColorByte.h"
#include "kumo/scene/nodes/Node.h"

#include <new>

namespace kumo {

TintTo* TintTo::create(float duration, GLubyte red, GLubyte green, GLubyte blue) {
    auto* action = new (std::nothrow) TintTo();
    if (action != nullptr) {
        action->initWithDuration(duration);
        action->_to = Color3B(red, green, blue);
        action->autorelease();
    }
    return action;
}

// Only the end colour is carried over; the copy reads its own start colour when it is started.
TintTo* TintTo::clone() const { return create(_duration, _to.r, _to.g, _to.b); }

TintTo* TintTo::reverse() const { return nullptr; }

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_target != nullptr) {
        // Read again on every start, so a second run begins from the colour the node has by then.
        _from = _target->getColor();
    }
}

void TintTo::update(float time) {
    if (_target == nullptr) {
        return;
    }
    _target->setColor(Color3B(interpolateColorByte(_from.r, _to.r, time),
                              interpolateColorByte(_from.g, _to.g, time),
                              interpolateColorByte(_from.b, _to.b, time)));
}

}  // namespace kumo
