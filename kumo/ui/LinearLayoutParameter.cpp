/*
 * Adds gravity to the margin of the base parameter, with the same compare, store and notify
 * pattern. Cloning yields this class and copies both values.
 */
#include "kumo/ui/LinearLayoutParameter.h"

#include <new>

namespace kumo::ui {

LinearLayoutParameter* LinearLayoutParameter::create() {
    auto* parameter = new (std::nothrow) LinearLayoutParameter();
    if (parameter != nullptr) {
        parameter->autorelease();
    }
    return parameter;
}

void LinearLayoutParameter::setGravity(LinearGravity gravity) {
    if (gravity == _linearGravity) {
        return;
    }
    _linearGravity = gravity;
    changed();
}

LayoutParameter* LinearLayoutParameter::createCloneInstance() { return LinearLayoutParameter::create(); }

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // A model of another class passes on its margin only; a null model changes nothing.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) {
        setGravity(linear->_linearGravity);
    }
}

}  // namespace kumo::ui
