#pragma once

#include "kumo/foundation/Vector.h"
#include "kumo/ui/LayoutManager.h"

namespace kumo::ui {

class RelativeLayoutParameter;
class Widget;

/// Places each child against the layout or against a named sibling, in passes: a child
/// placed against a sibling waits for the pass after the sibling's.
class RelativeLayoutManager : public LayoutManager {
public:
    static RelativeLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    RelativeLayoutManager() = default;

    /// Collects the Widget children with a relative parameter, marked not placed yet.
    void getAllWidgets(LayoutProtocol* layout);
    /// The sibling named by the current widget's relative-to name, or null.
    Widget* getRelativeWidget(Widget* widget);
    /// False when the current widget must wait for its sibling.
    bool calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout);
    void calculateFinalPositionWithRelativeAlign();

    int _unlayoutChildCount = 0;
    Vector<Widget*> _widgetChildren;
    Widget* _widget = nullptr;
    float _finalPositionX = 0.0f;
    float _finalPositionY = 0.0f;
    RelativeLayoutParameter* _relativeWidgetLP = nullptr;
};

}  // namespace kumo::ui
