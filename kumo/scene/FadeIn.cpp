#include "kumo/scene/FadeIn.h"

#include "kumo/scene/FadeOut.h"

#include <new>

namespace kumo {

FadeIn* FadeIn::create(float duration) {
    auto* action = new (std::nothrow) FadeIn();
    if (action != nullptr) {
        action->initWithDuration(duration);
        action->_toOpacity = 255;
        action->autorelease();
    }
    return action;
}

FadeIn::~FadeIn() { setReverseAction(nullptr); }

FadeIn* FadeIn::clone() const { return create(_duration); }

FadeTo* FadeIn::reverse() const {
    FadeOut* action = FadeOut::create(_duration);
    if (action != nullptr) {
        // Reading the starting opacity later only changes a count on this fade.
        action->setReverseAction(const_cast<FadeIn*>(this));
    }
    return action;
}

void FadeIn::startWithTarget(Node* target) {
    // Until the linked fade has started there is no opacity to return to: fade as usual.
    if (_reverseAction != nullptr && _reverseAction->hasFromOpacity()) {
        _toOpacity = _reverseAction->getFromOpacity();
    } else {
        _toOpacity = 255;
    }
    FadeTo::startWithTarget(target);
}

void FadeIn::setReverseAction(FadeTo* action) {
    if (action != nullptr) {
        action->retain();
    }
    if (_reverseAction != nullptr) {
        _reverseAction->release();
    }
    _reverseAction = action;
}

}  // namespace kumo
