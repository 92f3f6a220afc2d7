/*
 * Declares the parameter that both linear layout managers look for by dynamic_cast.
 */
#pragma once

#include "kumo/ui/LayoutParameter.h"

namespace kumo::ui {

/// Margin and gravity of a child of a vertical or horizontal layout.
class LinearLayoutParameter : public LayoutParameter {
public:
    // A value that does not fit the direction falls to the manager's default: left in a vertical
    // layout, top in a horizontal one.
    enum class LinearGravity : std::int32_t {
        NONE,
        LEFT,
        TOP,
        RIGHT,
        BOTTOM,
        CENTER_VERTICAL,
        CENTER_HORIZONTAL,
    };

    static LinearLayoutParameter* create();

    void setGravity(LinearGravity gravity);
    LinearGravity getGravity() const { return _linearGravity; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

protected:
    LinearLayoutParameter() : LayoutParameter(Type::LINEAR) {}

    LinearGravity _linearGravity = LinearGravity::NONE;
};

}  // namespace kumo::ui
