/*
 * Stands in as the director's scene while one scene gives way to another, and holds a reference to
 * each. initWithDuration picks the pair, onEnter enters the incoming scene, an effect calls
 * finish, and a timer then has setNewScene ask the director for the replacement.
 * _inSceneHandedOver records that request; onExit and cleanup read it to decide whether the
 * incoming scene lives on or is ended here.
 */
#include "kumo/scene/nodes/TransitionScene.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/Vec2.h"

namespace kumo {

TransitionScene::TransitionScene() = default;

TransitionScene::~TransitionScene() {
    if (_inScene != nullptr) {
        _inScene->release();
    }
    if (_outScene != nullptr) {
        _outScene->release();
    }
}

bool TransitionScene::initWithDuration(float t, Scene* scene) {
    if (scene == nullptr) {
        log("TransitionScene: a transition needs a scene to go to");
        return false;
    }
    Director* director = Director::getInstance();
    Scene* running = director->getRunningScene();
    if (scene == running) {
        log("TransitionScene: the incoming scene is the one already running");
        return false;
    }
    if (!Scene::init()) {
        return false;
    }
    _duration = t;

    // Retained before the old one is released, so that passing in the scene already held does not
    // destroy it.
    scene->retain();
    if (_inScene != nullptr) {
        _inScene->release();
    }
    _inScene = scene;

    // An empty scene fills the gap when nothing runs, so the later steps can use _outScene without
    // a test.
    Scene* outgoing = running != nullptr ? running : Scene::create();
    if (outgoing == nullptr) {
        return false;
    }
    outgoing->retain();
    if (_outScene != nullptr) {
        _outScene->release();
    }
    _outScene = outgoing;

    sceneOrder();
    return true;
}

void TransitionScene::sceneOrder() { _isInSceneOnTop = true; }

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    Scene* first = _isInSceneOnTop ? _outScene : _inScene;
    Scene* second = _isInSceneOnTop ? _inScene : _outScene;
    if (first != nullptr) {
        first->visit(renderer, transform, flags);
    }
    if (second != nullptr) {
        second->visit(renderer, transform, flags);
    }
}

void TransitionScene::finish() {
    _inScene->setVisible(true);
    _outScene->setVisible(false);
    for (Scene* scene : {_inScene, _outScene}) {
        scene->setPosition(Vec2::ZERO);
        scene->setScale(1.0f);
        scene->setRotation(0.0f);
        scene->setAdditionalTransform(nullptr);
    }
    // finish can be called from inside onEnter or a running action, as the fade does; the timer
    // puts the replacement off until that call has returned.
    schedule(static_cast<SEL_SCHEDULE>(&TransitionScene::setNewScene), 0.0f);
}

void TransitionScene::setNewScene(float /*dt*/) {
    unschedule(static_cast<SEL_SCHEDULE>(&TransitionScene::setNewScene));
    Director* director = Director::getInstance();
    _isSendCleanupToScene = director->isSendCleanupToScene();
    // Set before replaceScene, so that an onExit or cleanup which that call leads to already takes
    // the handed-over path.
    _inSceneHandedOver = true;
    director->replaceScene(_inScene);
    // Undoes the hiding done by finish, as the outgoing scene may outlive the transition and be
    // shown again.
    _outScene->setVisible(true);
}

void TransitionScene::hideOutShowIn() {
    _inScene->setVisible(true);
    _outScene->setVisible(false);
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    _eventDispatcher->setEnabled(false);
    _outScene->onExitTransitionDidStart();
    _inScene->onEnter();
}

void TransitionScene::onExit() {
    Scene::onExit();
    _eventDispatcher->setEnabled(true);
    _outScene->onExit();
    if (_inSceneHandedOver) {
        _inScene->onEnterTransitionDidFinish();
    } else if (_inScene->isRunning()) {
        _inScene->onExit();
    }
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    // Cleaned up before the hand-over (the director purged half way through): neither
    // scene will run again.
    const bool ended = !_inSceneHandedOver;
    if ((_isSendCleanupToScene || ended) && _outScene != nullptr) {
        _outScene->cleanup();
    }
    if (ended && _inScene != nullptr) {
        _inScene->cleanup();
    }
}

}  // namespace kumo
