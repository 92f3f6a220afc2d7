#pragma once

#include "Classes/Common.h"

namespace kumo {
class Scene;
}

/// The story told before the first game, shown until it has been seen once.
class Prologue : public Common {
public:
    static kumo::Scene* createScene();
    static Prologue* create();

    bool init() override;
    void onEnterTransitionDidFinish() override;

private:
    void moveOn(float dt);
};
