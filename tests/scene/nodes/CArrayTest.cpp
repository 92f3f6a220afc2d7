/*
 * Exercises two growable pointer arrays, kmArray, which holds a reference to its members, and
 * kmCArray, which stores bare values. The kmArray tests share a fixture that creates counted
 * objects and keeps one reference to each. Its teardown frees the array first and then expects
 * each object to be back at that single reference, so a leaked or doubled release fails whichever
 * test caused it. The kmCArray tests use no fixture and free their arrays themselves.
 */
#include "kumo/scene/nodes/CArray.h"

#include "foundation/TrackedRef.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using kumo::test::TrackedRef;

class KmArrayTest : public testing::Test {
protected:
    // The array goes first because its references have to be gone before the counts are compared.
    // An object that a test has let die must be taken out of objects beforehand, or this loop
    // reads freed memory.
    void TearDown() override {
        kumo::kmArrayFree(array);
        EXPECT_EQ(array, nullptr);
        for (auto* object : objects) {
            EXPECT_EQ(object->getReferenceCount(), 1u) << "the array kept or lost a reference";
            object->release();
        }
    }

    // The object comes back with the one reference it was created with, and that reference belongs
    // to objects. A test that appends it to the array sees a count of 2.
    TrackedRef* make() {
        objects.push_back(new TrackedRef(&destroyed, &releasedOrder));
        return objects.back();
    }

    // Copies the live range into a vector so that content and order can be compared in one step.
    // It takes no references and needs a non-null array.
    std::vector<kumo::Ref*> members() const { return {array->arr, array->arr + array->num}; }

    kumo::kmArray* array = nullptr;
    std::vector<TrackedRef*> objects;
    std::vector<unsigned> releasedOrder;
    int destroyed = 0;
};

TEST_F(KmArrayTest, DefaultCapacityIsSevenAndDoublesToFitAnEighth) {
    array = kumo::kmArrayNew(0);
    EXPECT_EQ(array->max, 7);
    EXPECT_EQ(array->num, 0);
    for (int i = 0; i < 8; ++i) {
        kumo::kmArrayAppendObjectWithResize(array, make());
    }
    // Seven members fill the default capacity, and the eighth append doubles it from 7 to 14.
    EXPECT_EQ(array->max, 14);
    EXPECT_EQ(array->num, 8);
    EXPECT_EQ(objects[3]->getReferenceCount(), 2u);
}

TEST_F(KmArrayTest, NewArraysAreZeroedAndEnsureExtraCapacityDoublesUntilItFits) {
    array = kumo::kmArrayNew(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(array->arr[i], nullptr);
    }
    // With no members yet, 3 extra slots fit a capacity of 3 and nothing grows. Asking for 10
    // doubles 3 to 6 and then 12, so the result is the first doubling that fits and not the exact
    // request.
    kumo::kmArrayEnsureExtraCapacity(array, 3);
    EXPECT_EQ(array->max, 3);
    kumo::kmArrayEnsureExtraCapacity(array, 10);
    EXPECT_EQ(array->max, 12);
}

TEST_F(KmArrayTest, RemovingKeepsOrderAndReleasesOnlyWhenAsked) {
    array = kumo::kmArrayNew(0);
    for (int i = 0; i < 4; ++i) {
        kumo::kmArrayAppendObjectWithResize(array, make());
    }
    kumo::kmArrayRemoveObjectAtIndex(array, 1, true);
    EXPECT_EQ(objects[1]->getReferenceCount(), 1u);
    EXPECT_EQ(members(), (std::vector<kumo::Ref*>{objects[0], objects[2], objects[3]}));

    kumo::kmArrayRemoveObject(array, objects[2], false);
    EXPECT_EQ(objects[2]->getReferenceCount(), 2u);
    objects[2]->release();  // the reference the array gave up without releasing
    EXPECT_EQ(members(), (std::vector<kumo::Ref*>{objects[0], objects[3]}));

    // An object that was never added must not be released, even with the release flag set. A stray
    // release would destroy it here, since its count is 1.
    TrackedRef* stranger = make();
    kumo::kmArrayRemoveObject(array, stranger, true);
    EXPECT_EQ(array->num, 2);
    EXPECT_EQ(kumo::kmArrayGetIndexOfObject(array, objects[3]), 1);
    EXPECT_EQ(kumo::kmArrayGetIndexOfObject(array, stranger), -1);
    EXPECT_FALSE(kumo::kmArrayContainsObject(array, objects[1]));
}

