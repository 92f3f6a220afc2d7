/*
 * Builds the demo scene: a background, four large squares and any extra small ones sliding to and
 * fro, and a follower that slides to each touch. The endless slides pair a SlideBy with its
 * reverse, while the follower uses one short SlideTo at a time. Any square that cannot be made
 * fails the whole scene.
 */
#include "SampleScene.h"

#include "SlideBy.h"
#include "SlideTo.h"

#include "kumo/foundation/Color3B.h"
#include "kumo/foundation/Color4B.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventListenerTouchOneByOne.h"
#include "kumo/foundation/Touch.h"
#include "kumo/scene/nodes/LayerColor.h"
#include "kumo/scene/actions/RepeatForever.h"
#include "kumo/scene/actions/Sequence.h"
#include "kumo/scene/sprites/Sprite.h"

#include <cstdint>

namespace {

// Marks the follower's current slide so that follow() can find and stop it.
constexpr int kFollowTag = 1;
constexpr float kFollowSeconds = 0.15f;

kumo::Sprite* square(float size, const kumo::Color3B& color) {
    kumo::Sprite* sprite = kumo::Sprite::create();
    if (sprite != nullptr) {
        sprite->setTextureRect(kumo::Rect(0, 0, size, size));
        sprite->setColor(color);
    }
    return sprite;
}

// The second half undoes the first, so the node ends each round where it began and does not wander
// off. An offset of (320, 0) goes 320 right, then 320 left.
kumo::Action* toAndFro(float seconds, const kumo::Vec2& offset) {
    SlideBy* there = SlideBy::create(seconds, offset);
    return kumo::RepeatForever::create(kumo::Sequence::create(there, there->reverse()));
}

// The same squares on every run: a small generator of our own.
class Lcg {
public:
    float next() {
        _state = _state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 24 bits over 2^24 give a value from 0 up to but not including 1, and 24 bits fit
        // a float exactly.
        return static_cast<float>(_state >> 40) / static_cast<float>(1ULL << 24);
    }

private:
    std::uint64_t _state = 0x6b756d6fULL;
};

}  // namespace

SampleScene* SampleScene::create(int extraSprites) {
    auto* scene = new SampleScene();
    if (!scene->initWithExtraSprites(extraSprites)) {
        // Not yet autoreleased, so a scene that failed to build is deleted directly.
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool SampleScene::initWithExtraSprites(int extraSprites) {
    if (!Scene::init()) {
        return false;
    }
    const kumo::Size size = getContentSize();
    if (kumo::LayerColor* background = kumo::LayerColor::create(kumo::Color4B(24, 28, 56, 255))) {
        addChild(background, -1);
    }

    const kumo::Color3B colors[] = {{230, 80, 90}, {90, 200, 120}, {90, 140, 240}, {200, 120, 220}};
    for (int i = 0; i < 4; ++i) {
        kumo::Sprite* dancer = square(120, colors[i]);
        if (dancer == nullptr) {
            return false;
        }
        // The four rows stand at 0.2, 0.4, 0.6 and 0.8 of the height, each crossing from a quarter
        // to three quarters of the width in 1 to 1.75 seconds.
        dancer->setPosition(size.width * 0.25f, size.height * (0.2f + 0.2f * static_cast<float>(i)));
        dancer->runAction(toAndFro(1.0f + 0.25f * static_cast<float>(i), kumo::Vec2(size.width * 0.5f, 0)));
        addChild(dancer);
    }

    Lcg random;
    for (int i = 0; i < extraSprites; ++i) {
        // Red runs from 128 to 255 at most, which fits a GLubyte.
        kumo::Sprite* speck = square(8, kumo::Color3B(static_cast<GLubyte>(128 + 127 * random.next()), 160, 200));
        if (speck == nullptr) {
            return false;
        }
        speck->setPosition(size.width * random.next(), size.height * random.next());
        // Each way takes 0.5 to 1.5 seconds and moves at most 20 points along each axis.
        speck->runAction(toAndFro(0.5f + random.next(), kumo::Vec2(40 * random.next() - 20, 40 * random.next() - 20)));
        addChild(speck);
    }

    _follower = square(kFollowerSize, kumo::Color3B(kFollowerRed, kFollowerGreen, kFollowerBlue));
    if (_follower == nullptr) {
        return false;
    }
    _follower->setPosition(size.width / 2, size.height / 2);
    addChild(_follower, 1);

    auto* listener = kumo::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](kumo::Touch* touch, kumo::Event*) {
        follow(touch);
        // Claims the touch, so that its later moves arrive at onTouchMoved.
        return true;
    };
    listener->onTouchMoved = [this](kumo::Touch* touch, kumo::Event*) { follow(touch); };
    kumo::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void SampleScene::follow(kumo::Touch* touch) {
    // Two slides at once would both set the position every frame. The new one starts from wherever
    // the old one left the follower, so there is no jump.
    _follower->stopActionByTag(kFollowTag);
    kumo::Action* slide = SlideTo::create(kFollowSeconds, touch->getLocation());
    slide->setTag(kFollowTag);
    _follower->runAction(slide);
}
