#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/ui/Margin.h"

#include <cstdint>
#include <vector>

namespace kumo::ui {

class Widget;

/// What a linear or relative layout reads of one child: its margin, and in subclasses
/// its gravity or alignment. A change tells the widgets that carry the parameter, so that
/// their container lays out again.
class LayoutParameter : public Ref {
public:
    enum class Type : std::int32_t { NONE = 0, LINEAR = 1, RELATIVE = 2 };

    static LayoutParameter* create();
    ~LayoutParameter() override;

    void setMargin(const Margin& margin);
    const Margin& getMargin() const { return _margin; }
    Type getLayoutType() const { return _layoutParameterType; }

    /// A new parameter of the same class with this one's properties (autoreleased).
    LayoutParameter* clone();
    virtual LayoutParameter* createCloneInstance();
    virtual void copyProperties(LayoutParameter* model);

    /// Kept by Widget::setLayoutParameter: the widgets told about changes (not retained).
    void addOwner(Widget* widget);
    void removeOwner(Widget* widget);

protected:
    LayoutParameter() = default;
    explicit LayoutParameter(Type type) : _layoutParameterType(type) {}

    /// Asks every owner's container to lay out again.
    void changed();

    Margin _margin;
    Type _layoutParameterType = Type::NONE;

private:
    std::vector<Widget*> _owners;
};

/// Protocol of objects that carry a layout parameter for the layout managers.
class LayoutParameterProtocol {
public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

}  // namespace kumo::ui
