#pragma once

#include "Classes/Common.h"

namespace kumo {
class Scene;
}

/// The record screen (tab 4): the player's status, raids and memories.
class RecordScene : public Common {
public:
    static kumo::Scene* createScene();
    static RecordScene* create();

    bool init() override;
    void onEnterTransitionDidFinish() override;
};