TEST_F(KmArrayTest, RemoveAllReleasesLastFirst) {
    array = kumo::kmArrayNew(0);
    std::vector<unsigned> ids;
    for (int i = 0; i < 3; ++i) {
        TrackedRef* object = make();
        kumo::kmArrayAppendObjectWithResize(array, object);
        object->release();  // the array holds the last reference
        // Inserting at the front builds the reverse of the append order, which is the order the
        // removal is expected to follow.
        ids.insert(ids.begin(), object->getID());
    }
    // Removing all members destroys these objects, so teardown must no longer see them.
    objects.clear();
    kumo::kmArrayRemoveAllObjects(array);
    EXPECT_EQ(array->num, 0);
    EXPECT_EQ(releasedOrder, ids);
}

TEST_F(KmArrayTest, AppendingAndRemovingWholeArrays) {
    array = kumo::kmArrayNew(2);
    kumo::kmArray* other = kumo::kmArrayNew(0);
    TrackedRef* a = make();
    TrackedRef* b = make();
    TrackedRef* c = make();
    kumo::kmArrayAppendObject(array, a);
    kumo::kmArrayAppendObject(other, b);
    kumo::kmArrayAppendObject(other, c);
    kumo::kmArrayAppendObject(other, a);
    // One member plus three needs 4 slots, so the capacity of 2 doubles once.
    kumo::kmArrayAppendArrayWithResize(array, other);
    EXPECT_EQ(members(), (std::vector<kumo::Ref*>{a, b, c, a}));
    EXPECT_EQ(array->max, 4);

    kumo::kmArrayAppendArrayWithResize(array, array);  // onto itself: doubles once
    EXPECT_EQ(array->num, 8);
    // Four of the eight slots hold a, one more is in other, and the fixture holds one: 6.
    EXPECT_EQ(a->getReferenceCount(), 6u);

    kumo::kmArrayRemoveArray(array, other);  // first occurrences of b, c, a
    EXPECT_EQ(members(), (std::vector<kumo::Ref*>{a, a, b, c, a}));
    // The array being read is the one that shrinks, and it must still end up empty with each
    // reference given back.
    kumo::kmArrayRemoveArray(array, array);
    EXPECT_EQ(array->num, 0);
    // Teardown knows nothing of this second array, and its references would upset the counts
    // checked there.
    kumo::kmArrayFree(other);
}

// Growth happens when an insertion would leave no free slot. Six values stay within 7, while the
// seventh would fill it exactly and therefore doubles it to 14. The values are plain integers cast
// to pointers, so the array must not dereference or retain them.
TEST(KmCArray, GrowsOneInsertionBeforeItWouldBeFull) {
    kumo::kmCArray* array = kumo::kmCArrayNew(0);
    EXPECT_EQ(array->max, 7);
    for (std::intptr_t i = 0; i < 6; ++i) {
        kumo::kmCArrayInsertValueAtIndex(array, reinterpret_cast<void*>(i), array->num);
    }
    EXPECT_EQ(array->max, 7);
    kumo::kmCArrayInsertValueAtIndex(array, reinterpret_cast<void*>(std::intptr_t{6}), 6);
    EXPECT_EQ(array->max, 14);
    EXPECT_EQ(array->num, 7);
    for (std::intptr_t i = 0; i < 7; ++i) {
        EXPECT_EQ(reinterpret_cast<std::intptr_t>(array->arr[i]), i);
    }
    kumo::kmCArrayFree(array);
}

TEST(KmCArray, InsertsAndRemovesInPlace) {
    kumo::kmCArray* array = kumo::kmCArrayNew(1);
    auto value = [](std::intptr_t v) { return reinterpret_cast<void*>(v); };
    kumo::kmCArrayInsertValueAtIndex(array, value(10), 0);
    kumo::kmCArrayInsertValueAtIndex(array, value(30), 1);
    // Inserting at an occupied index shifts the rest up: 10, 30 becomes 10, 20, 30, and the 5 at
    // index 0 then moves all three.
    kumo::kmCArrayInsertValueAtIndex(array, value(20), 1);
    kumo::kmCArrayInsertValueAtIndex(array, value(5), 0);
    ASSERT_EQ(array->num, 4);
    EXPECT_GT(array->max, array->num);
    EXPECT_EQ(std::vector<void*>(array->arr, array->arr + 4),
              (std::vector<void*>{value(5), value(10), value(20), value(30)}));
    kumo::kmCArrayRemoveValueAtIndex(array, 1);
    // The first removal has already closed its gap, leaving 5, 20, 30, so index 2 now means 30.
    kumo::kmCArrayRemoveValueAtIndex(array, 2);
    EXPECT_EQ(std::vector<void*>(array->arr, array->arr + array->num),
              (std::vector<void*>{value(5), value(20)}));
    kumo::kmCArrayFree(array);
    kumo::kmCArrayFree(nullptr);
}

}  // namespace
