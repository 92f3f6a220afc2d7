/*
 * Checks that the shared animation cache finds animations by name and owns one reference to each.
 * The tests hold their own reference through kept() and drain the pool, so a count of 1 means the
 * test alone and 2 the test and the cache.
 */
#include "kumo/scene/sprites/AnimationCache.h"

#include "scene/ActionRecorder.h"

#include <gtest/gtest.h>

namespace kumo::test {
namespace {

class AnimationCacheTest : public ActionFixture {
protected:
    void TearDown() override {
        // Destroyed before the base fixture goes down, so no entry reaches the next test.
        AnimationCache::destroyInstance();
        ActionFixture::TearDown();
    }

    /// An animation held here as well as by the pool, so its count can be watched.
    static Animation* kept() {
        // Two references at first, the pool's and this one; drainPool() takes the pool's away.
        Animation* animation = Animation::create();
        animation->retain();
        return animation;
    }
};

TEST_F(AnimationCacheTest, StoresAnimationsByNameAndRetainsThem) {
    Animation* walk = kept();
    drainPool();
    AnimationCache* cache = AnimationCache::getInstance();
    EXPECT_EQ(cache, AnimationCache::getInstance());
    cache->addAnimation(walk, "walk");
    EXPECT_EQ(walk->getReferenceCount(), 2u);
    EXPECT_EQ(cache->getAnimation("walk"), walk);
    EXPECT_EQ(cache->getAnimation("run"), nullptr);
    EXPECT_EQ(cache->getAnimation(""), nullptr);
    walk->release();
}

TEST_F(AnimationCacheTest, SecondAnimationUnderANameReleasesTheFirst) {
    Animation* first = kept();
    Animation* second = kept();
    drainPool();
    AnimationCache* cache = AnimationCache::getInstance();
    cache->addAnimation(first, "idle");
    cache->addAnimation(second, "idle");
    EXPECT_EQ(cache->getAnimation("idle"), second);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    // Storing the same animation again keeps it.
    cache->addAnimation(second, "idle");
    // Releasing the old entry before retaining the new one could destroy it here if the cache were
    // its only owner.
    EXPECT_EQ(second->getReferenceCount(), 2u);
    first->release();
    second->release();
}

TEST_F(AnimationCacheTest, DirectorPurgeLetsGoOfTheCacheAndItsAnimations) {
    Animation* walk = kept();
    drainPool();
    AnimationCache::getInstance()->addAnimation(walk, "walk");
    director->end();
    director->mainLoop();
    // The director was shut down by that loop, so the fixture must not go on using it.
    director = nullptr;
    EXPECT_EQ(walk->getReferenceCount(), 1u);
    // getInstance() makes a new, empty cache.
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("walk"), nullptr);
    walk->release();
}

}  // namespace
}  // namespace kumo::test
