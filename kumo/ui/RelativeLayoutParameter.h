#pragma once

#include "kumo/ui/LayoutParameter.h"

#include <string>

namespace kumo::ui {

/// Margin and alignment of a child of a relative layout: against the parent, or against
/// the sibling whose relative name is the relative-to widget name.
class RelativeLayoutParameter : public LayoutParameter {
public:
    enum class RelativeAlign : std::int32_t {
        NONE,
        PARENT_TOP_LEFT,
        PARENT_TOP_CENTER_HORIZONTAL,
        PARENT_TOP_RIGHT,
        PARENT_LEFT_CENTER_VERTICAL,
        CENTER_IN_PARENT,
        PARENT_RIGHT_CENTER_VERTICAL,
        PARENT_LEFT_BOTTOM,
        PARENT_BOTTOM_CENTER_HORIZONTAL,
        PARENT_RIGHT_BOTTOM,
        LOCATION_ABOVE_LEFTALIGN,
        LOCATION_ABOVE_CENTER,
        LOCATION_ABOVE_RIGHTALIGN,
        LOCATION_LEFT_OF_TOPALIGN,
        LOCATION_LEFT_OF_CENTER,
        LOCATION_LEFT_OF_BOTTOMALIGN,
        LOCATION_RIGHT_OF_TOPALIGN,
        LOCATION_RIGHT_OF_CENTER,
        LOCATION_RIGHT_OF_BOTTOMALIGN,
        LOCATION_BELOW_LEFTALIGN,
        LOCATION_BELOW_CENTER,
        LOCATION_BELOW_RIGHTALIGN,
    };

    static RelativeLayoutParameter* create();

    void setAlign(RelativeAlign align);
    RelativeAlign getAlign() const { return _relativeAlign; }
    /// The relative name of the sibling this widget is placed against.
    void setRelativeToWidgetName(const std::string& name);
    const std::string& getRelativeToWidgetName() const { return _relativeWidgetName; }
    /// This widget's own name among its siblings (not its node name).
    void setRelativeName(const std::string& name);
    const std::string& getRelativeName() const { return _relativeLayoutName; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

    /// Scratch state of one relative layout run: placed already.
    bool isPut() const { return _put; }
    void setPut(bool put) { _put = put; }

protected:
    RelativeLayoutParameter() : LayoutParameter(Type::RELATIVE) {}

    RelativeAlign _relativeAlign = RelativeAlign::NONE;
    std::string _relativeWidgetName;
    std::string _relativeLayoutName;
    bool _put = false;
};

}  // namespace kumo::ui
