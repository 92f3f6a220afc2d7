/*
 * Exercises deferred release: autorelease() hands a reference to the current pool, and clear() or
 * the end of the pool gives it back. TrackedRef objects report their destruction through a
 * counter, an ID list or a callback, which lets the tests see when and in what order objects die.
 * The harder cases change the pool from inside destructors while a clear is running. The fixture
 * works on the pool that PoolManager holds as current, so state could pass from one test to the
 * next unless it is emptied.
 */
#include "kumo/foundation/AutoreleasePool.h"

#include "foundation/TrackedRef.h"
#include "kumo/foundation/PoolManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kumo::test::TrackedRef;

class AutoreleasePoolTest : public testing::Test {
protected:
    void SetUp() override {
        pool = kumo::PoolManager::getInstance()->getCurrentPool();
        // Drops objects left by earlier code, so that size() and empty() start from a known state.
        pool->clear();
    }
    // Objects still in the pool hold the address of destroyed, so they must go while the fixture
    // is alive.
    void TearDown() override { pool->clear(); }

    kumo::AutoreleasePool* pool = nullptr;
    int destroyed = 0;
};

TEST_F(AutoreleasePoolTest, ClearDestroysWhatNobodyRetained) {
    TrackedRef* kept = static_cast<TrackedRef*>((new TrackedRef(&destroyed))->autorelease());
    // This second reference outlives the clear, which gives back only the one handed over by
    // autorelease().
    kept->retain();
    (new TrackedRef(&destroyed))->autorelease();
    pool->clear();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_TRUE(pool->empty());
    kept->release();
    EXPECT_EQ(destroyed, 2);
}

TEST_F(AutoreleasePoolTest, AnObjectAutoreleasedTwiceIsReleasedTwice) {
    TrackedRef* object = new TrackedRef(&destroyed);
    // Two pool entries need two references. Without this retain the second release would reach an
    // object already destroyed.
    object->retain();
    object->autorelease();
    object->autorelease();
    EXPECT_EQ(pool->size(), 2u);
    pool->clear();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(AutoreleasePoolTest, ReleasesFirstAddedFirst) {
    std::vector<unsigned> order;
    std::vector<unsigned> ids;
    for (int i = 0; i < 4; ++i) {
        // The ID is saved now because the object no longer exists after the clear.
        ids.push_back((new TrackedRef(nullptr, &order))->autorelease()->getID());
    }
    pool->clear();
    EXPECT_EQ(order, ids);
}

TEST_F(AutoreleasePoolTest, ClearingAnEmptyPoolDoesNothing) {
    pool->clear();
    EXPECT_TRUE(pool->empty());
    EXPECT_FALSE(pool->isClearing());
}

// Destructors that autorelease while the clear runs: the pool's list grows (past its
// reserved room, so its storage moves) in the middle of the pass.
TEST_F(AutoreleasePoolTest, ObjectsAutoreleasedDuringClearAreReleasedByTheSameClear) {
    constexpr int kParents = 200;
    constexpr int kChildrenEach = 3;
    for (int i = 0; i < kParents; ++i) {
        TrackedRef* parent = new TrackedRef(&destroyed);
        parent->onDestroy([this] {
            for (int c = 0; c < kChildrenEach; ++c) {
                TrackedRef* child = new TrackedRef(&destroyed);
                // Grandchildren: a third generation, born in the second round.
                child->onDestroy([this] { (new TrackedRef(&destroyed))->autorelease(); });
                child->autorelease();
            }
        });
        parent->autorelease();
    }
    pool->clear();
    // Each of the 200 parents accounts for itself, 3 children and 3 grandchildren: 200 * 7 = 1400.
    EXPECT_EQ(destroyed, kParents * (1 + 2 * kChildrenEach));
    EXPECT_TRUE(pool->empty());
    EXPECT_FALSE(pool->isClearing());
}

TEST_F(AutoreleasePoolTest, ADestructorThatClearsThePoolAgainDoesNotDisturbTheClear) {
    TrackedRef* first = new TrackedRef(&destroyed);
    first->onDestroy([this] {
        (new TrackedRef(&destroyed))->autorelease();
        pool->clear();
    });
    first->autorelease();
    (new TrackedRef(&destroyed))->autorelease();
    pool->clear();
    // The three are first, the object its destructor autoreleases, and the one added after it. A
    // double release or a skipped entry would change the count.
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(pool->empty());
}

TEST_F(AutoreleasePoolTest, ANewPoolIsCurrentUntilItEnds) {
    TrackedRef* outer = new TrackedRef(&destroyed);
    outer->autorelease();
    {
        kumo::AutoreleasePool inner("inner");
        EXPECT_EQ(kumo::PoolManager::getInstance()->getCurrentPool(), &inner);
        (new TrackedRef(&destroyed))->autorelease();
        // The search covers the pools below the current one as well, since outer was added before
        // inner existed.
        EXPECT_TRUE(kumo::PoolManager::getInstance()->isObjectInPools(outer));
    }
    // The inner pool released its own object only.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(kumo::PoolManager::getInstance()->getCurrentPool(), pool);
    EXPECT_TRUE(pool->contains(outer));
}

}  // namespace
