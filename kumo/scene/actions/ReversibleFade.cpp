#include "kumo/scene/actions/ReversibleFade.h"

namespace kumo {

ReversibleFade::ReversibleFade(GLubyte fixedOpacity) : _fixedOpacity(fixedOpacity) { _toOpacity = fixedOpacity; }

ReversibleFade::~ReversibleFade() { setReverseAction(nullptr); }

void ReversibleFade::startWithTarget(Node* target) {
    // Until the linked fade has started there is no opacity to return to: fade as usual.
    if (_reverseAction != nullptr && _reverseAction->hasFromOpacity()) {
        _toOpacity = _reverseAction->getFromOpacity();
    } else {
        _toOpacity = _fixedOpacity;
    }
    FadeTo::startWithTarget(target);
}

void ReversibleFade::setReverseAction(FadeTo* action) {
    if (action != nullptr) {
        action->retain();
    }
    if (_reverseAction != nullptr) {
        _reverseAction->release();
    }
    _reverseAction = action;
}

FadeTo* ReversibleFade::linkReverse(ReversibleFade* reverse) const {
    if (reverse != nullptr) {
        // Reading the starting opacity later only changes a count on this fade.
        reverse->setReverseAction(const_cast<ReversibleFade*>(this));
    }
    return reverse;
}

}  // namespace kumo
