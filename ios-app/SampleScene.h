#pragma once

#include "kumo/scene/nodes/Scene.h"

namespace kumo {
class Sprite;
class Touch;
}  // namespace kumo

/// The engine's demo until the game arrives: a few coloured squares sliding to and fro,
/// and one that follows the finger (or the mouse). Extra small squares can be added to
/// load the renderer.
class SampleScene : public kumo::Scene {
public:
    /// The follower's colour and size (design points); tests look for it in screenshots.
    static constexpr unsigned char kFollowerRed = 255;
    static constexpr unsigned char kFollowerGreen = 200;
    static constexpr unsigned char kFollowerBlue = 40;
    static constexpr float kFollowerSize = 96;

    /// A scene with `extraSprites` more moving squares; null when it cannot be built.
    static SampleScene* create(int extraSprites);

    kumo::Sprite* getFollower() const { return _follower; }

protected:
    SampleScene() = default;
    bool initWithExtraSprites(int extraSprites);

private:
    void follow(kumo::Touch* touch);

    kumo::Sprite* _follower = nullptr;  // a child
};
