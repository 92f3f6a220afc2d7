#pragma once

#include "kumo/scene/nodes/Scene.h"

#include <cstdint>
#include <string>

namespace kumo {

/// A scene that the director runs in place of a target scene for a while: it holds the
/// scene that was running when it was made (the outgoing scene) and the target (the
/// incoming scene), draws both under its own children, plays an effect, and finally has
/// the director replace it with the incoming scene. While it runs, the event dispatcher
/// is off, so no touch or other event reaches a listener half way through a scene change.
///
/// This base draws both scenes and plays no effect; subclasses start theirs in onEnter and
/// call finish when it is done.
class TransitionScene : public Scene {
public:
    ~TransitionScene() override;

    /// The director leaves the outgoing scene's exit and the incoming scene's enter to the
    /// transition.
    bool isTransitionScene() const override { return true; }

    /// Holds (retains) the incoming scene and the running one, or a new empty scene when
    /// none runs. False for a null scene and for the running scene itself (it cannot be
    /// both outgoing and incoming).
    virtual bool initWithDuration(float t, Scene* scene);

    /// Decides which scene is drawn last; here the incoming one.
    virtual void sceneOrder();

    /// Both scenes are reset to a neutral state and the incoming one shown; at the next
    /// scheduler step the director replaces the transition with the incoming scene.
    void finish();
    /// The incoming scene visible, the outgoing one hidden.
    void hideOutShowIn();

    /// Draws the outgoing scene, then the incoming one (or the reverse when the incoming
    /// scene is not on top); the transition's own children with z >= 0 go over both.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;

    /// Turns the event dispatcher off, starts the outgoing scene's exit and enters the
    /// incoming scene.
    void onEnter() override;
    /// Turns the event dispatcher on, exits the outgoing scene and tells the incoming one
    /// that the transition is over. A transition that ends before it handed the incoming
    /// scene to the director (the director purged half way through) exits that scene too:
    /// it will never run.
    void onExit() override;
    /// With the director's send-cleanup flag set at the replacement, cleans up the
    /// outgoing scene as well; before the hand-over, both scenes.
    void cleanup() override;

    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }
    bool isInSceneOnTop() const { return _isInSceneOnTop; }

protected:
    TransitionScene();

    /// Timer of finish: replaces this transition with the incoming scene.
    void setNewScene(float dt);

    Scene* _inScene = nullptr;
    Scene* _outScene = nullptr;
    float _duration = 0.0f;
    bool _isInSceneOnTop = false;
    bool _isSendCleanupToScene = false;
    /// Set once the director has been asked to replace this transition with the incoming scene.
    bool _inSceneHandedOver = false;
};

}  // namespace kumo
