#include "kumo/scene/FadeOut.h"

#include "kumo/scene/FadeIn.h"

#include <new>

namespace kumo {

FadeOut* FadeOut::create(float duration) {
    auto* action = new (std::nothrow) FadeOut();
    if (action != nullptr) {
        action->initWithDuration(duration);
        action->_toOpacity = 0;
        action->autorelease();
    }
    return action;
}

FadeOut::~FadeOut() { setReverseAction(nullptr); }

FadeOut* FadeOut::clone() const { return create(_duration); }

FadeTo* FadeOut::reverse() const {
    FadeIn* action = FadeIn::create(_duration);
    if (action != nullptr) {
        // Reading the starting opacity later only changes a count on this fade.
        action->setReverseAction(const_cast<FadeOut*>(this));
    }
    return action;
}

void FadeOut::startWithTarget(Node* target) {
    // Until the linked fade has started there is no opacity to return to: fade as usual.
    if (_reverseAction != nullptr && _reverseAction->hasFromOpacity()) {
        _toOpacity = _reverseAction->getFromOpacity();
    } else {
        _toOpacity = 0;
    }
    FadeTo::startWithTarget(target);
}

void FadeOut::setReverseAction(FadeTo* action) {
    if (action != nullptr) {
        action->retain();
    }
    if (_reverseAction != nullptr) {
        _reverseAction->release();
    }
    _reverseAction = action;
}

}  // namespace kumo
