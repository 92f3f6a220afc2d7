#pragma once

#include "kumo/ui/LayoutManager.h"

namespace kumo::ui {

/// Stacks the children with a linear parameter from the top down, left, right or centred.
class LinearVerticalLayoutManager : public LayoutManager {
public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    LinearVerticalLayoutManager() = default;
};

}  // namespace kumo::ui
