#pragma once

#include "kumo/ui/LayoutManager.h"

namespace kumo::ui {

/// Lines the children with a linear parameter up from the left, top, bottom or centred.
class LinearHorizontalLayoutManager : public LayoutManager {
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    LinearHorizontalLayoutManager() = default;
};

}  // namespace kumo::ui
