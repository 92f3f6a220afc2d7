#pragma once

#include "kumo/foundation/Ref.h"

namespace kumo::ui {

class LayoutProtocol;

/// Places a layout's children from their layout parameters; keeps nothing between runs.
class LayoutManager : public Ref {
public:
    ~LayoutManager() override = default;
    virtual void doLayout(LayoutProtocol* layout) = 0;

protected:
    LayoutManager() = default;
};

}  // namespace kumo::ui
