/*
 * Checks the life cycle of the pool manager singleton: creation on first use, release of pooled
 * objects by destroyInstance, and the fresh pool that the next getInstance brings. TrackedRef
 * objects add to a counter when they are destroyed, and the tests compare it with the number of
 * objects they pooled.
 */
#include "kumo/foundation/PoolManager.h"

#include "foundation/TrackedRef.h"
#include "kumo/foundation/AutoreleasePool.h"

#include <gtest/gtest.h>

namespace {

using kumo::test::TrackedRef;

TEST(PoolManager, IsMadeOnFirstUseWithItsOnePool) {
    // An earlier test may already have made the manager, so it is destroyed to get a real first
    // use.
    kumo::PoolManager::destroyInstance();
    kumo::PoolManager* manager = kumo::PoolManager::getInstance();
    ASSERT_NE(manager->getCurrentPool(), nullptr);
    EXPECT_EQ(manager->getCurrentPool()->getName(), "kumo autorelease pool");
    EXPECT_EQ(kumo::PoolManager::getInstance(), manager);
}

TEST(PoolManager, DestroyReleasesEveryPooledObjectOnceAndRecreatesAFreshPool) {
    int destroyed = 0;
    TrackedRef* kept = new TrackedRef(&destroyed);
    // Raises the count to 2, so the pool's release leaves 1 and kept survives. The later
    // autorelease gives up that last reference, which brings destroyed to 3.
    kept->retain();
    kept->autorelease();
    (new TrackedRef(&destroyed))->autorelease();
    (new TrackedRef(&destroyed))->autorelease();

    kumo::PoolManager::destroyInstance();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(kept->getReferenceCount(), 1u);

    kumo::AutoreleasePool* fresh = kumo::PoolManager::getInstance()->getCurrentPool();
    EXPECT_EQ(fresh->getName(), "kumo autorelease pool");
    EXPECT_TRUE(fresh->empty());
    kept->autorelease();
    fresh->clear();
    EXPECT_EQ(destroyed, 3);
}

TEST(PoolManager, DestroyReleasesObjectsOfEveryPoolOnTheStack) {
    int destroyed = 0;
    kumo::PoolManager::getInstance();
    new kumo::AutoreleasePool("second");  // owned by the manager from now on
    // The new pool became the current one on construction, so the next autorelease goes there.
    EXPECT_EQ(kumo::PoolManager::getInstance()->getCurrentPool()->getName(), "second");
    (new TrackedRef(&destroyed))->autorelease();
    kumo::PoolManager::destroyInstance();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(kumo::PoolManager::getInstance()->getCurrentPool()->getName(), "kumo autorelease pool");
}

TEST(PoolManager, ObjectsAutoreleasedWhileTheManagerIsDestroyedAreReleasedToo) {
    int destroyed = 0;
    TrackedRef* parent = new TrackedRef(&destroyed);
    // Runs in the middle of destroyInstance, when parent dies, and pools one more object. Both
    // must be released, hence 2.
    parent->onDestroy([&destroyed] { (new TrackedRef(&destroyed))->autorelease(); });
    parent->autorelease();
    kumo::PoolManager::destroyInstance();
    EXPECT_EQ(destroyed, 2);
}

}  // namespace
