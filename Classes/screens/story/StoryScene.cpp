/*
 * Holds the steps the story scenes run in order: build the layout, scroll its text, listen for
 * touches, stop listening and, if need be, fade to the records. The functions keep no state of
 * their own; the calling scene holds the root and the listener and hands them back.
 */
#include "Classes/screens/story/StoryScene.h"

#include "Classes/rules/GameState.h"
#include "Classes/screens/Common.h"
#include "Classes/screens/record/RecordScene.h"
#include "Classes/services/Sound.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventListenerTouchOneByOne.h"
#include "kumo/foundation/Log.h"
#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/actions/DelayTime.h"
#include "kumo/scene/actions/MoveBy.h"
#include "kumo/scene/actions/Sequence.h"
#include "kumo/scene/nodes/TransitionFade.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/ui/Widget.h"

namespace StoryScene {

kumo::ui::Widget* build(kumo::Node* layer, const char* file) {
    Sound::playBgm(kStoryMusic, true);
    kumo::ui::Widget* root = studio::GUIReader::getInstance()->widgetFromJsonFile(file);
    if (root == nullptr) {
        kumo::log("cannot load %s", file);
        return nullptr;
    }
    Common::alignTopLeft(root);
    layer->addChild(root);
    return root;
}

void scroll(kumo::Node* layer, kumo::ui::Widget* root, const std::function<void()>& atEnd) {
    kumo::Node* text = root != nullptr ? root->getChildByName("imgText") : nullptr;
    auto end = kumo::CallFunc::create(atEnd);
    // Without the text the layer itself carries the wait, 1 + 28 = 29 seconds, so atEnd comes at
    // the same moment as after a real scroll.
    if (text == nullptr) {
        layer->runAction(kumo::Sequence::create(kumo::DelayTime::create(kScrollDelay + kScrollTime), end, nullptr));
        return;
    }
    // MoveBy is relative, so the text starts from wherever the layout places it. 1200 in 28
    // seconds is about 43 a second; a longer text needs more distance and time.
    text->runAction(kumo::Sequence::create(kumo::DelayTime::create(kScrollDelay),
                                           kumo::MoveBy::create(kScrollTime, kumo::Vec2(0, kScrollDistance)), end,
                                           nullptr));
}

kumo::EventListenerTouchOneByOne* listen(kumo::Node* layer, const TouchBegan& began, const TouchStep& moved,
                                         const TouchStep& ended, const TouchStep& cancelled) {
    kumo::EventListenerTouchOneByOne* listener = kumo::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = began;
    listener->onTouchMoved = moved;
    listener->onTouchEnded = ended;
    listener->onTouchCancelled = cancelled;
    // The layer serves just to reach the dispatcher. The listener is not tied to it, which is why
    // stopListening has to be called before the layer goes.
    layer->getEventDispatcher()->addEventListenerWithFixedPriority(listener, -100);
    return listener;
}

// Takes the caller's pointer by reference and clears it, so onExit may call again after a tap has
// already removed the listener.
void stopListening(kumo::Node* layer, kumo::EventListenerTouchOneByOne*& listener) {
    if (listener != nullptr) {
        layer->getEventDispatcher()->removeEventListener(listener);
        listener = nullptr;
    }
}

void returnToRecord(float duration) {
    // The record screen reads the tab while it is built.
    GameState::getInstance()->currentTab = Common::kTabRecord;
    kumo::Scene* record = RecordScene::createScene();
    // If the record scene or the fade cannot be created, the present scene stays.
    if (kumo::Scene* fade =
            record != nullptr ? kumo::TransitionFade::create(duration, record, kumo::Color3B::BLACK) : nullptr) {
        kumo::Director::getInstance()->replaceScene(fade);
    }
}

}  // namespace StoryScene
