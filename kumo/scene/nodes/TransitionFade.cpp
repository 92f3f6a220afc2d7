/*
 * Plays a scene change through a coloured layer over both scenes. The colour is stored with alpha
 * 0, and onEnter runs one sequence on the layer: fade in, swap the scenes, fade out, finish.
 */
#include "kumo/scene/nodes/TransitionFade.h"

#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/actions/FadeIn.h"
#include "kumo/scene/actions/FadeOut.h"
#include "kumo/scene/nodes/LayerColor.h"
#include "kumo/scene/actions/Sequence.h"

#include <new>

namespace kumo {

// 0xFADEFADE is 4208917214, too large for a 32-bit int, so the cast wraps: 4208917214 - 4294967296
// = -86050082.
static_assert(TransitionFade::FADE_LAYER_TAG == -86050082);

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    auto* transition = new (std::nothrow) TransitionFade();
    if (transition == nullptr) {
        return nullptr;
    }
    if (!transition->initWithDuration(duration, scene)) {
        // Not autoreleased yet, so it is deleted directly; the base destructor releases the scenes
        // that init had already retained.
        delete transition;
        return nullptr;
    }
    transition->_color = Color4B(color.r, color.g, color.b, 0);
    transition->autorelease();
    return transition;
}

TransitionFade::TransitionFade() = default;

TransitionFade::~TransitionFade() = default;

void TransitionFade::onEnter() {
    TransitionScene::onEnter();

    LayerColor* layer = LayerColor::create(_color);
    if (layer == nullptr) {
        // No fade to show: go straight to the incoming scene.
        finish();
        return;
    }
    _inScene->setVisible(false);
    addChild(layer, FADE_LAYER_Z_ORDER, FADE_LAYER_TAG);
    Node* fade = getChildByTag(FADE_LAYER_TAG);

    // With a duration of 1 second the scenes swap at 0.5 s, when the layer covers them, and finish
    // runs at 1 s.
    const float half = _duration * 0.5f;
    Sequence* sequence = Sequence::create(FadeIn::create(half), CallFunc::create([this] { hideOutShowIn(); }),
                                          FadeOut::create(half), CallFunc::create([this] { finish(); }), nullptr);
    fade->runAction(sequence);
}

void TransitionFade::onExit() {
    TransitionScene::onExit();
    if (Node* fade = getChildByTag(FADE_LAYER_TAG)) {
        // Left unfinished (the transition was replaced early), the fade's callbacks would
        // reach this transition after it is gone.
        fade->stopAllActions();
        removeChild(fade, false);
    }
}

}  // namespace kumo
