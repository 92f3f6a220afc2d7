/*
 * Checks a container that holds a reference on each object in it, by watching the objects'
 * reference counts. The fixture owns three objects with one reference each, so an expected count
 * is 1 plus the number of places that hold the object. After every test the fixture checks that
 * the counts are back at 1 before it gives up its own references, which catches any left over or
 * released twice.
 */
#include "kumo/foundation/Vector.h"

#include "foundation/TrackedRef.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kumo::test::TrackedRef;

// Three objects owned by the fixture (count 1 each) plus whatever the test adds.
class VectorTest : public testing::Test {
protected:
    void SetUp() override {
        // A reference to the pointer, so that the new object is stored in the array and not in a
        // loop copy.
        for (auto*& object : objects) {
            object = new TrackedRef(&destroyed);
        }
    }
    // Runs after the test body has ended, so the Vectors local to it are already gone and have
    // released what they held.
    void TearDown() override {
        for (auto* object : objects) {
            EXPECT_EQ(object->getReferenceCount(), 1u) << "a Vector kept or lost a reference";
            object->release();
        }
    }

    TrackedRef* a() { return objects[0]; }
    TrackedRef* b() { return objects[1]; }
    TrackedRef* c() { return objects[2]; }

    // Copies the bare pointers without retaining them, so checking the order does not disturb the
    // counts.
    std::vector<TrackedRef*> order(const kumo::Vector<TrackedRef*>& v) {
        return std::vector<TrackedRef*>(v.begin(), v.end());
    }

    TrackedRef* objects[3] = {};
    int destroyed = 0;
};

TEST_F(VectorTest, AddingRetainsAndDestructionReleases) {
    {
        kumo::Vector<TrackedRef*> v;
        v.pushBack(a());
        v.pushBack(b());
        v.insert(0, c());
        v.pushBack(a());
        // The same object may be stored more than once and is retained each time: 1 for the
        // fixture plus 2 places.
        EXPECT_EQ(a()->getReferenceCount(), 3u);
        EXPECT_EQ(b()->getReferenceCount(), 2u);
        EXPECT_EQ(c()->getReferenceCount(), 2u);
        EXPECT_EQ(order(v), (std::vector<TrackedRef*>{c(), a(), b(), a()}));
    }
}

TEST_F(VectorTest, CopiesRetainEveryElementAndAssignmentReleasesTheOld) {
    kumo::Vector<TrackedRef*> v{a(), b()};
    {
        kumo::Vector<TrackedRef*> copy(v);
        EXPECT_EQ(a()->getReferenceCount(), 3u);
        EXPECT_TRUE(copy == v);
        kumo::Vector<TrackedRef*> other{c()};
        other = v;
        EXPECT_EQ(c()->getReferenceCount(), 1u);
        // Held by the fixture, v, copy and other.
        EXPECT_EQ(b()->getReferenceCount(), 4u);
        const auto& same = other;
        other = same;  // self-assignment keeps the counts
        EXPECT_EQ(b()->getReferenceCount(), 4u);
        kumo::Vector<TrackedRef*> moved(std::move(copy));
        EXPECT_TRUE(copy.empty());
        // Still 4, held by the fixture, v, other and moved: moving hands the references over
        // without retaining again.
        EXPECT_EQ(a()->getReferenceCount(), 4u);
    }
    EXPECT_EQ(a()->getReferenceCount(), 2u);
}

TEST_F(VectorTest, ErasingReleasesExactlyWhatLeaves) {
    kumo::Vector<TrackedRef*> v{a(), b(), a(), c(), a()};
    // Without the second argument only the first occurrence goes; with true, as below, all of them
    // do.
    v.eraseObject(a());
    EXPECT_EQ(order(v), (std::vector<TrackedRef*>{b(), a(), c(), a()}));
    EXPECT_EQ(a()->getReferenceCount(), 3u);

    v.eraseObject(a(), true);
    EXPECT_EQ(order(v), (std::vector<TrackedRef*>{b(), c()}));
    EXPECT_EQ(a()->getReferenceCount(), 1u);

    v.eraseObject(a());  // absent: nothing changes
    EXPECT_EQ(v.size(), 2);

    // Erasing returns the position after the removed element, which is now c.
    auto next = v.erase(0);
    EXPECT_EQ(*next, c());
    EXPECT_EQ(b()->getReferenceCount(), 1u);

    v.pushBack(a());
    next = v.erase(v.find(c()));
    EXPECT_EQ(*next, a());
    v.popBack();
    EXPECT_TRUE(v.empty());
}

TEST_F(VectorTest, ClearReleasesEveryElementAndKeepsTheCapacity) {
    // The number is a capacity, not a count of elements: the Vector starts out empty.
    kumo::Vector<TrackedRef*> v(20);
    v.pushBack(a());
    v.pushBack(b());
    v.pushBack(b());
    v.clear();
    EXPECT_TRUE(v.empty());
    EXPECT_GE(v.capacity(), 20);
    EXPECT_EQ(b()->getReferenceCount(), 1u);
}

