/*
 * Checks that the map of reference-counted objects holds exactly one reference for each entry. The
 * fixture owns two tracked objects with a count of 1, and the tests follow their counts through
 * inserting, copying, moving and erasing. Since the maps are locals of the test bodies, they are
 * gone before TearDown, which expects both counts to be back at 1.
 */
#include "kumo/foundation/Map.h"

#include "foundation/TrackedRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kumo::test::TrackedRef;
using StringMap = kumo::Map<std::string, TrackedRef*>;

class MapTest : public testing::Test {
protected:
    void SetUp() override {
        a = new TrackedRef(&destroyed);
        b = new TrackedRef(&destroyed);
    }
    void TearDown() override {
        EXPECT_EQ(a->getReferenceCount(), 1u) << "a Map kept or lost a reference";
        EXPECT_EQ(b->getReferenceCount(), 1u) << "a Map kept or lost a reference";
        a->release();
        b->release();
    }

    // Sorting the keys keeps the checks independent of the order in which the map returns them.
    static std::vector<std::string> sorted(std::vector<std::string> keys) {
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    TrackedRef* a = nullptr;
    TrackedRef* b = nullptr;
    int destroyed = 0;
};

TEST_F(MapTest, InsertingOverAKeyReleasesWhatItHeldAndRetainsTheNewValue) {
    StringMap m;
    m.insert("k", a);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    m.insert("k", b);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    EXPECT_EQ(m.at("k"), b);
    EXPECT_EQ(m.size(), 1);
}

TEST_F(MapTest, ReinsertingTheValueAKeyAlreadyHoldsKeepsItAlive) {
    StringMap m;
    TrackedRef* onlyHere = new TrackedRef(&destroyed);
    m.insert("k", onlyHere);
    // The map is now the sole owner, with a count of 1. If inserting the same value again released
    // the old one before retaining the new, the count would touch 0 and the object would be
    // destroyed.
    onlyHere->release();
    m.insert("k", onlyHere);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(onlyHere->getReferenceCount(), 1u);
    m.clear();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(MapTest, CopiesRetainEveryValueAndDestructionReleases) {
    StringMap m;
    m.insert("x", a);
    m.insert("y", a);
    m.insert("z", b);
    {
        StringMap copy(m);
        // One reference is the fixture's, two belong to m and two to the copy: 1 + 2 + 2 = 5.
        EXPECT_EQ(a->getReferenceCount(), 5u);
        StringMap assigned;
        assigned.insert("w", b);
        assigned = m;
        // Assignment drops the former contents, so the key "w" is gone and its reference to b is
        // released.
        EXPECT_EQ(assigned.at("w"), nullptr);
        // One from the fixture and one from each of the three maps; the one under "w" no longer
        // counts.
        EXPECT_EQ(b->getReferenceCount(), 4u);
        StringMap moved(std::move(copy));
        EXPECT_TRUE(copy.empty());
        // Moving hands references over without adding any: 1 + 2 in m + 2 in assigned + 2 in moved
        // = 7.
        EXPECT_EQ(a->getReferenceCount(), 7u);
    }
    // The three inner maps are gone, which leaves the fixture's reference and the two in m.
    EXPECT_EQ(a->getReferenceCount(), 3u);
    m.clear();
    EXPECT_TRUE(m.empty());
}

TEST_F(MapTest, ErasingByKeyIteratorOrKeysReleases) {
    StringMap m;
    m.insert("x", a);
    m.insert("y", a);
    m.insert("z", b);
    EXPECT_EQ(m.erase("missing"), 0u);
    EXPECT_EQ(m.erase("x"), 1u);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    m.erase(m.find("z"));
    EXPECT_EQ(b->getReferenceCount(), 1u);
    m.insert("z", b);
    // A listed key that is not in the map is skipped.
    m.erase(std::vector<std::string>{"y", "z", "nothing"});
    EXPECT_TRUE(m.empty());
}

TEST_F(MapTest, KeysAndLookups) {
    StringMap m;
    m.insert("x", a);
    m.insert("y", b);
    m.insert("z", a);
    EXPECT_EQ(sorted(m.keys()), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(sorted(m.keys(a)), (std::vector<std::string>{"x", "z"}));
    // Asking for the keys of null gives an empty list, although at() returns null for a missing
    // key.
    EXPECT_TRUE(m.keys(nullptr).empty());
    EXPECT_EQ(m.at("y"), b);
    EXPECT_EQ(m.at("w"), nullptr);
    EXPECT_EQ(m.find("w"), m.end());
    int walked = 0;
    for (const auto& [key, value] : m) {
        EXPECT_EQ(m.at(key), value);
        ++walked;
    }
    EXPECT_EQ(walked, 3);
}

TEST_F(MapTest, AValueIsReleasedOnlyAfterItHasLeft) {
    StringMap m;
    TrackedRef* dying = new TrackedRef(&destroyed);
    m.insert("d", dying);
    dying->release();
    bool sawItGone = false;
    // The callback looks into the map while the object is being destroyed. It must find the entry
    // already removed, or code run from a destructor could fetch a dying object.
    dying->onDestroy([&] { sawItGone = m.at("d") == nullptr; });
    m.erase("d");
    EXPECT_TRUE(sawItGone);
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
