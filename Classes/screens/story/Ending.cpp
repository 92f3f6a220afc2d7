/*
 * Shows the scrolling ending and leaves it once, by a tap or by the scroll's end, whichever comes
 * first. init builds the layout; the scroll and the touch listener start when the entering
 * transition is over. Both ways out share storyFinished, and finishGame records the end of the run
 * before the scene goes home.
 */
#include "Classes/screens/story/Ending.h"

#include "Classes/rules/GameState.h"
#include "Classes/screens/SceneFactory.h"
#include "Classes/screens/story/StoryScene.h"
#include "Classes/services/Sound.h"
#include "kumo/foundation/UserDefault.h"

kumo::Scene* Ending::createScene() { return SceneFactory::createScene<Ending>(); }

Ending* Ending::create() { return SceneFactory::createLayer<Ending>(); }

bool Ending::init() {
    if (!Layer::init()) {
        return false;
    }
    storyRoot = StoryScene::build(this, "studio/Ending.json");
    return true;
}

void Ending::onEnterTransitionDidFinish() {
    Sound::playBgm(StoryScene::kStoryMusic, true);
    Common::onEnterTransitionDidFinish();
    // storyRoot may be null here; scroll then just waits out the time, so the scene still ends.
    StoryScene::scroll(this, storyRoot, [this] { endOfScroll(); });
    addTouchListener();
}

void Ending::onExit() {
    // A listener left behind would call into this layer after it is gone.
    StoryScene::stopListening(this, storyListener);
    Common::onExit();
}

void Ending::addTouchListener() {
    storyListener = StoryScene::listen(
        this, [this](kumo::Touch* touch, kumo::Event* event) { return touchBegan(touch, event); },
        [this](kumo::Touch* touch, kumo::Event* event) { touchMoved(touch, event); },
        [this](kumo::Touch* touch, kumo::Event* event) { touchEnded(touch, event); },
        [this](kumo::Touch* touch, kumo::Event* event) { onTouchCancelled(touch, event); });
}

// Returning true claims the touch; without it touchEnded would not be called for it.
bool Ending::touchBegan(kumo::Touch* /*touch*/, kumo::Event* /*event*/) { return true; }

void Ending::touchMoved(kumo::Touch* /*touch*/, kumo::Event* /*event*/) {}

void Ending::finishGame() {
    userDefault->setBoolForKey("boss_battle", false);
    userDefault->setBoolForKey("reincarnation_possible", true);
    userDefault->setBoolForKey("show_ending", true);
    // Stored before the fade begins, so closing the app during it does not lose the flags.
    userDefault->flush();
    GameState* state = GameState::getInstance();
    state->endingReturn = true;
    state->currentTab = kTabHome;
}

void Ending::endOfScroll() {
    // The scroll's action keeps running while a tap's fade plays and can still arrive here.
    if (storyFinished) {
        return;
    }
    // The end of the scroll always goes home, also when the story came from the records.
    storyFinished = true;
    finishGame();
    goHome(2.0f);
    StoryScene::stopListening(this, storyListener);
}

void Ending::touchEnded(kumo::Touch* /*touch*/, kumo::Event* /*event*/) {
    if (!storyFinished) {
        storyFinished = true;
        userDefault->setBoolForKey("show_ending", true);
        userDefault->flush();
        // A replay from the records skips finishGame, so a tap leaves the boss and reincarnation
        // flags as they were.
        if (GameState::getInstance()->storyReturnTab == kTabRecord) {
            StoryScene::returnToRecord(2.0f);
        } else {
            finishGame();
            goHome(2.0f);
        }
    }
    StoryScene::stopListening(this, storyListener);
}