// Destroying an object can run code that looks at the container again. The element has to be out
// of the Vector before its last reference is released, or that code would find a pointer to a
// dying object.
TEST_F(VectorTest, TheLastReferenceGoesOnlyAfterTheElementHasLeft) {
    kumo::Vector<TrackedRef*> v;
    TrackedRef* dying = new TrackedRef(&destroyed);
    v.pushBack(dying);
    // Gives up the test's own reference, so the one in v is the last.
    dying->release();
    bool sawItGone = false;
    dying->onDestroy([&] { sawItGone = !v.contains(dying); });
    v.eraseObject(dying);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(sawItGone);
}

TEST_F(VectorTest, ReplaceSwapReverseAndLookups) {
    kumo::Vector<TrackedRef*> v{a(), b()};
    v.replace(1, c());
    EXPECT_EQ(b()->getReferenceCount(), 1u);
    EXPECT_EQ(c()->getReferenceCount(), 2u);
    v.replace(1, c());  // replacing an element by itself keeps it alive
    EXPECT_EQ(c()->getReferenceCount(), 2u);

    v.pushBack(b());  // a c b
    // This overload finds the two objects by pointer, while the one below takes positions. The
    // order goes from a c b to b c a, then c b a, and reversing gives a b c.
    v.swap(a(), b());
    EXPECT_EQ(order(v), (std::vector<TrackedRef*>{b(), c(), a()}));
    v.swap(0, 1);
    EXPECT_EQ(order(v), (std::vector<TrackedRef*>{c(), b(), a()}));
    v.reverse();
    EXPECT_EQ(order(v), (std::vector<TrackedRef*>{a(), b(), c()}));
    EXPECT_EQ(std::vector<TrackedRef*>(v.rbegin(), v.rend()), (std::vector<TrackedRef*>{c(), b(), a()}));

    EXPECT_EQ(v.front(), a());
    EXPECT_EQ(v.back(), c());
    EXPECT_EQ(v.at(1), b());
    EXPECT_EQ(v.getIndex(c()), 2);
    v.eraseObject(c());
    EXPECT_EQ(v.getIndex(c()), -1);
    EXPECT_FALSE(v.contains(c()));
    EXPECT_EQ(v.find(c()), v.end());
}

TEST_F(VectorTest, AppendingAVectorToItselfDoublesItAndRetainsEachCopy) {
    kumo::Vector<TrackedRef*> v{a(), b()};
    // The source grows while it is being read, so the elements to append have to be fixed
    // beforehand and must survive a reallocation.
    v.pushBack(v);
    EXPECT_EQ(order(v), (std::vector<TrackedRef*>{a(), b(), a(), b()}));
    EXPECT_EQ(a()->getReferenceCount(), 3u);
    kumo::Vector<TrackedRef*> w{c()};
    w.pushBack(v);
    EXPECT_EQ(w.size(), 5);
    EXPECT_FALSE(w == v);
}

// A class may hold a Vector of itself while it is still incomplete, as nodes hold
// their children.
struct SelfHolding : TrackedRef {
    using TrackedRef::TrackedRef;
    kumo::Vector<SelfHolding*> children;
};

TEST_F(VectorTest, AnObjectHoldingAVectorOfItsOwnKindReleasesItsChildrenWhenDestroyed) {
    // A counter of its own keeps this tree apart from the fixture's objects.
    int treeDestroyed = 0;
    auto* parent = new SelfHolding(&treeDestroyed);
    for (int i = 0; i < 2; ++i) {
        auto* child = new SelfHolding(&treeDestroyed);
        parent->children.pushBack(child);
        // Leaves the parent's Vector as the only owner, so the child lives exactly as long as its
        // place there.
        child->release();
    }
    auto* grandchild = new SelfHolding(&treeDestroyed);
    parent->children.front()->children.pushBack(grandchild);
    grandchild->release();
    // Destroying the parent destroys its Vector, which releases the children, and they release
    // theirs in turn: one parent, two children and one grandchild make 4.
    parent->release();
    EXPECT_EQ(treeDestroyed, 4);
}

TEST_F(VectorTest, ErasingARangeReleasesIt) {
    kumo::Vector<TrackedRef*> v{a(), b(), c(), a()};
    // The end of the range is not included: positions 1 and 2 go, and the result points at the
    // second a.
    auto next = v.erase(v.begin() + 1, v.begin() + 3);
    EXPECT_EQ(*next, a());
    EXPECT_EQ(order(v), (std::vector<TrackedRef*>{a(), a()}));
    EXPECT_EQ(b()->getReferenceCount(), 1u);
    EXPECT_EQ(c()->getReferenceCount(), 1u);
}

}  // namespace
