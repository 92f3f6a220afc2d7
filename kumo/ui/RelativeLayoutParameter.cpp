/*
 * Holds the alignment and the two names that relative layout works from: the widget's own name and
 * the name of the sibling it is placed against. Each setter reports through changed() only when
 * the value really differs, so setting the same value again triggers nothing.
 */
#include "kumo/ui/RelativeLayoutParameter.h"

#include <new>

namespace kumo::ui {

RelativeLayoutParameter* RelativeLayoutParameter::create() {
    auto* parameter = new (std::nothrow) RelativeLayoutParameter();
    if (parameter != nullptr) {
        parameter->autorelease();
    }
    return parameter;
}

void RelativeLayoutParameter::setAlign(RelativeAlign align) {
    if (align == _relativeAlign) {
        return;
    }
    _relativeAlign = align;
    changed();
}

void RelativeLayoutParameter::setRelativeToWidgetName(const std::string& name) {
    if (name == _relativeWidgetName) {
        return;
    }
    _relativeWidgetName = name;
    changed();
}

void RelativeLayoutParameter::setRelativeName(const std::string& name) {
    if (name == _relativeLayoutName) {
        return;
    }
    _relativeLayoutName = name;
    changed();
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance() { return RelativeLayoutParameter::create(); }

void RelativeLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // A model of another kind passes on only what the base class copies. Going through the setters
    // means each differing value is reported as a change.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        setAlign(relative->_relativeAlign);
        setRelativeName(relative->_relativeLayoutName);
        setRelativeToWidgetName(relative->_relativeWidgetName);
    }
}

}  // namespace kumo::ui
