/*
 * Shows the scrolling prologue and notes in the saved data that it has been seen. The layout is
 * built in init, while the scroll and the listener wait for the transition to finish. A tap or the
 * end of the scroll leaves the scene, and storyFinished lets just the first of them act.
 */
#include "Classes/screens/story/Prologue.h"

#include "Classes/rules/GameState.h"
#include "Classes/screens/SceneFactory.h"
#include "Classes/screens/story/StoryScene.h"
#include "Classes/services/Sound.h"
#include "kumo/foundation/UserDefault.h"

kumo::Scene* Prologue::createScene() { return SceneFactory::createScene<Prologue>(); }

Prologue* Prologue::create() { return SceneFactory::createLayer<Prologue>(); }

bool Prologue::init() {
    if (!Layer::init()) {
        return false;
    }
    storyRoot = StoryScene::build(this, "studio/Prologue.json");
    return true;
}

void Prologue::onEnterTransitionDidFinish() {
    Sound::playBgm(StoryScene::kStoryMusic, true);
    Common::onEnterTransitionDidFinish();
    StoryScene::scroll(this, storyRoot, [this] { endOfScroll(); });
    addTouchListener();
}

void Prologue::onExit() {
    // A listener left behind would call into this layer after it is gone.
    StoryScene::stopListening(this, storyListener);
    Common::onExit();
}

void Prologue::addTouchListener() {
    // The listener is kept in storyListener because it has to be removed by hand later.
    storyListener = StoryScene::listen(
        this, [this](kumo::Touch* touch, kumo::Event* event) { return touchBegan(touch, event); },
        [this](kumo::Touch* touch, kumo::Event* event) { touchMoved(touch, event); },
        [this](kumo::Touch* touch, kumo::Event* event) { touchEnded(touch, event); },
        [this](kumo::Touch* touch, kumo::Event* event) { onTouchCancelled(touch, event); });
}

// True claims the touch, which is what brings its end to touchEnded.
bool Prologue::touchBegan(kumo::Touch* /*touch*/, kumo::Event* /*event*/) { return true; }

void Prologue::touchMoved(kumo::Touch* /*touch*/, kumo::Event* /*event*/) {}

void Prologue::endOfScroll() {
    // A tap may already have started the fade while the scroll was still running.
    if (storyFinished) {
        return;
    }
    storyFinished = true;
    userDefault->setBoolForKey("show_prologue", true);
    userDefault->flush();
    // Goes home without looking at storyReturnTab, unlike a tap.
    goHome(2.0f);
    StoryScene::stopListening(this, storyListener);
}

void Prologue::touchEnded(kumo::Touch* /*touch*/, kumo::Event* /*event*/) {
    if (!storyFinished) {
        storyFinished = true;
        userDefault->setBoolForKey("show_prologue", true);
        userDefault->flush();
        // Opened from the records, a tap leads back there with a fade of 1.5; otherwise it goes
        // home with 2.0.
        if (GameState::getInstance()->storyReturnTab == kTabRecord) {
            StoryScene::returnToRecord(1.5f);
        } else {
            goHome(2.0f);
        }
    }
    // Outside the check, since a repeated call finds a null pointer and does nothing.
    StoryScene::stopListening(this, storyListener);
}
