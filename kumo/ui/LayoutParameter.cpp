/*
 * Keeps a child's margin and turns a change of it into layout requests. The setter compares first,
 * stores the new value, then calls changed(), which asks each owner's parent to lay out. Cloning
 * pairs a virtual factory with a virtual copy step, so a subclass extends both.
 */
#include "kumo/ui/LayoutParameter.h"

#include "kumo/ui/Widget.h"

#include <algorithm>
#include <new>

namespace kumo::ui {

LayoutParameter* LayoutParameter::create() {
    auto* parameter = new (std::nothrow) LayoutParameter();
    if (parameter != nullptr) {
        parameter->autorelease();
    }
    return parameter;
}

LayoutParameter::~LayoutParameter() = default;

void LayoutParameter::setMargin(const Margin& margin) {
    if (_margin.equals(margin)) {
        return;
    }
    _margin = margin;
    changed();
}

LayoutParameter* LayoutParameter::clone() {
    LayoutParameter* copy = createCloneInstance();
    // Creation uses nothrow new and can yield null, which is passed on to the caller.
    if (copy != nullptr) {
        copy->copyProperties(this);
    }
    return copy;
}

LayoutParameter* LayoutParameter::createCloneInstance() { return LayoutParameter::create(); }

void LayoutParameter::copyProperties(LayoutParameter* model) {
    if (model != nullptr) {
        setMargin(model->_margin);
    }
}

void LayoutParameter::addOwner(Widget* widget) {
    // Each widget is listed once, so one change asks it for one layout.
    if (std::find(_owners.begin(), _owners.end(), widget) == _owners.end()) {
        _owners.push_back(widget);
    }
}

void LayoutParameter::removeOwner(Widget* widget) { std::erase(_owners, widget); }

void LayoutParameter::changed() {
    // A snapshot: a container's reaction cannot change the owners, but stay safe.
    const std::vector<Widget*> owners = _owners;
    for (Widget* owner : owners) {
        owner->requestParentLayout();
    }
}

}  // namespace kumo::ui
