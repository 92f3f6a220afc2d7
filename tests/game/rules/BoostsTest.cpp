/*
 * Checks how boosts start, count down by ticks and end, and what that does to the stored rate. The
 * tests shorten the stored times to a few seconds and call the tick functions by hand. The rate is
 * read back as text after the changes, which shows that starting and ending a boost recompute it.
 */
#include "game/GameFixture.h"
#include "game/GameTestTables.h"

#include "Classes/rules/Boosts.h"
#include "Classes/rules/SaveData.h"

#include <limits>
#include <vector>

namespace {

// Ten cats of class 1 at 1 each and one cat of class 2 at 6 give the plain rate of 16 that the
// tests return to.
class BoostsTest : public gametest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        store()->setIntegerForKey("class01_count", 10);
        store()->setIntegerForKey("class02_count", 1);
    }
    std::string rate() { return store()->getStringForKey("fecundity"); }

    kumo::ValueMap tables = gametest::tinyTables();
};

TEST_F(BoostsTest, TheShareBoostRunsItsMinutesAndEnds) {
    // The share boost multiplies the whole rate by 1.5: 16 becomes 24.
    Boosts::startShareBoost(tables);
    EXPECT_EQ(store()->getIntegerForKey("is_boost", 0), 99);
    EXPECT_EQ(store()->getIntegerForKey("boost_time", 0), 1800);
    EXPECT_EQ(rate(), "24.000000");

    store()->setIntegerForKey("boost_time", 2);
    EXPECT_FALSE(Boosts::tickBoost(tables));
    EXPECT_EQ(store()->getIntegerForKey("boost_time", 0), 1);
    EXPECT_EQ(rate(), "24.000000");
    // The return value is true on the tick that ends the boost, not while it is still running.
    EXPECT_TRUE(Boosts::tickBoost(tables));
    EXPECT_EQ(store()->getIntegerForKey("is_boost", -1), 0);
    EXPECT_EQ(store()->getIntegerForKey("boost_time", -1), 0);
    EXPECT_EQ(rate(), "16.000000");
}

TEST_F(BoostsTest, ItemBoostsCountDownEachOnTheirOwn) {
    Boosts::startItemBoost(1, tables);
    Boosts::startItemBoost(2, tables);
    EXPECT_EQ(store()->getIntegerForKey("item_boost_time1", 0), 180);
    // Both classes are doubled: 20 + 12.
    EXPECT_EQ(rate(), "32.000000");
    store()->setIntegerForKey("item_boost_time1", 2);
    store()->setIntegerForKey("item_boost_time2", 3);

    std::vector<int> ended;
    EXPECT_TRUE(Boosts::tickItemBoosts(tables, &ended));
    EXPECT_TRUE(ended.empty());
    EXPECT_TRUE(Boosts::tickItemBoosts(tables, &ended));
    EXPECT_EQ(ended, std::vector<int>{1});
    // Class 1 is back to 10 while class 2 still gives 12.
    EXPECT_EQ(rate(), "22.000000");
    ended.clear();
    // True although the last boost ends here; false comes one tick later, when nothing was left to
    // count.
    EXPECT_TRUE(Boosts::tickItemBoosts(tables, &ended));
    EXPECT_EQ(ended, std::vector<int>{2});
    EXPECT_EQ(rate(), "16.000000");
    EXPECT_FALSE(Boosts::tickItemBoosts(tables, &ended)) << "no boost runs: the timer may stop";
}

// Damaged times of the lowest int end the boosts instead of wrapping round.
TEST_F(BoostsTest, ADamagedBoostTimeEndsTheBoost) {
    store()->setIntegerForKey("is_boost", 99);
    // Subtracting 1 from the lowest int would overflow, and a wrapped result would be a huge time
    // left.
    store()->setIntegerForKey("boost_time", std::numeric_limits<int>::min());
    EXPECT_TRUE(Boosts::tickBoost(tables));
    EXPECT_EQ(store()->getIntegerForKey("is_boost", -1), 0);

    store()->setBoolForKey("is_item_boost2", true);
    store()->setIntegerForKey("item_boost_time2", std::numeric_limits<int>::min());
    std::vector<int> ended;
    EXPECT_TRUE(Boosts::tickItemBoosts(tables, &ended));
    EXPECT_EQ(ended, std::vector<int>{2});
    EXPECT_EQ(store()->getIntegerForKey("item_boost_time2", -1), 0);
}

TEST_F(BoostsTest, ClassOutputDoublesFromTwentyCatsAndWithTheItem) {
    store()->setIntegerForKey("class03_count", 25);
    store()->setIntegerForKey("class_toso_count3", 2);
    // 2 x (25 x 36) x 1.2000000030, with the item's 2 as well when boosted.
    EXPECT_EQ(Boosts::classOutput(tables, 3, false), 2160);
    // The boost comes from the argument here; the store holds none for class 3.
    EXPECT_EQ(Boosts::classOutput(tables, 3, true), 4320);
}

}  // namespace
