#pragma once

#include "Classes/Common.h"

namespace kumo {
class Scene;
}

/// The class screen (tab 2): production upgrades, the cats' book and the stills.
class ClassScene : public Common {
public:
    static kumo::Scene* createScene();
    static ClassScene* create();

    bool init() override;
    void onEnterTransitionDidFinish() override;
};
