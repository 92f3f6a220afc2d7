/*
 * Loads the sprite sheets into the shared frame cache while the layer is being built, then waits
 * for the transition into it to end before it picks the next screen. That choice rests on the
 * stored "show_prologue" flag and on GameState's firstLoading, and the chosen tab goes back into
 * GameState. Both ways out end in route, which keeps a reference to the next scene and starts the
 * fade.
 */
#include "Classes/screens/LoadingScene.h"

#include "Classes/rules/GameState.h"
#include "Classes/screens/SceneFactory.h"
#include "Classes/screens/home/MainScene.h"
#include "Classes/screens/story/Prologue.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/actions/DelayTime.h"
#include "kumo/scene/actions/Sequence.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"

namespace {

constexpr const char* kSheets[] = {
    "studio/classes/class_dialog.plist", "studio/classes/class_icon.plist", "studio/classes/classes.plist",
    "studio/item/item_dialog.plist",     "studio/item/item_icon.plist",     "studio/common/common.plist",
    "studio/common/dialog.plist",        "studio/common/head_foot.plist",   "studio/common/howto.plist",
    "studio/common/reward_dialog.plist", "studio/stage/stage.plist",        "studio/stage/shop.plist",
    "studio/stage/record.plist"};

}  // namespace

kumo::Scene* LoadingScene::createScene() { return SceneFactory::createScene<LoadingScene>(); }

LoadingScene* LoadingScene::create() { return SceneFactory::createLayer<LoadingScene>(); }

LoadingScene::~LoadingScene() {
    // Balances the retain in route; the pointer is still null when no next scene was ever built.
    if (nextScene != nullptr) {
        nextScene->release();
    }
}

bool LoadingScene::init() {
    if (!Layer::init()) {
        return false;
    }
    kumo::SpriteFrameCache* frames = kumo::SpriteFrameCache::getInstance();
    // The frames must be cached before the next screen is built, since screens ask for their
    // sprites by frame name.
    for (const char* sheet : kSheets) {
        frames->addSpriteFramesWithFile(sheet);
    }
    return true;
}

void LoadingScene::onEnterTransitionDidFinish() {
    Common::onEnterTransitionDidFinish();
    kumo::log("ローディング画面読み込み");
    GameState* state = GameState::getInstance();
    const bool prologueSeen = userDefault->getBoolForKey("show_prologue", false);
    // The long wait applies on the first loading and for as long as the prologue is unseen; later
    // passes take the short one.
    if (state->firstLoading || !prologueSeen) {
        state->firstLoading = false;
        runAction(kumo::Sequence::create(kumo::DelayTime::create(kFirstWait), kumo::CallFunc::create([this, state] {
                                             // Read again after the wait, so the value at that
                                             // moment decides. The tab is set before the scene is
                                             // created, so it is already in place while that
                                             // scene's init runs.
                                             const bool seen = userDefault->getBoolForKey("show_prologue", false);
                                             state->currentTab = seen ? kTabHome : kTabStory;
                                             route(seen ? MainScene::createScene() : Prologue::createScene(), 1.5f);
                                         }),
                                         nullptr));
    } else {
        runAction(kumo::Sequence::create(kumo::DelayTime::create(kWait), kumo::CallFunc::create([this, state] {
                                             state->currentTab = kTabHome;
                                             route(MainScene::createScene(), 0.1f);
                                         }),
                                         nullptr));
    }
    // A missing picture only leaves the screen bare; the action that leads on is already running.
    if (kumo::Sprite* picture = kumo::Sprite::create("studio/jpg/loading.jpg")) {
        alignTopLeft(picture);
        addChild(picture);
    }
}

void LoadingScene::onExit() { Common::onExit(); }

void LoadingScene::route(kumo::Scene* next, float fade) {
    // On null the loading screen simply stays, and an earlier nextScene is kept.
    if (next == nullptr) {
        kumo::log("the next screen cannot be built");
        return;
    }
    // Retained before the old one is released, so passing the same scene twice cannot destroy it
    // in between.
    next->retain();
    if (nextScene != nullptr) {
        nextScene->release();
    }
    nextScene = next;
    replaceSceneWithFade(next, fade);
}
