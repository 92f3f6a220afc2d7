#pragma once

#include "kumo/foundation/Color3B.h"
#include "kumo/foundation/Color4B.h"
#include "kumo/scene/nodes/TransitionScene.h"

namespace kumo {

/// A scene change through a colour: over the first half of the duration the screen fades
/// to the colour, the scenes swap behind it, and over the second half the colour fades
/// away from the incoming scene.
class TransitionFade : public TransitionScene {
public:
    /// The tag of the colour layer among the transition's children (0xFADEFADE).
    static constexpr int FADE_LAYER_TAG = static_cast<int>(0xFADEFADEu);
    /// The colour layer's z: over both scenes.
    static constexpr int FADE_LAYER_Z_ORDER = 2;

    /// Null when the transition cannot be made: a null scene, or the scene already running.
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);

    ~TransitionFade() override;

    /// The colour, with alpha 0 (the layer starts transparent).
    const Color4B& getFadeColor() const { return _color; }

    /// Hides the incoming scene and runs the fade on a new colour layer over both scenes.
    void onEnter() override;
    /// Takes the colour layer away.
    void onExit() override;

protected:
    TransitionFade();

    Color4B _color{0, 0, 0, 0};
};

}  // namespace kumo
