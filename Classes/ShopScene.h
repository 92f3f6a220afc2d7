/*
 * Declares the shop tab as a Common layer with its own scene and layer factories.
 */
#pragma once

#include "Classes/Common.h"

namespace kumo {
class Scene;
}

/// The shop screen (tab 3).
class ShopScene : public Common {
public:
    static kumo::Scene* createScene();
    static ShopScene* create();

    bool init() override;
    void onEnterTransitionDidFinish() override;
};
