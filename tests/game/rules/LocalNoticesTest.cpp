/*
 * Checks which notifications are planned when the player leaves the game, and which are cancelled
 * later. The fixture fixes the random draws and the tables, and each test fixes the clock, so that
 * planBackground gives exact times. Its results show in two places: the raid times kept in the
 * store, read by raidTime, and the scheduled notifications, read by planned. The list of
 * notifications and the random source are shared by the whole process, so they are reset around
 * each test.
 */
#include "game/GameFixture.h"
#include "game/GameTestTables.h"

#include "Classes/rules/GameRandom.h"
#include "Classes/rules/LocalNotices.h"
#include "Classes/rules/SaveData.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/LocalNotifications.h"

#include <gmock/gmock.h>

#include <limits>
#include <vector>

namespace {

constexpr std::int64_t kEvening = 1715340615;  // 20:30:15 in Japan
constexpr std::int64_t kMorning = 1715290200;  // 06:30:00 in Japan

struct Planned {
    int id;
    std::int64_t in;  // seconds from now
};

// Raids 1800 s apart plus a spread of 100 (every draw 0 here): the first raid 3600 s after
// leaving, the next ones 180 + 1800 s after each other.
class LocalNoticesTest : public gametest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The shared list outlives a test, so whatever an earlier one scheduled has to go before
        // the exact lists below can match.
        host::LocalNotifications::shared().cancelAll();
        // This has to be a reference: a copy would leave the tables handed to planBackground
        // unchanged.
        auto& notice = tables["notice"].asValueMap();
        notice["notice_time_sum"] = kumo::Value(1800);
        GameRandom::setSource([] { return 0u; });
    }
    void TearDown() override {
        // An empty function takes the test's draws away again, so that they do not leak into later
        // tests.
        GameRandom::setSource({});
        host::LocalNotifications::shared().cancelAll();
        GameFixture::TearDown();
    }

    // Reduces the scheduled notifications to id and delay, in the order the list gives them. The
    // button and sound are checked on the way, for notifications the tests add themselves too.
    std::vector<Planned> planned(std::int64_t now) {
        std::vector<Planned> out;
        for (const host::LocalNotification& n : host::LocalNotifications::shared().scheduled()) {
            out.push_back({static_cast<int>(n.userInfo.at("ID").integerValue()), n.fireDate - now});
            EXPECT_EQ(n.alertAction, "Open");
            EXPECT_EQ(n.soundName, host::LocalNotifications::kDefaultSoundName);
        }
        return out;
    }

    // The default of -1 tells a raid that was never written from one with a stored time.
    int raidTime(int i) { return store()->getIntegerForKey(SaveData::numberedKey("raid_notice_time_%02d", i).c_str(), -1); }

    kumo::ValueMap tables = gametest::tinyTables();
};

// With an empty description gMock builds the failure text from the matcher's name and its two
// parameters.
MATCHER_P2(IsPlanned, id, in, "") { return arg.id == id && arg.in == in; }

TEST_F(LocalNoticesTest, InTheEveningOnlyRaidsBefore22AreAnnounced) {
    host::VirtualClockScope clock(kEvening * 1000000000LL);
    LocalNotices::planBackground(tables);
    EXPECT_EQ(raidTime(1), 3600);  // 21:30:15
    // The time is stored although no notification follows: the evening limit holds back the
    // announcement, not the raid itself.
    EXPECT_EQ(raidTime(2), 5580);  // 22:03:15
    EXPECT_EQ(raidTime(3), 7560);
    EXPECT_THAT(planned(kEvening), ::testing::ElementsAre(IsPlanned(555, 1785), IsPlanned(1, 3600)));
    const auto scheduled = host::LocalNotifications::shared().scheduled();
    EXPECT_EQ(scheduled[0].alertBody, "reminder");
    EXPECT_EQ(scheduled[1].alertBody, "raid");
}

TEST_F(LocalNoticesTest, InTheMorningRaidsFrom8AreAnnounced) {
    host::VirtualClockScope clock(kMorning * 1000000000LL);
    // Here the reminder fires last, 14 h 30 min from now, yet it is expected first: the list is
    // not sorted by fire time.
    LocalNotices::planBackground(tables);
    // 07:30, 08:03 and 08:36: the first is too early. The reminder waits until 21:00.
    EXPECT_THAT(planned(kMorning), ::testing::ElementsAre(IsPlanned(555, 52200), IsPlanned(2, 5580), IsPlanned(3, 7560)));
}

TEST_F(LocalNoticesTest, WithRaidsOffOnlyTheReminderIsPlanned) {
    host::VirtualClockScope clock(kMorning * 1000000000LL);
    store()->setBoolForKey("enemy_delete", true);
    LocalNotices::planBackground(tables);
    EXPECT_THAT(planned(kMorning), ::testing::ElementsAre(IsPlanned(555, 52200)));
    // With raids off, not even the time of the first raid is stored.
    EXPECT_EQ(raidTime(1), -1);
}

TEST_F(LocalNoticesTest, ASpreadBelowOneIsTakenAsOne) {
    host::VirtualClockScope clock(kEvening * 1000000000LL);
    tables["notice"].asValueMap()["notice_time"] = kumo::Value(0);
    // With a spread of one the only possible offset is 0, so even this large draw leaves the first
    // raid at 3600.
    GameRandom::setSource([] { return 12345u; });
    LocalNotices::planBackground(tables);
    EXPECT_EQ(raidTime(1), 3600);
}

TEST_F(LocalNoticesTest, CancellingTakesTheGamesIdsAndLeavesOthers) {
    host::VirtualClockScope clock(kEvening * 1000000000LL);
    LocalNotices::planBackground(tables);
    // The arguments are text, delay in seconds and id. Id 1 is one of the game's and goes, whoever
    // scheduled it; id 4 lies outside them and stays.
    scheduleLocalNotification("other", 60, 4);
    scheduleLocalNotification("again", 90, 1);
    LocalNotices::cancelAll(tables);
    EXPECT_THAT(planned(kEvening), ::testing::ElementsAre(IsPlanned(4, 60)));
}

// However many raids or ids the tables name, the planning stops at the 99 raids the keys
// can number, and cancelling walks the scheduled notifications once.
TEST_F(LocalNoticesTest, HugeCountsStopAtTheRaidKeysAndCancelOnlyTheGamesIds) {
    host::VirtualClockScope clock(kEvening * 1000000000LL);
    auto& notice = tables["notice"].asValueMap();
    notice["background-raid_count"] = kumo::Value(std::numeric_limits<int>::max());
    notice["local_notice_count"] = kumo::Value(std::numeric_limits<int>::max());
    LocalNotices::planBackground(tables);
    // 98 steps of 1980 s after the first raid: 3600 + 194040 = 197640.
    EXPECT_EQ(raidTime(99), 3600 + 98 * 1980);
    EXPECT_EQ(raidTime(100), -1);

    // The id count is now the largest int, so 2000000000 falls among the game's ids, while a
    // negative id never does.
    scheduleLocalNotification("other", 60, -4);
    scheduleLocalNotification("far", 90, 2000000000);
    LocalNotices::cancelAll(tables);
    EXPECT_THAT(planned(kEvening), ::testing::ElementsAre(IsPlanned(-4, 60)));
}

}  // namespace
