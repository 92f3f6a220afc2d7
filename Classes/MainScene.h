#pragma once

#include "Classes/Common.h"

namespace kumo {
class Scene;
}

/// The home screen (tab 1): the square with the door, the walking cats and the class lines.
class MainScene : public Common {
public:
    static kumo::Scene* createScene();
    static MainScene* create();

    bool init() override;
    void onEnterTransitionDidFinish() override;
};
