/*
 * Checks how the array holds, grows, removes and clones its members, mainly through reference
 * counts. An object made with `new` starts at 1 and an array adds one while it holds it, so the
 * counts show who still has a share. Arrays from create() belong to the autorelease pool as well,
 * and the tests clear the pool to make them go. Sheep and Sketch are two clonable types for the
 * clone test: copies of the first can be array members, copies of the second can't.
 */
#include "kumo/scene/nodes/Array.h"

#include "foundation/TrackedRef.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kumo::test::TrackedRef;

// A shared, copyable object, counting how many copies of it were made.
class Sheep : public kumo::Ref, public kumo::Clonable {
public:
    static Sheep* create(std::string name) {
        auto* sheep = new Sheep(std::move(name));
        sheep->autorelease();
        return sheep;
    }
    // The added mark tells a copy from its source by name: "dolly" becomes "dolly'". Like its
    // source, the copy is autoreleased, so the pool holds a reference.
    Sheep* clone() const override { return create(name + "'"); }
    std::string name;

private:
    explicit Sheep(std::string n) : name(std::move(n)) {}
};

// Clonable, but its copies are not shared objects.
class Sketch : public kumo::Ref, public kumo::Clonable {
public:
    struct Copy : kumo::Clonable {
        explicit Copy(int* destroyed) : destroyed(destroyed) {}
        // Copies aren't reference counted, so this counter is how a test sees that an unused one
        // was deleted.
        ~Copy() override { ++*destroyed; }
        Copy* clone() const override { return new Copy(destroyed); }
        int* destroyed;
    };
    explicit Sketch(int* copiesDestroyed) : copiesDestroyed(copiesDestroyed) {}
    Copy* clone() const override { return new Copy(copiesDestroyed); }
    int* copiesDestroyed;
};

class ArrayTest : public testing::Test {
protected:
    void SetUp() override {
        pool = kumo::PoolManager::getInstance()->getCurrentPool();
        // Drops what earlier code left in the pool, so that a later clear() acts on the test's own
        // objects.
        pool->clear();
    }
    // Tracked objects count their end in `destroyed`, so those still in the pool must go while the
    // fixture exists.
    void TearDown() override { pool->clear(); }

    // Copies the pointers without retaining them; comparing two such lists checks identity and
    // order.
    std::vector<kumo::Ref*> members(const kumo::__Array* array) { return {array->begin(), array->end()}; }

    kumo::AutoreleasePool* pool = nullptr;
    int destroyed = 0;
};

TEST_F(ArrayTest, CreatedArraysAreAutoreleasedAndReleaseTheirMembersWhenTheyGo) {
    kumo::__Array* array = kumo::__Array::create();
    EXPECT_EQ(array->capacity(), 7);
    EXPECT_EQ(array->count(), 0);
    EXPECT_EQ(kumo::__Array::createWithCapacity(3)->capacity(), 3);
    // Asking for no room gives the default of 7.
    EXPECT_EQ(kumo::__Array::createWithCapacity(0)->capacity(), 7);

    TrackedRef* member = new TrackedRef(&destroyed);
    array->addObject(member);
    // Leaves the array as the sole owner, so the member goes when the pool lets the array go.
    member->release();
    EXPECT_EQ(member->getReferenceCount(), 1u);
    pool->clear();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ArrayTest, AddingGrowsAndRemovingReleases) {
    kumo::__Array* array = kumo::__Array::createWithCapacity(1);
    array->retain();
    std::vector<TrackedRef*> objects;
    for (int i = 0; i < 5; ++i) {
        objects.push_back(new TrackedRef(&destroyed));
        array->addObject(objects.back());
    }
    EXPECT_EQ(array->count(), 5);
    // Doubling from 1 gives 2, 4 and then 8, the first size that holds five.
    EXPECT_EQ(array->capacity(), 8);
    EXPECT_EQ(array->getObjectAtIndex(4), objects[4]);

    kumo::__Array* gone = kumo::__Array::create();
    gone->addObject(objects[1]);
    gone->addObject(objects[3]);
    array->removeObjectsInArray(gone);
    EXPECT_EQ(members(array), (std::vector<kumo::Ref*>{objects[0], objects[2], objects[4]}));
    EXPECT_EQ(objects[1]->getReferenceCount(), 2u);  // its own and the other array's

    kumo::__Array* more = kumo::__Array::createWithCapacity(1);
    more->addObjectsFromArray(array);
    more->addObjectsFromArray(gone);
    EXPECT_EQ(more->count(), 5);
    // The test's own reference, the array's and that of `more`.
    EXPECT_EQ(objects[0]->getReferenceCount(), 3u);

    // Gives back the retain() from above; the pool holds the last reference to all three arrays.
    array->release();
    pool->clear();
    for (auto* object : objects) {
        EXPECT_EQ(object->getReferenceCount(), 1u);
        object->release();
    }
    EXPECT_EQ(destroyed, 5);
}

TEST_F(ArrayTest, CloneCopiesTheClonableMembersInOrder) {
    kumo::__Array* array = kumo::__Array::create();
    array->addObject(Sheep::create("dolly"));
    array->addObject(new TrackedRef(&destroyed));  // not clonable: left out
    // Gives up the reference from `new`, so the array is the one owner left.
    array->getObjectAtIndex(1)->release();
    array->addObject(Sheep::create("polly"));
    int sketchCopies = 0;
    auto* sketch = new Sketch(&sketchCopies);  // clones into a non-Ref: left out, not leaked
    array->addObject(sketch);
    sketch->release();

    kumo::__Array* copy = array->clone();
    ASSERT_EQ(copy->count(), 2);
    // The room is taken from the source's four members, not from the two that could be copied.
    EXPECT_EQ(copy->capacity(), 4);
    auto* first = dynamic_cast<Sheep*>(copy->getObjectAtIndex(0));
    auto* second = dynamic_cast<Sheep*>(copy->getObjectAtIndex(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->name, "dolly'");
    EXPECT_EQ(second->name, "polly'");
    EXPECT_NE(first, array->getObjectAtIndex(0));
    EXPECT_EQ(first->getReferenceCount(), 2u);  // the copy's and the pool's
    // The sketch was cloned, and its copy was deleted because it can't be a member.
    EXPECT_EQ(sketchCopies, 1);
    EXPECT_TRUE(pool->contains(copy));

    // An empty source still gives a copy with room for one.
    EXPECT_EQ(kumo::__Array::create()->clone()->capacity(), 1);
}

TEST_F(ArrayTest, LookupsAndSingleRemoval) {
    kumo::__Array* array = kumo::__Array::create();
    TrackedRef* a = new TrackedRef(&destroyed);
    TrackedRef* b = new TrackedRef(&destroyed);
    array->addObject(a);
    array->addObject(b);
    EXPECT_EQ(array->getIndexOfObject(b), 1);
    EXPECT_TRUE(array->containsObject(a));
    array->removeObject(a);
    EXPECT_FALSE(array->containsObject(a));
    // An object that isn't in the array has index -1.
    EXPECT_EQ(array->getIndexOfObject(a), -1);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    array->removeAllObjects();
    EXPECT_EQ(array->count(), 0);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    a->release();
    b->release();
    EXPECT_EQ(destroyed, 2);
}

}  // namespace
