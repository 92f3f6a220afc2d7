#pragma once

#include "Classes/screens/Common.h"

namespace kumo {
class Scene;
}

/// The scene the game starts in, and passes through on the way home: it loads the sprite
/// sheets, shows the loading picture, and after a moment fades into the home screen (or,
/// the first time, into the prologue until it has been seen).
class LoadingScene : public Common {
public:
    static constexpr float kFirstWait = 2.0f;
    static constexpr float kWait = 0.3f;

    static kumo::Scene* createScene();
    static LoadingScene* create();

    ~LoadingScene() override;

    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

private:
    void route(kumo::Scene* next, float fade);

    /// Where it routes to (retained once made).
    kumo::Scene* nextScene = nullptr;
};
